#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/phonebook/EncFile.h"
#include "app/phonebook/PhonebookDataFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Crc32.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "tests/support/TestSupport.h"

using platform::WString;

namespace {

std::string Host(const char16_t* path) { return *platform::ResolveDevicePath(path); }

std::vector<uint8_t> FileBytes(const char16_t* path) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(platform::ReadWholeFile(Host(path), out));
  return out;
}

// A file of the test's own, written without the sync to disk of a save.
void PutFile(const char16_t* path, const std::vector<uint8_t>& bytes) {
  testsupport::WriteFileBytes(Host(path), bytes);
  ASSERT_EQ(std::filesystem::file_size(Host(path)), bytes.size());
}

WString Text(const char16_t* s) { return s ? WString(s) : WString(u"<null>"); }


// An item with every field, every flag and a backup, varied by n.
std::unique_ptr<CPhonebookItem> FullItem(int n) {
  auto item = std::make_unique<CPhonebookItem>();
  CPhonebookEntryEx& e = item->m_entry;
  WString k = platform::Utf8ToUtf16(std::to_string(n));
  e.SetMemory(n % 3 == 0 ? MEMORY_PHONE : n % 3 == 1 ? MEMORY_SIM : MEMORY_CONTACT_LIST);
  e.SetLocation(n % 3 == 1 ? 1 + n % 200 : 1 + n);
  e.m_nGroup = n % 5;
  for (size_t i = 0; i < kPhoneBlockBytes; ++i) e.m_phoneBlock[i] = static_cast<uint8_t>(n + i);
  e.m_nReservedNumber = n * 3;
  e.m_nOutlookOid = n % 2 ? 100 + n : -1;
  e.m_nReservedFlag = n % 2;
  e.m_nPreferredKind = NUMBER_WORK;
  e.SetName((u"Name" + k).c_str());
  if (e.GetMemory() == MEMORY_CONTACT_LIST) e.SetFirstName((u"First" + k).c_str());
  e.SetGeneralNumber((u"+4930" + k).c_str());
  e.SetMobileNumber((u"0171" + k).c_str());
  e.SetWorkNumber((u"089" + k).c_str());
  e.SetFaxNumber((u"0211" + k).c_str());
  e.SetHomeNumber((u"040" + k).c_str());
  e.SetNote((u"note \u00e9\u4e2d " + k).c_str());
  e.SetAddress(u"Street 1");
  e.SetEmail(u"a@b.example");
  e.SetExtraText(u"extra");
  uint8_t block[kExtraBlockBytes];
  for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<uint8_t>(0xA0 + i);
  e.SetExtraBlock(block);
  e.SetLuid((u"L" + k).c_str());
  e.SetCompany(u"Kelto");
  e.SetTitle(u"Eng");
  uint8_t blob[] = {1, 2, 3, static_cast<uint8_t>(n)};
  e.SetBlob(blob, sizeof blob);
  item->SaveBackup();
  item->GetBackup()->SetName(u"Before");
  item->SetFlag(ITEM_TOUCHED, n & 1);
  item->SetFlag(ITEM_ADDED, n & 2);
  item->SetFlag(ITEM_MODIFIED, 1);
  item->SetFlag(ITEM_DELETED, n & 4);
  item->m_nShownKind = NUMBER_HOME;
  item->m_nSaveToKind = SAVE_TO_FAX;
  return item;
}

