// The message store without a phone: filing long messages in parts, the
// groups of parts, the message file of every version, damaged files, an
// interrupted save, raw and predefined imports.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/sms/CSmsStore.h"
#include "app/sms/ISmsFolderFile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CUnicodeTextFile.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::WString;

constexpr char16_t kFile[] = u"\\My Documents\\smsdata.smf";

WString Repeat(const WString& s, int n) {
  WString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Host(const char16_t* devicePath) { return *platform::ResolveDevicePath(devicePath); }

class FolderFileSpy : public ISmsFolderFile {
 public:
  bool Load(platform::WStringView path, bool fromRegistry) override {
    loads.push_back(WString(path) + (fromRegistry ? u"|registry" : u"|file"));
    return true;
  }
  bool Save(platform::WStringView path) override {
    saves.push_back(WString(path));
    return saveResult;
  }
  std::vector<WString> loads, saves;
  bool saveResult = true;
};

class SmsStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents")); }

  static std::unique_ptr<CSmsMessage> Written(const WString& text, const char16_t* to = u"+491701234567",
                                              int32_t cls = -1) {
    auto m = std::make_unique<CSmsMessage>();
    m->SetDestination(to);
    m->m_record.messageClass = cls;
    m->SetText(text);
    return m;
  }
  static std::vector<CSmsMessage*> Listed(CSmsStore& store, int folder) {
    std::vector<CSmsMessage*> out;
    store.BeginFolder(folder);
    while (CSmsMessage* m = store.NextInFolder()) out.push_back(m);
    return out;
  }
  // A received part as the phone delivers it: Latin text and a header.
  static CSmsMessage* ReceivedPart(const char* from, int ref, int total, int seq, const std::string& text) {
    SmsRecord r{};
    std::strncpy(r.otherParty, from, kSmsNumberBytes - 1);
    std::memcpy(r.text, text.data(), text.size());
    r.textLength = static_cast<int32_t>(text.size());
    r.received = SMS_RECEIVED;
    r.messageClass = -1;
    r.timeStamp = {0, 24, 3, 1, 10, 0, seq, 1};
    auto* m = new CSmsMessage(r);
    m->m_nFolder = SMS_FOLDER_INBOX;
    m->SetConcatHeader(ref, total, seq);
    return m;
  }
  static CSmsMessage* WithHeader(CSmsMessage* m, const std::vector<uint8_t>& udh) {
    std::memset(m->m_record.udh, 0, sizeof m->m_record.udh);
    std::memcpy(m->m_record.udh, udh.data(), udh.size());
    return m;
  }
  static std::vector<uint8_t> Udh(const CSmsMessage& m) { return {m.m_record.udh, m.m_record.udh + 6}; }
};

TEST_F(SmsStore, FilesLongTextsInParts) {
  CSmsStore store;
  struct Case {
    WString text;
    int32_t cls;
    std::vector<int> partLengths;  // text length field of each part
    bool ucs2;
  } cases[] = {
      {Repeat(u"a", 160), -1, {160}, false},
      {Repeat(u"a", 306), -1, {153, 153}, false},
      {Repeat(u"a", 307), -1, {153, 153, 1}, false},
      {Repeat(u"{", 81), -1, {152, 10}, false},
      {Repeat(u"\u0416", 71), -1, {134, 8}, true},
      // Flash goes as UCS-2, so it is cut by the UCS-2 limits: nothing is lost.
      {Repeat(u"b", 100), 0, {134, 66}, true},
      {u"line\r\nbreak", -1, {10}, false},
  };
  for (const auto& c : cases) {
    store.DeleteAll();
    auto head = Written(c.text, u"+4930111", c.cls);
    CSmsMessage* first = store.AddMessage(*head, SMS_FOLDER_OUTBOX);
    ASSERT_TRUE(first);
    ASSERT_EQ(store.Count(), c.partLengths.size());
    EXPECT_EQ(Listed(store, SMS_FOLDER_OUTBOX), std::vector<CSmsMessage*>{first});
    EXPECT_EQ(WString(first->GetText()), CSmsMessage::RemoveCR(c.text));
    size_t i = 0;
    WString joined;
    for (const auto& part : store.Messages()) {
      SCOPED_TRACE(i);
      EXPECT_EQ(part->m_record.textLength, c.partLengths[i]);
      EXPECT_EQ(part->m_record.ucs2, c.ucs2 ? 1 : 0);
      EXPECT_EQ(part->m_record.messageClass, c.cls);
      char16_t text[CSmsMessage::kTextUnits];
      part->DecodeText(text, CSmsMessage::kTextUnits);
      joined += text;
      if (c.partLengths.size() > 1) {
        int n = static_cast<int>(c.partLengths.size());
        EXPECT_EQ(Udh(*part), (std::vector<uint8_t>{5, 0, 3, 0, static_cast<uint8_t>(n), static_cast<uint8_t>(i + 1)}));
        EXPECT_EQ(part->m_bLaterPart, i > 0 ? 1 : 0);
        EXPECT_NE(part->m_nGroupId, -1);
      } else {
        EXPECT_EQ(part->m_record.hasUdh, 0);
      }
      ++i;
    }
    EXPECT_EQ(joined, CSmsMessage::RemoveCR(c.text));
  }
}

