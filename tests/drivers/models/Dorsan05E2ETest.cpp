// The binary-object driver reached through the phone-access library's
// driver search, against the simulated phone with the vendor block transfer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "phone/ModelProfile.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "platform/melody/CNoteList.h"
#include "tests/drivers/models/ShippedModelProfile.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using phonesim::Fault;
using phonesim::FaultKind;

std::string Pattern(size_t n, int seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// A melody whose MIDI file is exactly size bytes: long notes take a longer
// delta time than short ones, so the mix finds every size past the smallest.
bool MelodyOfSize(size_t size, CNoteList& list) {
  for (int notes = 1; notes < 80; ++notes) {
    for (int longNotes = 0; longNotes <= notes; ++longNotes) {
      list.Clear();
      for (int i = 0; i < notes; ++i) {
        MelodyNote n;
        n.Set(1 + i % 12, 4, i < longNotes ? 16 : 1, 0);
        list.AddNote(n);
      }
      if (CMidiMelodyConverter::BuildMidiImage(list).size() == size) return true;
    }
  }
  return false;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class Dorsan05 : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.1);
    FreeModelList();
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    ASSERT_TRUE(platform::SeedShippedFiles((testsupport::BinaryDir() / "shipped").string()));
    for (const char16_t* log : {u"\\dS_Siemens.txt", u"\\dS_ATCMD.txt"})
      if (auto path = platform::ResolveDevicePath(log)) std::filesystem::remove(*path);
  }
  void TearDown() override {
    phone.reset();
    if (sim) sim->Stop();
    FreeModelList();
    platform::Clock::SetScale(1);
  }

  // The example phone of the binary-transfer family, with identity changes.
  void StartPhone(const std::string& manufacturer = "SIEMENS", const std::string& model = "S45") {
    std::string error;
    sim = phonesim::PhoneSim::FromFile((testsupport::SourceDir() / "tools/phonesim/examples/siemens-s45.json").string(),
                                       &error);
    ASSERT_TRUE(sim) << error;
    sim->Access([&](phonesim::CommandInterpreter& p) {
      p.State().identity.manufacturer = manufacturer;
      p.State().identity.model = model;
    });
    ASSERT_TRUE(sim->Start(&error)) << error;
  }

  // The model's profile from the shipped list, on the phone's port.
  void Open(int model) {
    ASSERT_TRUE(testsupport::ShippedModelProfile(model, sim->LinkPath(), profile));
    phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
    ASSERT_EQ(phone->Open(CONNECTION_CABLE, profile.PortName, 1), 1);
  }

  static bool LogExists(const char16_t* log) {
    auto path = platform::ResolveDevicePath(log);
    return path && std::filesystem::exists(*path);
  }

  void PutObject(const char* type, int index, const std::string& bytes) {
    sim->Access([&](phonesim::CommandInterpreter& p) { (*p.State().binaryObjects.Store(type))[index] = bytes; });
  }
  std::optional<std::string> Object(const char* type, int index) {
    auto objects = sim->State().binaryObjects;
    auto* store = objects.Store(type);
    auto it = store->find(index);
    if (it == store->end()) return std::nullopt;
    return it->second;
  }

  int ReadPicture(int index, LogoRecord& logo, PhoneRequest& r) {
    logo = LogoRecord{};
    logo.index = static_cast<uint8_t>(index);
    r = PhoneRequest{};
    r.logo = &logo;
    return phone->ReadLogo(&r);
  }
  int WritePicture(int index, const std::string& header, const std::string& data) {
    LogoRecord logo{};
    if (!header.empty()) {
      logo.header = static_cast<uint8_t*>(std::malloc(header.size()));
      std::memcpy(logo.header, header.data(), header.size());
      logo.headerLength = static_cast<int32_t>(header.size());
    }
    if (!data.empty()) {
      logo.data = static_cast<uint8_t*>(std::malloc(data.size()));
      std::memcpy(logo.data, data.data(), data.size());
      logo.dataLength = static_cast<int32_t>(data.size());
    }
    PhoneRequest r{};
    r.logo = &logo;
    r.index = index;
    int result = phone->WriteLogo(&r);
    // The driver frees the record's buffers on every path.
    EXPECT_EQ(logo.header, nullptr);
    EXPECT_EQ(logo.data, nullptr);
    return result;
  }
  // Lists every message and answers how many were decoded with a sender.
  int ListMessages() {
    SmsList list{};
    PhoneRequest r{};
    r.smsList = &list;
    EXPECT_EQ(phone->ReadSmsList(&r, 0), 1);
    int n = 0;
    for (SmsRecord* m = list.head; m; m = m->next)
      if (m->otherParty[0]) ++n;
    FreeSmsList(list);
    return n;
  }
  int StoredMessages() { return static_cast<int>(sim->State().messages.size()); }

  std::unique_ptr<phonesim::PhoneSim> sim;
  PhoneProfile profile{};
  std::unique_ptr<CPhoneInterfaceImpl> phone;
};