// The fields the file carries, as one comparable text.
WString Describe(CPhonebookItem& item) {
  auto entry = [](CPhonebookEntryEx& e) {
    WString s;
    for (const char16_t* t : {e.GetName(), e.GetFirstName(), e.GetGeneralNumber(), e.GetMobileNumber(),
                              e.GetWorkNumber(), e.GetFaxNumber(), e.GetHomeNumber(), e.GetNote(), e.GetAddress(),
                              e.GetEmail(), e.GetExtraText(), e.GetLuid(), e.GetCompany(), e.GetTitle()})
      s += Text(t) + u"|";
    s += platform::Utf8ToUtf16(std::to_string(e.GetMemory()) + "," + std::to_string(e.GetLocation()) + "," +
                               std::to_string(e.m_nGroup) + "," + std::to_string(e.m_nReservedNumber) + "," +
                               std::to_string(e.m_nOutlookOid) + "," + std::to_string(e.m_nReservedFlag) + "," +
                               std::to_string(e.m_nPreferredKind) + "," + std::to_string(e.m_phoneBlock[31]));
    int32_t n = 0;
    const uint8_t* blob = e.GetBlob(&n);
    s += platform::Utf8ToUtf16("," + std::to_string(n) + "," + std::to_string(blob ? blob[n - 1] : -1));
    const uint8_t* extra = e.GetExtraBlock();
    s += platform::Utf8ToUtf16("," + std::to_string(extra ? extra[31] : -1));
    return s;
  };
  WString s = entry(item.m_entry);
  s += item.GetBackup() ? u"#" + entry(*item.GetBackup()) : u"#none";
  for (int f = ITEM_TOUCHED; f <= ITEM_DELETED; ++f) s += item.GetFlag(f) ? u"1" : u"0";
  s += platform::Utf8ToUtf16("," + std::to_string(item.m_nShownKind) + "," + std::to_string(item.m_nSaveToKind));
  return s;
}

std::vector<CPhonebookItem*> Pointers(const std::vector<std::unique_ptr<CPhonebookItem>>& items) {
  std::vector<CPhonebookItem*> out;
  for (const auto& i : items) out.push_back(i.get());
  return out;
}

void Text8(std::vector<uint8_t>& out, const char* s) {
  out.push_back(static_cast<uint8_t>(std::strlen(s)));
  for (const char* p = s; *p; ++p) {
    out.push_back(static_cast<uint8_t>(*p));
    out.push_back(0);
  }
}

void Le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The fixed head of an entry record: memory, group, location, phone block,
// reserved number, OID.
void EntryHead(std::vector<uint8_t>& out, int32_t memory, int32_t group, int32_t location) {
  Le32(out, static_cast<uint32_t>(memory));
  Le32(out, static_cast<uint32_t>(group));
  Le32(out, static_cast<uint32_t>(location));
  out.insert(out.end(), kPhoneBlockBytes, 0);
  Le32(out, 0);
  Le32(out, 0xFFFFFFFF);
}

TEST(PhonebookDataFile, GoldenBytesOfTheLayout) {
  CPhonebookItem item;
  item.m_entry.SetMemory(MEMORY_SIM);
  item.m_entry.m_nGroup = 2;
  item.m_entry.SetLocation(5);
  item.m_entry.SetName(u"Ab");
  item.m_entry.SetMobileNumber(u"1");
  item.m_entry.m_nPreferredKind = NUMBER_MOBILE;
  item.SetFlag(ITEM_ADDED, 1);
  item.m_nShownKind = NUMBER_MOBILE;
  item.m_nSaveToKind = SAVE_TO_BUSINESS;

  std::vector<uint8_t> record = {0, 1, 0, 0, 0};  // touched, added, modified, deleted, backup
  EntryHead(record, 1, 2, 5);
  Text8(record, "Ab");  // display name
  record.push_back(0);  // legacy number
  record.push_back(0);  // general
  Text8(record, "1");   // mobile
  record.insert(record.end(), 7, 0);  // work, fax, home, note, address, e-mail, extra text
  record.push_back(0);  // extra block
  record.push_back(0);  // LUID
  record.push_back(0);  // first name
  record.push_back(0);  // reserved flag
  Text8(record, "Ab");  // name
  record.insert(record.end(), 3, 0);  // company, title, byte block
  record.push_back(13);               // preferred kind
  record.push_back(13);               // shown kind
  record.push_back(2);                // save-to kind

  std::vector<uint8_t> expected = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x00, 6, 0, 0, 0};
  expected.push_back(static_cast<uint8_t>(record.size()));
  expected.push_back(static_cast<uint8_t>(record.size() >> 8));
  expected.insert(expected.end(), record.begin(), record.end());
  EXPECT_EQ(BuildDataFile({&item}, false), expected);

  // Protected: the password-check block first, the last record six bytes
  // longer with the stream's check (tag 3, count 2, CRC-32 of every byte
  // before the tag), all inside the container.
  std::vector<uint8_t> protectedExpected(kPasswordCheckBlock, kPasswordCheckBlock + 8);
  protectedExpected.insert(protectedExpected.end(), expected.begin(), expected.end());
  protectedExpected[8 + 12] = static_cast<uint8_t>(record.size() + 6);
  // The check value of CRC-32 (the zlib and PNG polynomial).
  ASSERT_EQ(platform::Crc32(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
  const uint32_t crc = platform::Crc32(protectedExpected.data(), protectedExpected.size());
  protectedExpected.insert(protectedExpected.end(), {3, 2, static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                                     static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 24)});
  std::vector<uint8_t> checked = BuildDataFile({&item}, true);
  EXPECT_EQ(checked, protectedExpected);
  ASSERT_EQ(WriteDataFile(u"\\Golden.klf", {&item}, true, u"pw"), DataFileError::None);
  std::vector<uint8_t> container = FileBytes(u"\\Golden.klf"), plain;
  ASSERT_TRUE(EncFileDecryptBytes(container.data(), container.size(), u"pw", false, plain));
  EXPECT_TRUE(std::equal(checked.begin(), checked.end(), plain.begin()));
}