TEST_F(SmsStore, ReferencesAreUniquePerRecipientAndRollOver) {
  CSmsStore store;
  const WString text = Repeat(u"x", 200);
  auto refOf = [](CSmsMessage* m) { return m->m_record.udh[3]; };
  EXPECT_EQ(refOf(store.AddMessage(*Written(text, u"111"), 300)), 0);
  EXPECT_EQ(refOf(store.AddMessage(*Written(text, u"111"), 300)), 1);
  EXPECT_EQ(refOf(store.AddMessage(*Written(text, u"222"), 300)), 0);
  CSmsMessage* last = nullptr;
  for (int i = 2; i <= 256; ++i) last = store.AddMessage(*Written(text, u"111"), 300);
  EXPECT_EQ(refOf(last), 0);  // 256 long messages later the reference rolls over
  // After a reload the next reference follows the last one filed.
  ASSERT_TRUE(store.Save(kFile, true));
  CSmsStore reloaded;
  ASSERT_TRUE(reloaded.Load(kFile));
  EXPECT_EQ(refOf(reloaded.AddMessage(*Written(text, u"111"), 300)), 1);
  EXPECT_EQ(refOf(reloaded.AddMessage(*Written(text, u"222"), 300)), 1);
}

TEST_F(SmsStore, AtMost255Parts) {
  CSmsStore store;
  EXPECT_EQ(store.AddMessage(*Written(Repeat(u"a", 255 * 153 + 1)), 300), nullptr);
  EXPECT_EQ(store.Count(), 0u);
  CSmsMessage* head = store.AddMessage(*Written(Repeat(u"a", 255 * 153)), 300);
  ASSERT_TRUE(head);
  EXPECT_EQ(store.Count(), 255u);
  EXPECT_EQ(head->m_nPartTotal, 255);
}

TEST_F(SmsStore, DeleteAndMoveReachOnlyTheirOwnGroup) {
  CSmsStore store;
  const WString text = Repeat(u"y", 400);
  // Two long messages to one recipient, and a received one with the same
  // reference and part total from that number.
  CSmsMessage* a = store.AddMessage(*Written(text, u"+4930"), SMS_FOLDER_OUTBOX);
  CSmsMessage* b = store.AddMessage(*Written(text, u"+4930"), SMS_FOLDER_OUTBOX);
  store.Insert(ReceivedPart("+4930", 0, 3, 1, "r1"));
  store.Insert(ReceivedPart("+4930", 0, 3, 2, "r2"));
  store.Insert(ReceivedPart("+4930", 0, 3, 3, "r3"));
  ASSERT_EQ(store.Count(), 9u);
  store.MoveMessage(b, 710);
  EXPECT_EQ(Listed(store, 710), std::vector<CSmsMessage*>{b});
  int in710 = 0;
  for (const auto& m : store.Messages()) in710 += m->m_nFolder == 710;
  EXPECT_EQ(in710, 3);
  store.DeleteMessage(a);
  EXPECT_EQ(store.Count(), 6u);
  EXPECT_EQ(Listed(store, SMS_FOLDER_OUTBOX).size(), 0u);
  ASSERT_EQ(Listed(store, SMS_FOLDER_INBOX).size(), 1u);
  EXPECT_EQ(WString(Listed(store, SMS_FOLDER_INBOX)[0]->GetText()), u"r1r2r3");
  store.DeleteMessage(b);
  EXPECT_EQ(store.Count(), 3u);
  store.DeleteMessage(Listed(store, SMS_FOLDER_INBOX)[0]);
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_TRUE(store.IsDirty());
}