// The driver search tries the libraries in number order: model 109 is
// accepted by the generic driver first (its profile asks for phonebook and
// messages only), 101 and 105 only by the binary-object driver.
TEST_F(Dorsan05, ModelsOfTheListReachTheirDriver) {
  StartPhone();
  struct Case {
    int model;
    bool binaryDriver;
  };
  for (Case c : {Case{101, true}, Case{105, true}, Case{109, false}, Case{201, false}}) {
    SCOPED_TRACE(c.model);
    for (const char16_t* log : {u"\\dS_Siemens.txt", u"\\dS_ATCMD.txt"})
      if (auto path = platform::ResolveDevicePath(log)) std::filesystem::remove(*path);
    Open(c.model);
    EXPECT_EQ(LogExists(u"\\dS_Siemens.txt"), c.binaryDriver);
    EXPECT_EQ(LogExists(u"\\dS_ATCMD.txt"), !c.binaryDriver);
    LogoRecord logo;
    PhoneRequest r;
    EXPECT_EQ(ReadPicture(1, logo, r), c.binaryDriver ? 1 : 0);
    std::free(logo.data);
    phone.reset();
  }
}

TEST_F(Dorsan05, PicturesDownloadWholeAtEveryBlockBoundary) {
  StartPhone();
  Open(105);
  // The example's picture is handed over as the file the phone holds.
  LogoRecord logo;
  PhoneRequest r;
  ASSERT_EQ(ReadPicture(1, logo, r), 1);
  EXPECT_EQ(r.index, 4);
  EXPECT_EQ(logo.kind, 1);
  ASSERT_TRUE(logo.data);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(logo.data), logo.dataLength), *Object("bmp", 1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(logo.data), 2), "BM");
  std::free(logo.data);
  for (size_t size : {0, 1, 176, 177, 352, 353}) {
    SCOPED_TRACE(size);
    std::string bytes = Pattern(size, static_cast<int>(size));
    PutObject("bmp", 2, bytes);
    ASSERT_EQ(ReadPicture(2, logo, r), 1);
    EXPECT_EQ(logo.kind, 1);
    EXPECT_EQ(logo.dataLength, static_cast<int32_t>(size));
    ASSERT_TRUE(logo.data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(logo.data), logo.dataLength), bytes);
    std::free(logo.data);
  }
}

TEST_F(Dorsan05, PicturesUploadBlockByBlock) {
  StartPhone();
  Open(101);
  for (size_t size : {0, 1, 176, 177, 352, 353}) {
    SCOPED_TRACE(size);
    std::string bytes = Pattern(size, 3);
    sim->ClearTranscript();
    ASSERT_EQ(WritePicture(3, "", bytes), 1);
    EXPECT_EQ(Object("bmp", 3), bytes);
    size_t blocks = size == 0 ? 1 : (size + 175) / 176;
    std::string last = "AT^SBNW=\"bmp\",3," + std::to_string(blocks) + "," + std::to_string(blocks) + "\r";
    EXPECT_NE(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone).find(last), std::string::npos);
  }
  // The bitmap-file header goes first, the data after it, as one file.
  std::string header = Pattern(62, 9);
  std::string data = Pattern(300, 11);
  ASSERT_EQ(WritePicture(0, header, data), 1);
  EXPECT_EQ(Object("bmp", 0), header + data);
}