TEST(PhonebookDataFile, SavesAndLoadsEveryFieldAndFlag) {
  for (int count : {0, 1, 5000}) {
    for (bool protect : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (protect ? " protected" : " clear"));
      std::vector<std::unique_ptr<CPhonebookItem>> items;
      for (int i = 0; i < count; ++i) items.push_back(FullItem(i));
      ASSERT_EQ(WriteDataFile(u"\\Book.klf", Pointers(items), protect, u"secret"), DataFileError::None);
      bool encrypted = false;
      EncFileIsEncrypted(&encrypted, u"\\Book.klf");
      EXPECT_EQ(encrypted, protect);
      DataFileContents read;
      ASSERT_EQ(ReadDataFile(u"\\Book.klf", protect, u"secret", read), DataFileError::None);
      EXPECT_EQ(read.probe.version, 6);
      EXPECT_TRUE(read.probe.hasMarker);
      EXPECT_EQ(read.probe.isProtected, protect);
      ASSERT_EQ(read.items.size(), items.size());
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(Describe(*read.items[i]), Describe(*items[i])) << i;
        // The display name at writing time comes back as the cache.
        EXPECT_EQ(Text(read.items[i]->m_entry.GetCachedDisplayName()),
                  Text(items[i]->m_entry.GetDisplayName(NAME_ORDER_CURRENT)));
      }
    }
  }
}

TEST(PhonebookDataFile, RefusesWhatItCannotRead) {
  auto item = FullItem(1);
  ASSERT_EQ(WriteDataFile(u"\\P.klf", {item.get()}, true, u"right"), DataFileError::None);
  ASSERT_EQ(WriteDataFile(u"\\C.klf", {item.get()}, false, u""), DataFileError::None);
  std::vector<uint8_t> clear = FileBytes(u"\\C.klf"), container = FileBytes(u"\\P.klf");

  std::vector<uint8_t> cutRecord(clear.begin(), clear.end() - 3);
  std::vector<uint8_t> badLength = clear;
  badLength[12] = 0xFF;  // the first record's length runs past the end
  std::vector<uint8_t> cutContainer(container.begin(), container.end() - 5);
  std::vector<uint8_t> otherVersion = clear;
  otherVersion[8] = 7;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0};
  PutFile(u"\\CutRecord.klf", cutRecord);
  PutFile(u"\\BadLength.klf", badLength);
  PutFile(u"\\CutContainer.klf", cutContainer);
  PutFile(u"\\Version7.klf", otherVersion);
  PutFile(u"\\Picture.klf", png);

  struct Case {
    const char16_t* path;
    bool usePassword;
    const char16_t* password;
    DataFileError error;
  } cases[] = {
      {u"\\P.klf", true, u"wrong", DataFileError::WrongPassword},
      {u"\\P.klf", true, u"", DataFileError::WrongPassword},
      {u"\\P.klf", false, u"", DataFileError::NeedsPassword},
      {u"\\C.klf", true, u"right", DataFileError::NotProtected},
      {u"\\Missing.klf", false, u"", DataFileError::CannotRead},
      {u"\\CutRecord.klf", false, u"", DataFileError::Damaged},
      {u"\\BadLength.klf", false, u"", DataFileError::Damaged},
      {u"\\CutContainer.klf", true, u"right", DataFileError::Damaged},
      {u"\\Version7.klf", false, u"", DataFileError::OtherKind},
      {u"\\Picture.klf", false, u"", DataFileError::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.path));
    DataFileContents read;
    EXPECT_EQ(ReadDataFile(c.path, c.usePassword, c.password, read), c.error);
    EXPECT_TRUE(read.items.empty());
  }
  // A protected save needs a password.
  EXPECT_NE(WriteDataFile(u"\\C.klf", {item.get()}, true, u""), DataFileError::None);
  EXPECT_EQ(FileBytes(u"\\C.klf"), clear);
}

