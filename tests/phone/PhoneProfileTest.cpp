#include <gtest/gtest.h>

#include <cstring>

#include "phone/PhoneProfile.h"
#include "tests/support/TestSupport.h"

namespace {

// The default record's bytes, built from the layout table by hand.
std::vector<uint8_t> DefaultFileBytes() {
  std::vector<uint8_t> b(kSettingsFileSize, 0);
  uint8_t* r = b.data() + 16;
  r[0] = 201;                                 // ProfileID
  const char port[] = {'C', 0, 'O', 0, 'M', 0, '1', 0, ':', 0};
  std::memcpy(r + 28, port, sizeof port);     // PortName
  r[60] = 3; r[61] = 4; r[62] = 2; r[63] = 0; r[64] = 2;  // line indexes
  r[256] = 1;                                 // ConnectionType IrCOMM
  r[264] = 1;                                 // LinkOnDemand
  return b;
}

}  // namespace

TEST(PhoneProfile, NewProfileSavesTheGoldenBytes) {
  auto path = (testsupport::MakeTempDir() / "phone.kld").string();
  ASSERT_TRUE(SaveSettingsFile(path, DefaultPhoneProfile()));
  auto bytes = testsupport::ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), 5520u);
  EXPECT_EQ(testsupport::HexDump(bytes), testsupport::HexDump(DefaultFileBytes()));
}

TEST(PhoneProfile, EveryNamedFieldRoundTripsAtItsOffset) {
  PhoneProfile p = DefaultPhoneProfile();
  p.Protocol = PROTOCOL_AT;
  std::strcpy(p.PhonebookCharSet, "UCS2");
  p.SmsTextMode = 1;
  p.Availability[3] = 1;
  p.ConnectionType = CONNECTION_BLUETOOTH;
  std::strcpy(p.OperatorCode, "262 01");
  p.SimMemoryLast = 250;
  p.IrmcAnchorChangeCounter = -2;
  std::strcpy(p.IrmcAnchorSerial, "IMEI123");
  std::strcpy(p.IrmcAnchorDatabaseId, "DB-9");
  p.reserved1272[4231] = 0x5A;  // the last byte of the record
  uint8_t bytes[kPhoneProfileSize];
  PhoneProfileToBytes(p, bytes);
  struct { size_t off; uint8_t v; } spots[] = {
      {4, 2}, {8, 'U'}, {11, '2'}, {82, 1}, {90, 1}, {256, 4}, {313, '2'}, {318, '1'},
      {376, 250}, {384, 0xFE}, {387, 0xFF}, {640, 'I'}, {1152, 'D'}, {5503, 0x5A}};
  for (auto s : spots) EXPECT_EQ(bytes[s.off], s.v) << s.off;
  PhoneProfile back;
  EXPECT_EQ(PhoneProfileFromBytes(bytes, sizeof bytes, back), kPhoneProfileSize);
  uint8_t again[kPhoneProfileSize];
  PhoneProfileToBytes(back, again);
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST(PhoneProfile, LoadingShortFilesAndNonZeroHeaders) {
  auto dir = testsupport::MakeTempDir();
  auto golden = DefaultFileBytes();

  // Header words are not interpreted.
  auto withHeader = golden;
  for (int i = 0; i < 16; ++i) withHeader[i] = static_cast<uint8_t>(0xA0 + i);
  testsupport::WriteFileBytes(dir / "h.kld", withHeader);
  PhoneProfile p;
  ASSERT_EQ(LoadSettingsFile((dir / "h.kld").string(), p), SettingsLoad::Loaded);
  EXPECT_EQ(p.ProfileID, 201);
  EXPECT_EQ(std::u16string(p.PortName), u"COM1:");

  // A 15-byte file has no complete header: nothing is taken.
  testsupport::WriteFileBytes(dir / "15.kld", std::vector<uint8_t>(15, 0xFF));
  PhoneProfile untouched;
  untouched.SimMemoryLast = 77;
  EXPECT_EQ(LoadSettingsFile((dir / "15.kld").string(), untouched), SettingsLoad::TooShort);
  EXPECT_EQ(untouched.SimMemoryLast, 77);

  // A short record is taken as far as it goes; the rest keeps what it held.
  std::vector<uint8_t> shortFile(golden.begin(), golden.begin() + 16 + 62);
  testsupport::WriteFileBytes(dir / "short.kld", shortFile);
  PhoneProfile q;
  q.ParityIndex = 9;
  q.ConnectionType = 4;
  ASSERT_EQ(LoadSettingsFile((dir / "short.kld").string(), q), SettingsLoad::Loaded);
  EXPECT_EQ(q.BaudIndex, 3);
  EXPECT_EQ(q.DataBitsIndex, 4);
  EXPECT_EQ(q.ParityIndex, 9);
  EXPECT_EQ(q.ConnectionType, 4);

  // A file longer than the record (here far beyond any multiple of it)
  // gives its first 5504 record bytes; what follows is not read.
  auto longFile = golden;
  longFile[16 + 376] = 42;  // SimMemoryLast
  longFile.resize(golden.size() * 5, 0xEE);
  testsupport::WriteFileBytes(dir / "long.kld", longFile);
  PhoneProfile l;
  ASSERT_EQ(LoadSettingsFile((dir / "long.kld").string(), l), SettingsLoad::Loaded);
  EXPECT_EQ(l.SimMemoryLast, 42);
  EXPECT_EQ(l.IrmcAnchorDatabaseId[0], 0);
  EXPECT_EQ(l.ProfileID, 201);

  EXPECT_EQ(LoadSettingsFile((dir / "missing.kld").string(), q), SettingsLoad::Missing);
  EXPECT_FALSE(SaveSettingsFile((dir / "no-such-dir" / "x.kld").string(), q));
}

TEST(PhoneProfile, PortNameFromAFileIsAlwaysTerminated) {
  auto bytes = DefaultFileBytes();
  for (int i = 0; i < 32; ++i) bytes[16 + 28 + i] = 'A';
  PhoneProfile p;
  PhoneProfileFromBytes(bytes.data() + 16, kPhoneProfileSize, p);
  EXPECT_EQ(std::u16string(p.PortName).size(), 15u);
}
