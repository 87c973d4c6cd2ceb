// The folder table: free numbers, names, the trees each mode offers, the
// folder file and the registry folders of older message files.
#include "app/sms/CSmsFolderTable.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/sms/CSmsStore.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CUnicodeTextFile.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;

namespace {

constexpr char16_t kFile[] = u"\\smsinfo.smf";

class FolderTable : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    std::filesystem::remove_all(*platform::ResolveDevicePath(kFile));
    (void)platform::Registry::Instance().DeleteKey(CSmsFolderTable::kRegistryKey);  // may be missing already
    table.AddFixedFolders();
  }
  std::vector<int> Numbers() const {
    std::vector<int> out;
    for (const auto& e : table.Entries()) out.push_back(e.number);
    return out;
  }
  void WriteLines(const std::vector<std::pair<WString, WString>>& lines) {
    CUnicodeTextFile file;
    ASSERT_TRUE(file.Open(kFile, TextFileAccess::Write, TextFileCreation::CreateAlways));
    for (const auto& [a, b] : lines) {
      file.AddField(a);
      if (!b.empty()) file.AddField(b);
      file.WriteLineBuffer();
    }
    ASSERT_TRUE(file.Close());
  }
  CSmsFolderTable table;
};

TEST_F(FolderTable, NextFreeNumberFillsGapsAndSkipsNumbersMessagesCarry) {
  EXPECT_EQ(table.NextFreeNumber(), 710);
  table.AddFolder(710, u"A");
  table.AddFolder(730, u"C");
  EXPECT_EQ(table.CreateFolder(u"B"), 720);
  EXPECT_EQ(table.CreateFolder(u"D"), 740);
  // 750 still carries messages of a folder deleted before.
  table.SetNumberInUse([](int n) { return n == 750; });
  EXPECT_EQ(table.CreateFolder(u"E"), 760);
  EXPECT_TRUE(table.IsFixed(700));
  EXPECT_FALSE(table.IsFixed(710));
}

TEST_F(FolderTable, NamesAreFoundWithCase) {
  table.AddFolder(710, u"Work");
  int number = 0;
  EXPECT_TRUE(table.FindByName(u"Work", &number));
  EXPECT_EQ(number, 710);
  EXPECT_FALSE(table.FindByName(u"work"));
  EXPECT_TRUE(table.FindByName(u"Inbox", &number));
  EXPECT_EQ(number, 400);
  WString name = u"unchanged";
  table.GetName(999, name);
  EXPECT_EQ(name, u"unchanged");
  table.GetName(600, name);
  EXPECT_EQ(name, u"Deleted");
}

TEST_F(FolderTable, TreesOfferTheFoldersOfEachMode) {
  table.AddFolder(710, u"Work");
  uitest::Probe parent;
  ASSERT_TRUE(parent.Create(u"Parent", ui::WS_POPUP, {0, 26, 240, 200}, nullptr, 0));
  ui::TreeControl tree;
  ASSERT_TRUE(tree.Create(ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 100, 200}, &parent, 1));
  struct Case {
    bool all;
    std::vector<std::pair<int, WString>> children;  // folder, text
  } cases[] = {
      {true, {{300, u"Outbox"}, {400, u"Inbox"}, {500, u"Sent"}, {550, u"Sent(Phone)"}, {600, u"Deleted"},
              {700, u"Messages"}, {710, u"Work"}}},
      {false, {{700, u"Messages"}, {710, u"Work"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.all);
    ui::TreeItem root = table.FillTree(tree, c.all);
    ASSERT_TRUE(root);
    EXPECT_EQ(tree.GetItemText(root), u"SMS");
    EXPECT_EQ(tree.GetItemData(root), 0u);
    EXPECT_TRUE(tree.IsExpanded(root));
    std::vector<std::pair<int, WString>> seen;
    for (ui::TreeItem i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i))
      seen.emplace_back(static_cast<int>(tree.GetItemData(i)), tree.GetItemText(i));
    EXPECT_EQ(seen, c.children);
  }
}

TEST_F(FolderTable, FolderFileRoundTripKeepsAwkwardNames) {
  ASSERT_TRUE(table.Load(kFile, false));  // missing: none
  EXPECT_EQ(Numbers().size(), 7u);
  const WString names[] = {u"Comma, here", u"Two\nlines", u"Back\\slash", u" Blank "};
  for (const WString& n : names) ASSERT_GT(table.CreateFolder(n), 700);
  EXPECT_TRUE(table.Rename(720, u"Renamed,"));
  CSmsFolderTable again;
  again.AddFixedFolders();
  ASSERT_TRUE(again.Load(kFile, false));
  ASSERT_EQ(again.Entries().size(), 11u);
  EXPECT_EQ(again.Entries()[7].name, names[0]);
  EXPECT_EQ(again.Entries()[8].name, u"Renamed,");
  EXPECT_EQ(again.Entries()[9].name, names[2]);
  EXPECT_EQ(again.Entries()[10].name, names[3]);
  // A second load replaces the user folders instead of adding them again.
  ASSERT_TRUE(again.Load(kFile, false));
  EXPECT_EQ(again.Entries().size(), 11u);
  EXPECT_TRUE(again.Delete(730));
  CSmsFolderTable third;
  third.AddFixedFolders();
  third.Load(kFile, false);
  EXPECT_EQ(third.Entries().size(), 10u);
  EXPECT_FALSE(third.Contains(730));
}