TEST_F(SmsStore, JoinsPartsOutOfOrderByTheirSender) {
  CSmsStore store;
  // Parts 3 and 2 before part 1, from two senders with the same reference,
  // interleaved; a part is listed alone while its first part has not come
  // (so nothing the phone holds is hidden), and only so long.
  store.Insert(ReceivedPart("+111", 7, 3, 3, "A3"));
  store.Insert(ReceivedPart("+222", 7, 3, 2, "B2"));
  store.Insert(ReceivedPart("+111", 7, 3, 2, "A2"));
  store.Insert(ReceivedPart("+333", 7, 2, 2, "orphan"));
  EXPECT_EQ(Listed(store, SMS_FOLDER_INBOX).size(), 4u);
  store.Insert(ReceivedPart("+222", 7, 3, 1, "B1"));
  store.Insert(ReceivedPart("+111", 7, 3, 1, "A1"));
  store.Insert(ReceivedPart("+222", 7, 3, 3, "B3"));
  auto listed = Listed(store, SMS_FOLDER_INBOX);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(WString(listed[0]->GetText()), u"orphan");
  EXPECT_EQ(WString(listed[1]->GetText()), u"B1B2B3");
  EXPECT_EQ(WString(listed[2]->GetText()), u"A1A2A3");
  EXPECT_EQ(listed[1]->m_nPartCount, 3);

  // After a reload the same groups come back.
  ASSERT_TRUE(store.Save(kFile, true));
  CSmsStore reloaded;
  ASSERT_TRUE(reloaded.Load(kFile));
  EXPECT_EQ(reloaded.Count(), 7u);
  listed = Listed(reloaded, SMS_FOLDER_INBOX);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(WString(listed[1]->GetText()), u"B1B2B3");
  EXPECT_EQ(WString(listed[2]->GetText()), u"A1A2A3");
  reloaded.DeleteMessage(listed[2]);
  EXPECT_EQ(reloaded.Count(), 4u);
  EXPECT_EQ(WString(Listed(reloaded, SMS_FOLDER_INBOX)[1]->GetText()), u"B1B2B3");
}

TEST_F(SmsStore, JoinsPartsWhateverTheHeaderHolds) {
  // The same long message of two parts under every header networks use;
  // the tail listed first, as phones list a reversed pair.
  const std::vector<std::vector<uint8_t>> headers[] = {
      {{6, 8, 4, 0xBE, 0xEF, 2, 2}, {6, 8, 4, 0xBE, 0xEF, 2, 1}},
      {{8, 0x24, 1, 1, 0, 3, 9, 2, 2}, {8, 0x24, 1, 1, 0, 3, 9, 2, 1}},
      {{11, 5, 4, 0x0B, 0x84, 0x23, 0xF0, 0, 3, 9, 2, 2}, {11, 5, 4, 0x0B, 0x84, 0x23, 0xF0, 0, 3, 9, 2, 1}},
  };
  for (const auto& pair : headers) {
    CSmsStore store;
    store.Insert(WithHeader(ReceivedPart("+111", 0, 2, 2, "tail"), pair[0]));
    store.Insert(WithHeader(ReceivedPart("+111", 0, 2, 1, "head "), pair[1]));
    auto listed = Listed(store, SMS_FOLDER_INBOX);
    ASSERT_EQ(listed.size(), 1u) << int(pair[0][1]);
    EXPECT_EQ(WString(listed[0]->GetText()), u"head tail");
    EXPECT_FALSE(CSmsStore::IsIncomplete(*listed[0]));
  }
  // A 16-bit reference is no 8-bit one of the same value.
  CSmsStore store;
  store.Insert(WithHeader(ReceivedPart("+111", 0, 2, 1, "A1"), {6, 8, 4, 0, 7, 2, 1}));
  store.Insert(ReceivedPart("+111", 7, 2, 2, "B2"));
  auto listed = Listed(store, SMS_FOLDER_INBOX);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(WString(listed[0]->GetText()), u"A1[...]");
  EXPECT_EQ(WString(listed[1]->GetText()), u"B2");
}