// A clear book is read in pieces: what lies past the first piece is
// checked as strictly as what a small file holds.
TEST(PhonebookDataFile, AClearBookIsCheckedToItsEnd) {
  std::vector<std::unique_ptr<CPhonebookItem>> items;
  for (int i = 0; i < 3000; ++i) items.push_back(FullItem(i));
  ASSERT_EQ(WriteDataFile(u"\\Big.klf", Pointers(items), false, u""), DataFileError::None);
  const std::vector<uint8_t> whole = FileBytes(u"\\Big.klf");
  ASSERT_GT(whole.size(), size_t{1} << 20);
  // The length field of the record that holds the middle byte.
  size_t middle = 12;
  while (middle + 2 + platform::GetLE16(whole.data() + middle) < whole.size() / 2)
    middle += 2 + platform::GetLE16(whole.data() + middle);

  std::vector<uint8_t> zeroFilled = whole;
  zeroFilled.insert(zeroFilled.end(), size_t{700} << 10, 0);
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 3);
  std::vector<uint8_t> longRecord = whole;
  platform::PutLE16(longRecord.data() + middle, 0xFFFF);
  std::vector<uint8_t> zerosThenRecord = zeroFilled;
  zerosThenRecord.push_back(1);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    DataFileError error;
    size_t items;
  } cases[] = {
      {"zero fill after the records", zeroFilled, DataFileError::None, items.size()},
      {"last record cut", cut, DataFileError::Damaged, 0},
      {"a record in the middle runs into the next", longRecord, DataFileError::Damaged, 0},
      {"a byte after a long zero run", zerosThenRecord, DataFileError::Damaged, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutFile(u"\\Case.klf", c.bytes);
    DataFileContents read;
    EXPECT_EQ(ReadDataFile(u"\\Case.klf", false, u"", read), c.error);
    ASSERT_EQ(read.items.size(), c.items);
    if (c.items) EXPECT_EQ(Describe(*read.items.back()), Describe(*items.back()));
  }
}

// Hand-built records of older versions.
std::vector<uint8_t> OldEntry(int version, int32_t memory, const char* name, const char* legacy,
                              const char* fax, const char* general, int preferred) {
  std::vector<uint8_t> e;
  EntryHead(e, memory, 0, 3);
  Text8(e, name);  // the name (versions 0-3) or the display name
  Text8(e, legacy);
  Text8(e, general);
  e.insert(e.end(), 2, 0);  // mobile, work
  Text8(e, fax);
  e.insert(e.end(), 6, 0);  // home, note, address, e-mail, extra text, extra block
  if (version >= 1) e.push_back(0);  // LUID
  if (version >= 2) e.push_back(0);  // first name
  if (version >= 3) e.push_back(0);  // reserved flag
  if (version >= 4) Text8(e, name);
  if (version >= 5) {
    e.insert(e.end(), 3, 0);
    e.push_back(static_cast<uint8_t>(preferred));
  }
  return e;
}