TEST_F(FolderTable, LoadSkipsFixedAndTakenNumbersAndStopsAtALineWithoutNumber) {
  WriteLines({{u"Work", u"710"}, {u"Fake Inbox", u"400"}, {u"Again", u"710"}, {u"Letters", u"7x0"},
              {u"Home", u"720"}, {u"No number", u""}, {u"After", u"730"}});
  ASSERT_TRUE(table.Load(kFile, false));
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 300, 400, 500, 550, 600, 700, 710, 720}));
  WString name;
  table.GetName(400, name);
  EXPECT_EQ(name, u"Inbox");
}

TEST_F(FolderTable, OlderFilesTakeTheRegistryFolders) {
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(CSmsFolderTable::kRegistryKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(reg.SetString(*key, u"730", u"Old B"), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetString(*key, u"710", u"Old A"), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetString(*key, u"500", u"Not mine"), platform::RegResult::Ok);
  ASSERT_TRUE(table.Load(kFile, true));
  EXPECT_EQ(Numbers(), (std::vector<int>{0, 300, 400, 500, 550, 600, 700, 730, 710}));
  EXPECT_EQ(table.NextFreeNumber(), 720);
}

TEST_F(FolderTable, AFailedWriteIsReportedAndChangesNothing) {
  ASSERT_TRUE(table.Load(kFile, false));
  ASSERT_GT(table.CreateFolder(u"Kept"), 0);
  // The folder file's name is taken by a folder: nothing can replace it.
  std::filesystem::remove(*platform::ResolveDevicePath(kFile));
  std::filesystem::create_directory(*platform::ResolveDevicePath(kFile));
  EXPECT_FALSE(table.Save({}));
  EXPECT_EQ(table.CreateFolder(u"Lost"), -1);
  EXPECT_FALSE(table.FindByName(u"Lost"));
  EXPECT_FALSE(table.Rename(710, u"New"));
  WString name;
  table.GetName(710, name);
  EXPECT_EQ(name, u"Kept");
  EXPECT_FALSE(table.Delete(710));
  EXPECT_TRUE(table.Contains(710));
}

// Two message files in one folder each keep their own user folders; a file
// of an earlier release takes the folder's shared "smsinfo.smf" once and
// then keeps its own, leaving the shared one to "smsdata.smf".
TEST_F(FolderTable, EachMessageFileKeepsItsOwnFolders) {
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Mail"));
  auto userFolders = [](const CSmsFolderTable& t) {
    std::vector<WString> names;
    for (const auto& e : t.Entries())
      if (!t.IsFixed(e.number)) names.push_back(e.name);
    return names;
  };
  auto saveWith = [&](const char16_t* file, const char16_t* folder) {
    CSmsFolderTable folders;
    folders.AddFixedFolders();
    CSmsStore store;
    store.SetFolderFile(&folders);
    ASSERT_TRUE(store.Load(file));
    int number = folders.CreateFolder(folder);
    CSmsMessage m;
    m.SetText(folder);
    store.AddMessage(m, number);
    ASSERT_TRUE(store.Save(file, false));
  };
  auto loadedFolders = [&](const char16_t* file) {
    CSmsFolderTable folders;
    folders.AddFixedFolders();
    CSmsStore store;
    store.SetFolderFile(&folders);
    EXPECT_TRUE(store.Load(file));
    return userFolders(folders);
  };
  saveWith(u"\\Mail\\smsdata.smf", u"Home");
  saveWith(u"\\Mail\\work.smf", u"Office");
  EXPECT_EQ(loadedFolders(u"\\Mail\\smsdata.smf"), std::vector<WString>{u"Home"});
  EXPECT_EQ(loadedFolders(u"\\Mail\\work.smf"), std::vector<WString>{u"Office"});

  // An older "old.smf" whose folders are in the shared file.
  {
    CSmsStore store;
    CSmsMessage m;
    m.SetText(u"old");
    store.AddMessage(m, 710);
    ASSERT_TRUE(store.Save(u"\\Mail\\old.smf", true));
  }
  EXPECT_EQ(loadedFolders(u"\\Mail\\old.smf"), std::vector<WString>{u"Home"});
  {
    CSmsFolderTable folders;
    folders.AddFixedFolders();
    CSmsStore store;
    store.SetFolderFile(&folders);
    ASSERT_TRUE(store.Load(u"\\Mail\\old.smf"));
    folders.Rename(710, u"Archive");
  }
  EXPECT_EQ(loadedFolders(u"\\Mail\\old.smf"), std::vector<WString>{u"Archive"});
  EXPECT_EQ(loadedFolders(u"\\Mail\\smsdata.smf"), std::vector<WString>{u"Home"});
}

}  // namespace