TEST_F(SmsStore, AMissingPartIsMarkedAndJoinedWhenItComes) {
  CSmsStore store;
  store.Insert(ReceivedPart("+111", 4, 5, 1, "A1"));
  store.Insert(ReceivedPart("+111", 4, 5, 4, "A4"));
  auto listed = Listed(store, SMS_FOLDER_INBOX);
  ASSERT_EQ(listed.size(), 1u);
  CSmsMessage* head = listed[0];
  EXPECT_TRUE(CSmsStore::IsIncomplete(*head));
  EXPECT_EQ(WString(head->GetText()), u"A1[...]A4[...]");
  store.Insert(ReceivedPart("+111", 4, 5, 3, "A3"));
  store.Insert(ReceivedPart("+111", 4, 5, 5, "A5"));
  EXPECT_EQ(WString(head->GetText()), u"A1[...]A3A4A5");
  store.Insert(ReceivedPart("+111", 4, 5, 2, "A2"));
  EXPECT_EQ(WString(head->GetText()), u"A1A2A3A4A5");
  EXPECT_FALSE(CSmsStore::IsIncomplete(*head));
  EXPECT_EQ(Listed(store, SMS_FOLDER_INBOX).size(), 1u);

  // Kept so: the file brings the incomplete group back with its mark.
  CSmsStore partial;
  partial.Insert(ReceivedPart("+111", 4, 3, 3, "A3"));
  partial.Insert(ReceivedPart("+111", 4, 3, 1, "A1"));
  ASSERT_TRUE(partial.Save(kFile, true));
  CSmsStore reloaded;
  ASSERT_TRUE(reloaded.Load(kFile));
  listed = Listed(reloaded, SMS_FOLDER_INBOX);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(WString(listed[0]->GetText()), u"A1[...]A3");
  // and the part that came last fills the gap.
  reloaded.Insert(ReceivedPart("+111", 4, 3, 2, "A2"));
  EXPECT_EQ(WString(listed[0]->GetText()), u"A1A2A3");
}

TEST_F(SmsStore, APartThatCameTwiceIsNoMessageOfItsOwn) {
  struct Case {
    std::vector<int> sequences;  // arrival order of parts of a group of 3
    size_t kept;
  } cases[] = {
      {{1, 2, 3, 2}, 3},  // after the group was whole
      {{1, 2, 2, 3}, 3},  // while it was open
      {{3, 3, 1, 2}, 3},  // while its first part had not come
      {{1, 1, 2, 3}, 3},  // the first part itself
  };
  for (const Case& c : cases) {
    CSmsStore store;
    for (int seq : c.sequences) store.Insert(ReceivedPart("+111", 9, 3, seq, "P" + std::to_string(seq)));
    auto listed = Listed(store, SMS_FOLDER_INBOX);
    ASSERT_EQ(listed.size(), 1u) << c.sequences[3];
    EXPECT_EQ(WString(listed[0]->GetText()), u"P1P2P3");
    EXPECT_EQ(store.Count(), c.kept);
  }
  // Another text in the same place is another message: nothing is dropped.
  CSmsStore store;
  store.Insert(ReceivedPart("+111", 9, 2, 1, "P1"));
  store.Insert(ReceivedPart("+111", 9, 2, 2, "P2"));
  store.Insert(ReceivedPart("+111", 9, 2, 2, "other"));
  EXPECT_EQ(store.Count(), 3u);
  EXPECT_EQ(Listed(store, SMS_FOLDER_INBOX).size(), 2u);
}