std::vector<uint8_t> OldFile(int version, const std::vector<std::vector<uint8_t>>& entries) {
  std::vector<uint8_t> file;
  if (version > 0) {
    file.assign(kDataFileMarker, kDataFileMarker + 8);
    Le32(file, static_cast<uint32_t>(version));
  }
  for (const auto& entry : entries) {
    std::vector<uint8_t> record = {0, 0, 1, 0, 0};
    record.insert(record.end(), entry.begin(), entry.end());
    file.push_back(static_cast<uint8_t>(record.size()));
    file.push_back(static_cast<uint8_t>(record.size() >> 8));
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

TEST(PhonebookDataFile, ReadsOlderVersions) {
  struct Case {
    int version;
    const char* legacy;
    const char* fax;
    const char* general;
    int stored;
    int preferred;
    const char* generalAfter;
  } cases[] = {
      {0, "", "", "", 0, NUMBER_GENERAL, "<null>"},
      {0, "555", "", "", 0, NUMBER_GENERAL, "555"},  // the old single number
      {3, "555", "77", "", 0, NUMBER_FAX, "<null>"},
      {4, "", "", "12", 0, NUMBER_GENERAL, "12"},
      {5, "", "77", "12", NUMBER_WORK, NUMBER_WORK, "12"},
      {5, "", "77", "12", 0, NUMBER_FAX, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::vector<uint8_t> file =
        OldFile(c.version, {OldEntry(c.version, MEMORY_PHONE, "Old", c.legacy, c.fax, c.general, c.stored)});
    DataFileContents read;
    ASSERT_EQ(ParseDataFile(file.data(), file.size(), false, read), DataFileError::None);
    EXPECT_EQ(read.probe.version, c.version);
    EXPECT_EQ(read.probe.hasMarker, c.version > 0);
    ASSERT_EQ(read.items.size(), 1u);
    CPhonebookItem& item = *read.items[0];
    EXPECT_EQ(Text(item.m_entry.GetName()), u"Old");
    EXPECT_EQ(item.m_entry.m_nPreferredKind, c.preferred);
    EXPECT_EQ(Text(item.m_entry.GetGeneralNumber()), platform::Utf8ToUtf16(c.generalAfter));
    // Before version 6 the shown kind is the preferred one and save-to 0.
    EXPECT_EQ(item.m_nShownKind, c.preferred);
    EXPECT_EQ(item.m_nSaveToKind, SAVE_TO_MOBILE);
    EXPECT_EQ(item.GetFlag(ITEM_MODIFIED), 1);
  }
  // Phones 500 and 501 kept contact-list entries as phone entries in version 4.
  std::vector<uint8_t> v4 = OldFile(4, {OldEntry(4, MEMORY_PHONE, "C", "", "", "1", 0)});
  g_bModel50x = 1;
  DataFileContents read;
  ASSERT_EQ(ParseDataFile(v4.data(), v4.size(), false, read), DataFileError::None);
  g_bModel50x = 0;
  EXPECT_EQ(read.items[0]->m_entry.GetMemory(), MEMORY_CONTACT_LIST);
}

// A name the phone sent unreadably goes after the record's kinds, as a
// tag and a text for the entry and its backup: the bytes up to the kinds
// are the table's, so a reader that stops there reads the rest as before;
// a tag it does not know ends what a reader takes.
TEST(PhonebookDataFile, UnreadNamesFollowTheRecordWhereOlderReadersStop) {
  CPhonebookItem plain, unread;
  for (CPhonebookItem* item : {&plain, &unread}) {
    item->m_entry.SetMemory(MEMORY_SIM);
    item->m_entry.SetLocation(5);
    item->m_entry.SetMobileNumber(u"1");
    item->m_entry.m_nPreferredKind = NUMBER_MOBILE;
    item->m_nShownKind = NUMBER_MOBILE;
  }
  unread.m_entry.SetUnreadName(u"0041\xFF");
  unread.SaveBackup();
  unread.m_entry.SetName(u"Al");  // typed over it since
  unread.m_entry.SetUnreadName(u"0041\xFF");
  plain.SaveBackup();
  plain.m_entry.SetName(u"Al");

  std::vector<uint8_t> head = BuildDataFile({&plain}, false);
  std::vector<uint8_t> file = BuildDataFile({&unread}, false);
  std::vector<uint8_t> tail = {1, 5, '0', 0, '0', 0, '4', 0, '1', 0, 0xFF, 0,
                               2, 5, '0', 0, '0', 0, '4', 0, '1', 0, 0xFF, 0};
  ASSERT_EQ(file.size(), head.size() + tail.size());
  // Only the record's length differs before the fields after the kinds.
  const size_t lengthAt = 12;
  EXPECT_EQ(platform::GetLE16(file.data() + lengthAt), platform::GetLE16(head.data() + lengthAt) + tail.size());
  EXPECT_TRUE(std::equal(head.begin() + lengthAt + 2, head.end(), file.begin() + lengthAt + 2));
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), file.end() - static_cast<long>(tail.size())));

  DataFileContents read;
  ASSERT_EQ(ParseDataFile(file.data(), file.size(), false, read), DataFileError::None);
  ASSERT_EQ(read.items.size(), 1u);
  EXPECT_EQ(Text(read.items[0]->m_entry.GetUnreadName()), u"0041\xFF");
  EXPECT_EQ(Text(read.items[0]->m_entry.GetName()), u"Al");
  ASSERT_NE(read.items[0]->GetBackup(), nullptr);
  EXPECT_TRUE(read.items[0]->GetBackup()->HasUnreadName());

  // A later program's field after them is left alone.
  std::vector<uint8_t> later = file;
  for (uint8_t b : std::initializer_list<uint8_t>{9, 1, 'x', 0}) later.push_back(b);
  platform::PutLE16(later.data() + lengthAt, static_cast<uint16_t>(platform::GetLE16(later.data() + lengthAt) + 4));
  DataFileContents readLater;
  ASSERT_EQ(ParseDataFile(later.data(), later.size(), false, readLater), DataFileError::None);
  ASSERT_EQ(readLater.items.size(), 1u);
  EXPECT_EQ(Text(readLater.items[0]->m_entry.GetUnreadName()), u"0041\xFF");
}