TEST_F(Dorsan05, RingTonesUploadAsMidiFilesThatMidoReads) {
  StartPhone();
  Open(105);
  bool mido = testsupport::RunCommand("/usr/bin/python3 -c 'import mido' 2>/dev/null") == 0;
  for (size_t size : {176, 177, 352, 353}) {
    SCOPED_TRACE(size);
    CNoteList notes;
    ASSERT_TRUE(MelodyOfSize(size, notes));
    PhoneRequest r{};
    r.noteList = &notes;
    ASSERT_EQ(phone->WriteRingtone(&r), 1);
    auto stored = Object("mid", 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, Bytes(CMidiMelodyConverter::BuildMidiImage(notes)));
    if (!mido) continue;
    auto file = testsupport::MakeTempDir("mid") / "tone.mid";
    testsupport::WriteFileBytes(file, std::vector<uint8_t>(stored->begin(), stored->end()));
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import mido,sys; f=mido.MidiFile(sys.argv[1]); "
                                      "print(sum(1 for m in f if m.type=='note_on' and m.velocity>0))\" " +
                                          file.string(),
                                      &out),
              0);
    EXPECT_EQ(std::atoi(out.c_str()), notes.GetNoteCount());
  }
  // A melody without notes is nothing to send.
  CNoteList empty;
  PhoneRequest r{};
  r.noteList = &empty;
  sim->ClearTranscript();
  EXPECT_EQ(phone->WriteRingtone(&r), 0);
  EXPECT_EQ(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone).find("SBNW"), std::string::npos);
}

// gammu speaks the same block transfer to a phone of this identity; its
// location 1 is object 0, where ring tones are uploaded.
TEST_F(Dorsan05, GammuReadsTheRingToneTheDriverUploaded) {
  if (!testsupport::HaveProgram("gammu")) GTEST_SKIP() << "gammu is not installed";
  StartPhone();
  Open(105);
  CNoteList notes;
  ASSERT_TRUE(MelodyOfSize(400, notes));
  PhoneRequest r{};
  r.noteList = &notes;
  ASSERT_EQ(phone->WriteRingtone(&r), 1);
  phone.reset();  // the port is gammu's now
  auto dir = testsupport::MakeTempDir("gammu");
  std::ofstream(dir / "gammurc") << "[gammu]\ndevice = " << sim->SlavePath() << "\nconnection = at115200\n";
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("gammu -c " + (dir / "gammurc").string() + " getringtone 1 " +
                                        (dir / "tone.mid").string() + " 2>&1",
                                    &out),
            0)
      << out;
  EXPECT_EQ(Bytes(testsupport::ReadFileBytes(dir / "tone.mid")), Bytes(CMidiMelodyConverter::BuildMidiImage(notes)));
}

TEST_F(Dorsan05, RingTonesDownloadIntoTheNoteList) {
  StartPhone();
  Open(105);
  for (size_t size : {176, 177, 352, 353}) {
    SCOPED_TRACE(size);
    CNoteList sent;
    ASSERT_TRUE(MelodyOfSize(size, sent));
    PutObject("mid", 1, Bytes(CMidiMelodyConverter::BuildMidiImage(sent)));
    CNoteList got;
    PhoneRequest r{};
    r.noteList = &got;
    r.index = 1;
    ASSERT_EQ(phone->ReadRingtone(&r), 1);
    EXPECT_EQ(r.index, 4);
    EXPECT_EQ(got.GetNoteCount(), sent.GetNoteCount());
  }
  // What is no MIDI file is no ring tone.
  for (size_t size : {0, 1, 177}) {
    SCOPED_TRACE(size);
    PutObject("mid", 2, Pattern(size, 1));
    CNoteList got;
    PhoneRequest r{};
    r.noteList = &got;
    r.index = 2;
    EXPECT_EQ(phone->ReadRingtone(&r), 0);
    EXPECT_EQ(got.GetNoteCount(), 0);
  }
}