TEST_F(SmsStore, WrittenGroupsComeBackAfterAReload) {
  CSmsStore store;
  FolderFileSpy folders;
  store.SetFolderFile(&folders);
  store.AddMessage(*Written(Repeat(u"1", 300), u"+49"), SMS_FOLDER_OUTBOX);
  store.AddMessage(*Written(u"@ $ _ short", u"+49"), SMS_FOLDER_OUTBOX);
  store.AddMessage(*Written(Repeat(u"2", 500), u"+49"), SMS_FOLDER_OUTBOX);
  ASSERT_TRUE(store.Save(kFile, false));
  EXPECT_FALSE(store.IsDirty());
  EXPECT_EQ(folders.saves, std::vector<WString>{u"\\My Documents\\smsinfo.smf"});

  CSmsStore reloaded;
  reloaded.SetFolderFile(&folders);
  ASSERT_TRUE(reloaded.Load(kFile));
  EXPECT_EQ(folders.loads, std::vector<WString>{u"\\My Documents\\smsinfo.smf|file"});
  EXPECT_EQ(reloaded.FileVersion(), 2);
  auto listed = Listed(reloaded, SMS_FOLDER_OUTBOX);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(WString(listed[0]->GetText()), Repeat(u"1", 300));
  EXPECT_EQ(WString(listed[1]->GetText()), u"@ $ _ short");
  EXPECT_EQ(WString(listed[2]->GetText()), Repeat(u"2", 500));
  EXPECT_EQ(listed[2]->m_nPartTotal, 4);
}

// The user folders live in the folder file: a save that could not write it
// failed, and the next save tries again.
TEST_F(SmsStore, AFolderFileNotWrittenIsAFailedSave) {
  CSmsStore store;
  FolderFileSpy folders;
  store.SetFolderFile(&folders);
  store.AddMessage(*Written(u"kept", u"+49"), SMS_FOLDER_OUTBOX);
  folders.saveResult = false;
  EXPECT_FALSE(store.Save(kFile, false));
  EXPECT_TRUE(store.IsDirty());
  folders.saveResult = true;
  EXPECT_TRUE(store.Save(kFile, false));
  EXPECT_FALSE(store.IsDirty());
  EXPECT_EQ(folders.saves.size(), 2u);
}

TEST_F(SmsStore, SavesAndLoadsAnyNumberOfMessages) {
  for (int count : {0, 1, 10000}) {
    SCOPED_TRACE(count);
    CSmsStore store;
    for (int i = 0; i < count; ++i) {
      auto m = Written(u"message " + platform::Utf8ToUtf16(std::to_string(i)));
      store.AddMessage(*m, 400 + (i % 3) * 100);
    }
    ASSERT_TRUE(store.Save(kFile, true));
    auto bytes = testsupport::ReadFileBytes(Host(kFile));
    ASSERT_EQ(bytes.size(), 9u + 491u * static_cast<size_t>(count));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1, 2}));
    CSmsStore loaded;
    ASSERT_TRUE(loaded.Load(kFile));
    ASSERT_EQ(loaded.Count(), static_cast<size_t>(count));
    auto a = store.Messages().begin();
    for (const auto& m : loaded.Messages()) {
      EXPECT_EQ(m->Compare(**a), 0);
      EXPECT_EQ(m->m_nFolder, (*a)->m_nFolder);
      ++a;
    }
  }
}

// Old files: three messages in 487-byte records, with and without header.
TEST_F(SmsStore, ConvertsVersionsZeroAndOne) {
  for (int version : {0, 1}) {
    SCOPED_TRACE(version);
    std::vector<uint8_t> file;
    if (version == 1) {
      file.assign(std::begin(CSmsStore::kFileMarker), std::end(CSmsStore::kFileMarker));
      file.push_back(1);
    }
    for (int i = 0; i < 3; ++i) {
      std::vector<uint8_t> rec(487, 0);
      platform::PutLE32(rec.data(), 400 + 100 * i);
      uint8_t* body = &rec[7];
      std::string text = "old " + std::to_string(i);
      platform::PutLE32(body + 64, static_cast<uint32_t>(text.size()));
      std::memcpy(body + (version == 0 ? 86 : 88), text.data(), text.size());
      platform::PutLE32(body + (version == 0 ? 452 : 456), 1);
      platform::PutLE32(body + (version == 0 ? 460 : 464), 0xFFFFFFFF);
      file.insert(file.end(), rec.begin(), rec.end());
    }
    testsupport::WriteFileBytes(Host(kFile), file);
    FolderFileSpy folders;
    CSmsStore store;
    store.SetFolderFile(&folders);
    ASSERT_TRUE(store.Load(kFile));
    EXPECT_EQ(store.FileVersion(), version);
    ASSERT_EQ(store.Count(), 3u);
    int i = 0;
    for (const auto& m : store.Messages()) {
      EXPECT_EQ(WString(m->GetText()), platform::Utf8ToUtf16("old " + std::to_string(i)));
      EXPECT_EQ(m->m_nFolder, 400 + 100 * i);
      EXPECT_EQ(m->m_record.received, 1);
      ++i;
    }
    EXPECT_EQ(folders.loads, std::vector<WString>{u"\\My Documents\\smsinfo.smf|registry"});
    EXPECT_EQ(folders.saves.size(), 1u);
    auto rewritten = testsupport::ReadFileBytes(Host(kFile));
    ASSERT_EQ(rewritten.size(), 9u + 3 * 491u);
    EXPECT_EQ(rewritten[8], 2);
    EXPECT_FALSE(store.IsDirty());
  }
}