// The phone a memory was last synchronised with rides behind its own tag
// after the kinds, where older readers stop; a protected file keeps it
// under the check.
TEST(PhonebookDataFile, TheSyncedPhoneFollowsTheRecordWhereOlderReadersStop) {
  CPhonebookItem plain, stamped;
  for (CPhonebookItem* item : {&plain, &stamped}) {
    item->m_entry.SetMemory(MEMORY_SIM);
    item->m_entry.SetLocation(5);
    item->m_entry.SetName(u"Al");
  }
  stamped.m_syncedWith = u"35/26";
  std::vector<uint8_t> head = BuildDataFile({&plain}, false);
  std::vector<uint8_t> file = BuildDataFile({&stamped}, false);
  std::vector<uint8_t> tail = {4, 5, '3', 0, '5', 0, '/', 0, '2', 0, '6', 0};
  ASSERT_EQ(file.size(), head.size() + tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), file.end() - static_cast<long>(tail.size())));
  for (bool isProtected : {false, true}) {
    std::vector<uint8_t> bytes = BuildDataFile({&stamped, &plain}, isProtected);
    DataFileContents read;
    ASSERT_EQ(ParseDataFile(bytes.data(), bytes.size(), isProtected, read), DataFileError::None);
    ASSERT_EQ(read.items.size(), 2u);
    EXPECT_EQ(read.items[0]->m_syncedWith, u"35/26");
    EXPECT_TRUE(read.items[1]->m_syncedWith.empty());
    EXPECT_EQ(Text(read.items[0]->m_entry.GetName()), u"Al");
  }
}