// Answers of a broken or partial transfer: each is a failure, nothing is
// handed over, and the next read of messages decodes them as messages.
TEST_F(Dorsan05, BrokenTransfersFailAndLeaveMessagesToTheirDecoder) {
  StartPhone();
  Open(105);
  ASSERT_GT(StoredMessages(), 0);
  const std::string full(352, 'A');
  struct Case {
    const char* what;
    std::string answer;  // what the phone says to the read, before its final "OK"
  };
  const Case cases[] = {
      {"not hex", "^SBNR: \"bmp\",2,1,1\r\nZZ"},
      {"odd digits", "^SBNR: \"bmp\",2,1,1\r\nABC"},
      {"longer than a block", "^SBNR: \"bmp\",2,1,1\r\n" + full + "AB"},
      {"short block before the last", "^SBNR: \"bmp\",2,1,2\r\nAB\r\n^SBNR: \"bmp\",2,2,2\r\nCD"},
      {"last block missing", "^SBNR: \"bmp\",2,1,2\r\n" + full},
      {"blocks out of order", "^SBNR: \"bmp\",2,2,2\r\nAB\r\n^SBNR: \"bmp\",2,1,2\r\n" + full},
      {"other object type", "^SBNR: \"mid\",2,1,1\r\nABCD"},
      {"header without data", "^SBNR: \"bmp\",2,1,2\r\n^SBNR: \"bmp\",2,2,2\r\nAB"},
      {"no block count", "^SBNR: \"bmp\",2"},
      {"message lines", "+CMGL: 1,1,,23\r\n0791941710760000040C91947110325476000020101231000000044F37A0E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim->ClearFaults();
    Fault f;
    f.kind = FaultKind::Error;
    f.command = "^SBNR";
    f.bytes = c.answer + "\r\n\r\nOK";
    sim->AddFault(f);
    LogoRecord logo;
    PhoneRequest r;
    EXPECT_EQ(ReadPicture(2, logo, r), 0);
    EXPECT_EQ(logo.data, nullptr);
    EXPECT_EQ(logo.kind, 0);
    sim->ClearFaults();
    EXPECT_EQ(ListMessages(), StoredMessages());
  }
  // A missing object and a good read: both leave the next command alone.
  LogoRecord logo;
  PhoneRequest r;
  EXPECT_EQ(ReadPicture(9, logo, r), 0);
  EXPECT_EQ(ListMessages(), StoredMessages());
  ASSERT_EQ(ReadPicture(1, logo, r), 1);
  std::free(logo.data);
  EXPECT_EQ(ListMessages(), StoredMessages());
  CNoteList notes;
  PhoneRequest tone{};
  tone.noteList = &notes;
  tone.index = 3;
  PutObject("mid", 3, Pattern(40, 2));
  EXPECT_EQ(phone->ReadRingtone(&tone), 0);
  EXPECT_EQ(ListMessages(), StoredMessages());
}

// A slot that holds nothing is told apart from a read that fails, in each
// of the forms phones answer it; the count of slots comes back either way.
TEST_F(Dorsan05, AnEmptySlotIsNoFailure) {
  StartPhone();
  Open(105);
  struct Case {
    const char* what;
    const char* empty;  // the phone's answer to an empty slot
    std::string fault;  // a scripted answer instead, before its final line
    DriverResult result;
  } cases[] = {
      {"not found", "not_found", "", RES_EMPTY},
      {"bare OK", "ok", "", RES_EMPTY},
      {"unknown error", "unknown", "", RES_EMPTY},
      {"plain ERROR", "not_found", "ERROR", RES_ERROR},
      {"operation not allowed", "not_found", "+CME ERROR: 3", RES_ERROR},
      {"not found after a block", "not_found", "^SBNR: \"bmp\",2,1,2\r\nABCD\r\n+CME ERROR: 22", RES_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim->ClearFaults();
    sim->Access([&](phonesim::CommandInterpreter& p) { p.State().quirks.sbnrEmpty = c.empty; });
    if (!c.fault.empty()) {
      Fault f;
      f.kind = FaultKind::Error;
      f.command = "^SBNR";
      f.bytes = c.fault;
      sim->AddFault(f);
    }
    LogoRecord logo;
    PhoneRequest r;
    EXPECT_EQ(ReadPicture(2, logo, r), 0);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.index, 4);
    EXPECT_EQ(logo.data, nullptr);
  }
  sim->ClearFaults();
  EXPECT_EQ(ListMessages(), StoredMessages());
}

TEST_F(Dorsan05, RefusedBlockFailsTheUpload) {
  StartPhone();
  Open(105);
  Fault f;
  f.kind = FaultKind::Error;
  f.command = "^SBNW";
  f.after = 1;  // the second block
  sim->AddFault(f);
  EXPECT_EQ(WritePicture(4, "", Pattern(353, 5)), 0);
  EXPECT_FALSE(Object("bmp", 4));
  sim->ClearFaults();
  // The phone and the driver are in step again.
  EXPECT_EQ(WritePicture(4, "", Pattern(200, 5)), 1);
  EXPECT_EQ(Object("bmp", 4), Pattern(200, 5));
  EXPECT_EQ(ListMessages(), StoredMessages());
}

}  // namespace