TEST_F(SmsStore, RefusesDamagedOrForeignFilesAndKeepsThem) {
  CSmsStore good;
  good.AddMessage(*Written(u"one"), 400);
  good.AddMessage(*Written(u"two"), 400);
  std::vector<uint8_t> v2;
  good.Serialize(v2);
  // Damage in a record that a later piece of the read holds.
  CSmsStore many;
  for (int i = 0; i < 300; ++i) many.AddMessage(*Written(u"many"), 400);
  std::vector<uint8_t> late;
  many.Serialize(late);
  late[9 + 491 * 299 + 7 + 65] = 9;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"text file", std::vector<uint8_t>(487 * 2, 'A')},
      {"unknown version", [&] { auto b = v2; b[8] = 9; return b; }()},
      {"cut record", std::vector<uint8_t>(v2.begin(), v2.end() - 100)},
      {"bad header length", [&] { auto b = v2; b[9 + 7 + 72] = 1; b[9 + 7 + 76] = 40; return b; }()},
      {"bad text length", [&] { auto b = v2; b[9 + 491 + 7 + 65] = 9; return b; }()},
      {"no marker, odd size", std::vector<uint8_t>(500, 0)},
      {"bad text length far in", late},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes(Host(kFile), c.bytes);
    CSmsStore store;
    EXPECT_FALSE(store.Load(kFile));
    EXPECT_FALSE(store.IsLoaded());
    EXPECT_EQ(store.Count(), 0u);
    store.AddMessage(*Written(u"new"), 300);
    EXPECT_FALSE(store.Save(kFile, true));
    EXPECT_TRUE(store.IsDirty());
    EXPECT_EQ(testsupport::ReadFileBytes(Host(kFile)), c.bytes);
  }
  // A missing file is no damage: the store is loaded, empty, and the first
  // save writes it; a later load cannot read that file into it again.
  std::remove(Host(kFile).c_str());
  CSmsStore fresh;
  fresh.AddMessage(*Written(u"imported before"), 700);
  EXPECT_TRUE(fresh.Load(kFile));
  EXPECT_TRUE(fresh.IsLoaded());
  EXPECT_TRUE(fresh.IsDirty());  // what came before the load is still to be saved
  fresh.AddMessage(*Written(u"new"), 300);
  EXPECT_TRUE(fresh.Save(kFile, false));
  EXPECT_TRUE(fresh.Load(kFile));
  EXPECT_EQ(fresh.Count(), 2u);
}

// What was filed before the load (an import) stays, before the file's
// messages, and a part of it joins its group from the file.
TEST_F(SmsStore, MessagesFiledBeforeTheLoadStayAndJoinTheFilesGroups) {
  {
    CSmsStore file;
    file.Insert(ReceivedPart("+4917011", 7, 2, 1, "part one, "));
    file.Insert(ReceivedPart("+4917022", 8, 1, 1, "alone"));
    ASSERT_TRUE(file.Save(kFile, true));
  }
  CSmsStore store;
  store.Insert(ReceivedPart("+4917011", 7, 2, 2, "part two"));
  ASSERT_TRUE(store.Load(kFile));
  EXPECT_EQ(store.Count(), 3u);
  std::vector<WString> texts;
  for (CSmsMessage* m : Listed(store, SMS_FOLDER_INBOX)) {
    EXPECT_FALSE(CSmsStore::IsIncomplete(*m));
    texts.emplace_back(m->GetText());
  }
  EXPECT_EQ(texts, (std::vector<WString>{u"part one, part two", u"alone"}));
}