// The cipher has no check of its own: a byte changed anywhere in a
// protected file, the password-check block too, must be told as damage,
// never open nor be taken for a wrong password. A file without its check
// (cut at a record's end) is damaged; readers that know no check still
// read every entry.
TEST(PhonebookDataFile, AChangedByteOrAMissingCheckOfAProtectedFileIsDamage) {
  std::vector<std::unique_ptr<CPhonebookItem>> items;
  for (int i = 0; i < 3; ++i) items.push_back(FullItem(i));
  ASSERT_EQ(WriteDataFile(u"\\P.klf", Pointers(items), true, u"secret"), DataFileError::None);
  const std::vector<uint8_t> container = FileBytes(u"\\P.klf");
  ASSERT_GT(container.size(), 600u);
  for (size_t at = sizeof kEncFileMagic; at < container.size(); ++at) {
    std::vector<uint8_t> changed = container;
    changed[at] ^= 0x10;
    PutFile(u"\\Changed.klf", changed);
    DataFileContents read;
    DataFileError e = ReadDataFile(u"\\Changed.klf", true, u"secret", read);
    // The first block is the password check; the version in the third may
    // turn into one this program does not know.
    const size_t block = (at - sizeof kEncFileMagic) / 8;
    if (block == 2 && e == DataFileError::OtherKind) continue;
    else EXPECT_EQ(e, DataFileError::Damaged) << at;
    EXPECT_TRUE(read.items.empty()) << at;
  }

  // Readers that know no check: the stream past the password-check block
  // read as a clear one gives every entry.
  std::vector<uint8_t> plain;
  ASSERT_TRUE(EncFileDecryptBytes(container.data(), container.size(), u"secret", false, plain));
  DataFileContents older;
  ASSERT_EQ(ParseDataFile(plain.data() + 8, plain.size() - 8, false, older), DataFileError::None);
  ASSERT_EQ(older.items.size(), items.size());
  EXPECT_EQ(Describe(*older.items.back()), Describe(*items.back()));

  // The file cut after each of its records or to its head, and one written
  // without the check: nothing of it opens.
  for (size_t kept = 0; kept <= items.size(); ++kept) {
    SCOPED_TRACE(kept);
    std::vector<CPhonebookItem*> first = Pointers(items);
    first.resize(kept);
    std::vector<uint8_t> unchecked(kPasswordCheckBlock, kPasswordCheckBlock + 8);
    std::vector<uint8_t> clear = BuildDataFile(first, false);
    unchecked.insert(unchecked.end(), clear.begin(), clear.end());
    std::vector<uint8_t> cut;
    ASSERT_TRUE(EncFileEncryptBytes(unchecked.data(), unchecked.size(), u"secret", true, cut));
    PutFile(u"\\Cut.klf", cut);
    DataFileContents read;
    EXPECT_EQ(ReadDataFile(u"\\Cut.klf", true, u"secret", read), DataFileError::Damaged);
    EXPECT_TRUE(read.items.empty());
    // A wrong password is still told as one.
    EXPECT_EQ(ReadDataFile(u"\\Cut.klf", true, u"other", read), DataFileError::WrongPassword);
  }
}

TEST(PhonebookDataFile, LongTextsAreCutAndTheFileStaysReadable) {
  CPhonebookItem a, b;
  a.m_entry.SetNote(WString(300, u'n').c_str());
  b.m_entry.SetName(WString(128, u'x').c_str());
  std::vector<uint8_t> file = BuildDataFile({&a, &b}, false);
  DataFileContents read;
  ASSERT_EQ(ParseDataFile(file.data(), file.size(), false, read), DataFileError::None);
  ASSERT_EQ(read.items.size(), 2u);
  EXPECT_EQ(Text(read.items[0]->m_entry.GetNote()), WString(255, u'n'));
  EXPECT_EQ(Text(read.items[1]->m_entry.GetName()), WString(128, u'x'));
}

TEST(PhonebookDataFile, ASaveKilledHalfwayLeavesThePreviousFile) {
  std::vector<std::unique_ptr<CPhonebookItem>> small, big;
  small.push_back(FullItem(1));
  for (int i = 0; i < 5000; ++i) big.push_back(FullItem(i));
  ASSERT_EQ(WriteDataFile(u"\\Kill.klf", Pointers(small), true, u"pw"), DataFileError::None);
  const std::vector<uint8_t> before = FileBytes(u"\\Kill.klf");

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) WriteDataFile(u"\\Kill.klf", Pointers(big), true, u"pw");
  }
  // Killed while its new file exists beside the old one.
  bool sawTemporary = testsupport::WaitUntil(
      [&] {
        for (const auto& file : std::filesystem::directory_iterator(platform::DeviceRoot()))
          if (file.path().filename().string().rfind("Kill.klf.tmp", 0) == 0) return true;
        return false;
      },
      std::chrono::seconds(120));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(sawTemporary);
  std::vector<uint8_t> after = FileBytes(u"\\Kill.klf");
  // Either the old file or a whole new one: never a part.
  DataFileContents read;
  ASSERT_EQ(ReadDataFile(u"\\Kill.klf", true, u"pw", read), DataFileError::None);
  EXPECT_TRUE(after == before || read.items.size() == 5000u);
}