// A read on the worker files what the message file holds when the read is
// taken in: a file written anew, or made, after the worker read it is read
// again, and the store is never filled with what the file no longer holds.
TEST_F(SmsStore, AReadTakenInAfterTheFileChangedReadsItAgain) {
  auto save = [](std::vector<const char16_t*> texts) {
    CSmsStore store;
    for (const char16_t* text : texts) store.AddMessage(*Written(text), 300);
    return store.Save(kFile, true);
  };
  struct Case {
    const char* name;
    std::vector<const char16_t*> before, after;  // before empty: no file
  };
  const Case cases[] = {{"written anew", {u"old 1", u"old 2"}, {u"new"}}, {"made", {}, {u"new"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Host(kFile).c_str());
    if (!c.before.empty()) ASSERT_TRUE(save(c.before));
    CSmsStore store;
    ASSERT_TRUE(store.BeginLoad(kFile, nullptr));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return store.IsLoadDone(); }, std::chrono::seconds(60)));
    EXPECT_TRUE(store.IsLoadOf(kFile));
    ASSERT_TRUE(save(c.after));
    EXPECT_FALSE(store.IsLoadOf(kFile));
    ASSERT_TRUE(store.FinishLoad());
    std::vector<WString> texts;
    for (CSmsMessage* m : Listed(store, 300)) texts.emplace_back(m->GetText());
    EXPECT_EQ(texts, std::vector<WString>{u"new"});
  }
}

// A save that dies halfway (here: the file size limit kills the writer)
// leaves the previous file as it was.
TEST_F(SmsStore, ASaveKilledHalfwayLeavesThePreviousFile) {
  CSmsStore store;
  store.AddMessage(*Written(u"previous"), 400);
  ASSERT_TRUE(store.Save(kFile, true));
  const auto before = testsupport::ReadFileBytes(Host(kFile));
  for (int i = 0; i < 100; ++i) store.AddMessage(*Written(u"more"), 400);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit = {8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    store.Save(kFile, true);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(testsupport::ReadFileBytes(Host(kFile)), before);
  CSmsStore loaded;
  ASSERT_TRUE(loaded.Load(kFile));
  EXPECT_EQ(loaded.Count(), 1u);
  ASSERT_TRUE(store.Save(kFile, true));  // the next save goes through
  EXPECT_EQ(testsupport::ReadFileBytes(Host(kFile)).size(), 9u + 101 * 491u);
}

TEST_F(SmsStore, ImportsRawRecordsCheckingEach) {
  CSmsStore store;
  EXPECT_TRUE(store.ImportRawFile(u"\\PAVRINXO.DAT", 300, true));  // missing: nothing
  EXPECT_EQ(store.Count(), 0u);
  std::vector<uint8_t> raw;
  for (int i = 0; i < 3; ++i) {
    auto m = Written(u"raw");
    m->EncodeText(u"raw");
    uint8_t bytes[484];
    SmsRecordToBytes(m->m_record, bytes);
    if (i == 1) {
      platform::PutLE32(bytes + 72, 1);
      bytes[76] = 200;  // a header longer than its field
    }
    raw.insert(raw.end(), bytes, bytes + 484);
  }
  raw.resize(raw.size() + 100, 0);  // a short block at the end
  testsupport::WriteFileBytes(Host(u"\\PAVRINXO.DAT"), raw);
  EXPECT_TRUE(store.ImportRawFile(u"\\PAVRINXO.DAT", 300, true));
  EXPECT_EQ(store.Count(), 2u);
  EXPECT_EQ(Listed(store, 300).size(), 2u);
  EXPECT_TRUE(store.IsDirty());
  // The file stays until its messages are saved, and is not taken twice.
  EXPECT_TRUE(std::filesystem::exists(Host(u"\\PAVRINXO.DAT")));
  EXPECT_TRUE(store.ImportRawFile(u"\\PAVRINXO.DAT", 300, true));
  EXPECT_EQ(store.Count(), 2u);
  ASSERT_TRUE(store.Save(u"\\smsdata.smf", false));
  EXPECT_FALSE(std::filesystem::exists(Host(u"\\PAVRINXO.DAT")));

  // A file that cannot be read, or holds no message, is no import: nothing
  // is taken and it stays after the save.
  std::filesystem::create_directories(Host(u"\\PAVRINXS.DAT"));
  EXPECT_FALSE(store.ImportRawFile(u"\\PAVRINXS.DAT", 400, true));
  std::filesystem::remove(Host(u"\\PAVRINXS.DAT"));
  testsupport::WriteFileBytes(Host(u"\\PAVRINXS.DAT"), std::vector<uint8_t>(2 * 484, 0xA7));
  EXPECT_FALSE(store.ImportRawFile(u"\\PAVRINXS.DAT", 400, true));
  EXPECT_EQ(store.Count(), 2u);
  ASSERT_TRUE(store.Save(u"\\smsdata.smf", false));
  EXPECT_TRUE(std::filesystem::exists(Host(u"\\PAVRINXS.DAT")));
}

TEST_F(SmsStore, ImportsPredefinedTextsOnce) {
  CSmsStore store;
  EXPECT_FALSE(store.ImportPredefined(u"\\Windows\\predef.sms", 700));  // missing: tried again later
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  {
    CUnicodeTextFile file;
    ASSERT_TRUE(file.Open(u"\\Windows\\predef.sms", TextFileAccess::Write, TextFileCreation::CreateAlways));
    for (const char16_t* line : {u"Call me back", u"On my way, 10 min", u"Cost \u20AC5"}) {
      file.AddField(line);
      file.WriteLineBuffer();
    }
    ASSERT_TRUE(file.Close());
  }
  EXPECT_TRUE(store.ImportPredefined(u"\\Windows\\predef.sms", 700));
  auto listed = Listed(store, 700);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(WString(listed[0]->GetText()), u"Call me back");
  EXPECT_EQ(WString(listed[1]->GetText()), u"On my way, 10 min");
  EXPECT_EQ(WString(listed[2]->GetText()), u"Cost \u20AC5");
  EXPECT_TRUE(store.ImportPredefined(u"\\Windows\\predef.sms", 700));  // only once
  EXPECT_EQ(store.Count(), 3u);
}

TEST_F(SmsStore, TimesCompareInOneTimeBase) {
  struct Case {
    SmsTimeStamp a, b;
    bool newer;
  } cases[] = {
      {{0, 24, 5, 1, 12, 0, 1, 0}, {0, 24, 5, 1, 12, 0, 0, 0}, true},
      {{0, 24, 5, 1, 12, 0, 0, 0}, {0, 24, 5, 1, 12, 0, 0, 0}, false},
      {{0, 25, 1, 1, 0, 0, 0, 0}, {0, 24, 12, 31, 23, 59, 59, 0}, true},
      // 12:00 at UTC+2 is 10:00 UTC, earlier than 11:00 UTC.
      {{0, 24, 5, 1, 12, 0, 0, 2}, {0, 24, 5, 1, 11, 0, 0, 0}, false},
      {{0, 24, 5, 1, 9, 0, 0, -3}, {0, 24, 5, 1, 11, 0, 0, 0}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(CSmsStore::IsNewer(c.a, c.b), c.newer);
  EXPECT_TRUE(CSmsStore::IsValidTime({0, 24, 12, 31, 24, 60, 60, 0}));
  EXPECT_FALSE(CSmsStore::IsValidTime({0, 24, 13, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(CSmsStore::IsValidTime({0, 30001, 1, 1, 0, 0, 0, 0}));
}

// Without a phone no session opens: nothing is read, sent or moved.
TEST_F(SmsStore, WithoutAPhoneNothingMoves) {
  CSmsStore store;
  CSmsMessage* single = store.AddMessage(*Written(u"wartet"), SMS_FOLDER_OUTBOX);
  CSmsMessage* head = store.AddMessage(*Written(Repeat(u"w", 200)), SMS_FOLDER_OUTBOX);
  EXPECT_FALSE(store.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, false));
  EXPECT_FALSE(store.SendFolder(SMS_FOLDER_OUTBOX, SMS_FOLDER_SENT));
  EXPECT_FALSE(store.SendMessage(single, SMS_FOLDER_SENT));
  EXPECT_FALSE(store.SendMessage(head, SMS_FOLDER_SENT));
  EXPECT_FALSE(store.SendMessagePart(single, 1, 1));
  for (const auto& m : store.Messages()) {
    EXPECT_EQ(m->m_nFolder, SMS_FOLDER_OUTBOX);
    EXPECT_EQ(m->m_record.done, 0);
  }
  EXPECT_EQ(store.Count(), 3u);
}

}  // namespace