std::vector<uint8_t> Utf16(const char16_t* text) {
  std::vector<uint8_t> out;
  for (const char16_t* p = text; *p; ++p) {
    out.push_back(static_cast<uint8_t>(*p));
    out.push_back(static_cast<uint8_t>(*p >> 8));
  }
  return out;
}

// A pbf file as the format describes it.
const char16_t kPbf[] =
    u"[Caption]\r\n"
    u"; memory, unused, name, number\r\n"
    u"1,x,Anna,+49301234\r\n"
    u"0,x,Bert Berg,0171 55\r\n"
    u",x,Skipped,1\r\n"
    u"[Other]\r\n"
    u"1,,\u00c7a\u4e2d,999\r\n"
    u"0,x,NoNumber\r\n"
    u"1,x,AfterTheEnd,1\r\n";

TEST(PhonebookDataFile, ReadsTheOldTextFormat) {
  PutFile(u"\\Old.pbf", Utf16(kPbf));
  EXPECT_FALSE(IsPbfProtected(u"\\Old.pbf"));
  std::vector<PbfEntry> entries;
  ASSERT_EQ(ReadPbfFile(u"\\Old.pbf", false, u"", entries), DataFileError::None);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_TRUE(entries[0].sim);
  EXPECT_EQ(entries[0].name, u"Anna");
  EXPECT_EQ(entries[0].number, u"+49301234");
  EXPECT_FALSE(entries[1].sim);
  EXPECT_EQ(entries[1].name, u"Bert Berg");
  EXPECT_EQ(entries[1].number, u"0171 55");
  EXPECT_EQ(entries[2].name, u"\u00c7a\u4e2d");

  // Protected: the whole text in the container without its magic.
  std::vector<uint8_t> plain = Utf16(kPbf), container;
  ASSERT_TRUE(EncFileEncryptBytes(plain.data(), plain.size(), u"pw", false, container));
  PutFile(u"\\Safe.pbf", container);
  EXPECT_TRUE(IsPbfProtected(u"\\Safe.pbf"));
  EXPECT_EQ(ReadPbfFile(u"\\Safe.pbf", false, u"", entries), DataFileError::NeedsPassword);
  EXPECT_EQ(ReadPbfFile(u"\\Safe.pbf", true, u"", entries), DataFileError::WrongPassword);
  EXPECT_EQ(ReadPbfFile(u"\\Safe.pbf", true, u"bad", entries), DataFileError::WrongPassword);
  EXPECT_TRUE(entries.empty());
  ASSERT_EQ(ReadPbfFile(u"\\Safe.pbf", true, u"pw", entries), DataFileError::None);
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_FALSE(IsPbfProtected(u"\\Missing.pbf"));
}

// Only the container makes a pbf file protected: clear text with a
// byte-order mark is clear, and so is a file that is no whole number of
// cipher blocks.
TEST(PhonebookDataFile, APbfFileIsProtectedOnlyInTheContainer) {
  std::vector<uint8_t> marked = {0xFF, 0xFE}, container;
  for (uint8_t b : Utf16(kPbf)) marked.push_back(b);
  ASSERT_TRUE(EncFileEncryptBytes(marked.data(), marked.size(), u"pw", false, container));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool isProtected;
    size_t entries;  // read with the password "pw" when protected
  } cases[] = {
      {"clear with byte-order mark", marked, false, 3},
      {"container of text with byte-order mark", container, true, 3},
      {"five bytes of no text", {1, 2, 3, 4, 5}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutFile(u"\\Case.pbf", c.bytes);
    EXPECT_EQ(IsPbfProtected(u"\\Case.pbf"), c.isProtected);
    std::vector<PbfEntry> entries;
    ASSERT_EQ(ReadPbfFile(u"\\Case.pbf", c.isProtected, u"pw", entries), DataFileError::None);
    EXPECT_EQ(entries.size(), c.entries);
  }
}

}  // namespace
