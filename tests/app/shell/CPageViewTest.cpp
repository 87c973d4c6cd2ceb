/*
 * Checks the page view, its file clipboard and rename, the stylus list, the file browser, the
 * folder tree and the path helpers, using real files and real windows. The fixture installs the
 * text hooks and bitmaps and shows a host window that serves as parent. Files are named by device
 * path and resolved to host files, so a test can write on one side and check on the other. Dialogs
 * and message boxes are answered by script: the steps are queued on the driver before the call
 * that opens them, because that call does not return until they are answered.
 */
#include "app/shell/CPageView.h"

#include <filesystem>

#include "app/shell/CDocFolderTree.h"
#include "app/shell/CFileBrowseDlg.h"
#include "app/shell/CStylusListCtrl.h"
#include "app/shell/ShellBitmaps.h"
#include "app/shell/ShellPaths.h"
#include "app/shell/UiTextHooks.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Resources.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;
using ui::Step;

namespace {

namespace fs = std::filesystem;

// Creates the missing parent folders first, so a test may name a folder that does not exist yet.
// ASSERT_TRUE leaves only this helper when the path does not resolve; the calling test goes on.
void WriteDevice(const WString& path, const std::string& bytes = "x") {
  auto host = platform::ResolveDevicePath(path);
  ASSERT_TRUE(host);
  fs::create_directories(fs::path(*host).parent_path());
  testsupport::WriteFileBytes(*host, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A ring-tone-like page: rows carry their full path as text.
class FilePage : public CPageView {
 public:
  // Set in the constructor, so the index is already in place when the page's window is created.
  FilePage() { m_nPageIndex = 4; }
};

class PageTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    // Hooks and bitmaps go in before the first window is created.
    InstallUiTextHooks(theTextStore);
    RegisterShellBitmaps();
    ASSERT_TRUE(host.Create(u"host", 0, ui::Rect{}, nullptr, 0));
    host.ShowWindow(ui::SW_SHOW);
  }
  // A fixture member outlives the locals of the test body, so the pages and lists made in a test
  // are gone before their parent.
  ui::Window host;
};

}  // namespace

// Two docked panes divide the page between them, while a drop-down pane keeps its own rectangle
// and stays hidden until ShowPanes.
TEST_F(PageTest, DockedPanesShareThePage) {
  CPageView page;
  ASSERT_TRUE(page.Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 240, 200}, &host, 1));
  ui::Window top, rest, dropDown, unused;
  // The children are created without WS_VISIBLE, so what is visible later comes from the page's
  // calls. The fourth window never gets a slot.
  for (ui::Window* w : {&top, &rest, &dropDown, &unused})
    ASSERT_TRUE(w->Create(u"", ui::WS_CHILD, {0, 0, 50, 20}, &page, 0));
  PaneSlot a;
  a.window = top.GetSafeHwnd();
  a.shown = 1;
  a.fullHeight = 0;
  a.place = {0, 0, 50, 20};
  PaneSlot b;
  b.window = rest.GetSafeHwnd();
  b.shown = 1;
  PaneSlot c;
  c.window = dropDown.GetSafeHwnd();
  c.dropDown = 1;
  c.place = {10, 10, 110, 90};
  ASSERT_TRUE(page.AddPane(a) && page.AddPane(b) && page.AddPane(c));
  page.LayoutPanes();
  // Docked panes reach one pixel past each side of the 240 wide page, from -1 to 241, whatever
  // width their place has. The first keeps its height of 20; the second starts there and fills
  // down to the page's 200.
  EXPECT_EQ(page.ScreenToClient(top.GetWindowRect()), (ui::Rect{-1, 0, 241, 20}));
  EXPECT_EQ(page.ScreenToClient(rest.GetWindowRect()), (ui::Rect{-1, 20, 241, 200}));
  EXPECT_FALSE(dropDown.IsWindowVisible());
  // Both docked panes are marked as shown, yet the result is false: only the drop-down pane counts
  // here.
  EXPECT_FALSE(page.GetVisiblePane());
  page.ShowPanes(ui::SW_SHOW);
  EXPECT_TRUE(page.GetVisiblePane());
  EXPECT_TRUE(dropDown.IsWindowVisible());
  EXPECT_EQ(page.ScreenToClient(dropDown.GetWindowRect()), c.place);
  page.ShowPanes(ui::SW_HIDE);
  EXPECT_FALSE(dropDown.IsWindowVisible());
}

// The layout works out rectangles only, so the page needs no window. Outside find mode the title
// follows the text: with a text width of 60 it spans 4 to 116 and the find button 120 to 140. In
// find mode both have fixed places, and page 3 has no find button.
TEST_F(PageTest, TitleButtons) {
  CPageView page;
  int w = CPageView::TitleTextWidth(u"Phonebook");
  struct Case {
    int page;
    int findMode;
    ui::Rect title, find;
  } cases[] = {
      {0, 0, {4, 0, w + 56, 22}, {w + 60, 0, w + 80, 22}},
      {0, 1, {4, 0, 28, 22}, {137, 0, 157, 22}},
      {3, 0, {4, 0, w + 56, 22}, {}},
  };
  for (const Case& c : cases) {
    // LayoutTitleBar reads both fields, so they are set before the call. The page is reused, so
    // the last case also shows that the find rectangle left by the case before is emptied.
    page.m_nPageIndex = c.page;
    page.m_bFindMode = c.findMode;
    page.LayoutTitleBar(u"Phonebook");
    EXPECT_EQ(page.m_titleButton, c.title);
    EXPECT_EQ(page.m_findButton, c.find);
  }
  // The list title is laid out from the right: 240 less a margin of 4 gives 236, and the left edge
  // follows from the text width plus 28.
  page.LayoutListTitle(u"All", 240);
  EXPECT_EQ(page.m_listTitleButton.right, 236);
  EXPECT_EQ(page.m_listTitleButton.left, 236 - CPageView::TitleTextWidth(u"All") - 28);
}

// PasteFiles takes the clipboard's paths into m_folder, and the pending flags tell a copy from a
// cut. The steps share one page and one set of files, so their order matters.
TEST_F(PageTest, FileClipboard) {
  FilePage page;
  ASSERT_TRUE(page.Create(u"", ui::WS_CHILD, {0, 0, 240, 200}, &host, 1));
  page.m_folder = u"\\My Documents\\Tones";
  WriteDevice(u"\\My Documents\\Tones\\a.mid", "aaa");
  WriteDevice(u"\\My Documents\\Other\\b.mid", "bbb");
  WriteDevice(u"\\My Documents\\Tones\\b.mid", "old");

  // Copy into its own folder: "[Copy]a.mid", then "[Copy1]a.mid".
  page.m_clipboard = {u"\\My Documents\\Tones\\a.mid"};
  for (const char16_t* want : {u"\\My Documents\\Tones\\[Copy]a.mid", u"\\My Documents\\Tones\\[Copy1]a.mid"}) {
    // A finished paste clears the flag, so each round sets it again. The second round finds the
    // first copy on disk and has to move on to the next free name.
    page.m_bCopyPending = 1;
    bool changed = false;
    std::vector<WString> added;
    page.PasteFiles(&changed, &added);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], want);
    EXPECT_TRUE(platform::DeviceFileExists(want));
    EXPECT_EQ(page.m_bCopyPending, 0);
  }

  // A cut into the same folder deletes nothing.
  page.m_bCutPending = 1;
  page.m_clipboard = {u"\\My Documents\\Tones\\a.mid"};
  bool changed = false;
  std::vector<WString> added;
  page.PasteFiles(&changed, &added);
  EXPECT_TRUE(platform::DeviceFileExists(u"\\My Documents\\Tones\\a.mid"));
  EXPECT_TRUE(page.IsCutPending(u"\\my documents\\tones\\A.MID") == false);

  // No to the overwrite question keeps the file, the source and the cut.
  page.m_bCutPending = 1;
  page.m_clipboard = {u"\\My Documents\\Other\\b.mid"};
  driver.Expect(Step::ForMessage(65171).Answer(ui::IDNO));
  page.PasteFiles(&changed, &added);
  // The path is spelled in another case than on the clipboard, so a true result also shows that
  // the comparison ignores case.
  EXPECT_TRUE(page.IsCutPending(u"\\my documents\\other\\B.mid"));
  EXPECT_EQ(testsupport::ReadFileBytes(*platform::ResolveDevicePath(u"\\My Documents\\Tones\\b.mid")).size(), 3u);
  EXPECT_TRUE(platform::DeviceFileExists(u"\\My Documents\\Other\\b.mid"));

  // A source whose copy fails is never deleted.
  page.m_clipboard = {u"\\My Documents\\Other\\gone.mid"};
  // Only the target exists; the source was never written. The overwrite question therefore comes
  // first, and the copy fails after the Yes, which brings up the second message. The cut flag is
  // still set from the refused paste above.
  WriteDevice(u"\\My Documents\\Tones\\gone.mid");
  driver.Expect(Step::ForMessage(65171).Answer(ui::IDYES));
  driver.Expect(Step::ForMessage(65172).Answer(ui::IDOK));
  page.PasteFiles(&changed, &added);
  EXPECT_TRUE(page.m_bCutPending);
}

// Both spellings name the same device file, so the new name counts as taken and the replace
// question appears. Deleting the "old target" after the Yes would delete the source itself.
TEST_F(PageTest, RenameThatOnlyChangesCaseKeepsTheFile) {
  FilePage page;
  ASSERT_TRUE(page.Create(u"", ui::WS_CHILD, {0, 0, 240, 200}, &host, 1));
  WriteDevice(u"\\My Documents\\Ren\\tone.mid", "keep");
  ui::ListControl list;
  ASSERT_TRUE(list.Create(ui::WS_CHILD | ui::LVS_REPORT, {0, 0, 100, 100}, &page, 2));
  list.InsertColumn(0, u"", ui::LVCFMT_LEFT, 90);
  static const char16_t* path = u"\\My Documents\\Ren\\tone.mid";
  int row = list.InsertItem(0, u"tone");
  // The row holds a bare pointer to the path, so the string must live as long as the row; a
  // literal does.
  list.SetItemData(row, reinterpret_cast<uintptr_t>(path));
  list.SetItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\My Documents\\Ren\\TONE.mid"));
  driver.Expect(Step::ForMessage(ui::IDS_UI_REPLACE).Answer(ui::IDYES));
  WString old;
  bool done = false;
  page.RenameFile(list, &old, &done);
  EXPECT_TRUE(done);
  auto entries = platform::ListDeviceFolder(u"\\My Documents\\Ren");
  ASSERT_TRUE(entries);
  // No entry would mean the file was lost, two that the old name stayed behind.
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, u"TONE.mid");
}

// The drag goes down to row 6 and back to 4, so rows 5 and 6 must lose their selection again while
// 2 to 4 keep it.
TEST_F(PageTest, StylusDragSelectsARange) {
  CStylusListCtrl list;
  ASSERT_TRUE(list.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::LVS_REPORT, {0, 0, 200, 300}, &host, 3));
  list.InsertColumn(0, u"", ui::LVCFMT_LEFT, 180);
  for (int i = 0; i < 10; ++i) list.InsertItem(i, u"row");
  // Stands in for the stylus touching row 2: anchor and last row are equal and that row is
  // selected.
  list.m_nAnchor = list.m_nLastRow = 2;
  list.m_nDistance = 0;
  list.SetItemState(2, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  for (int r : {3, 4, 5, 6, 5, 4}) list.ExtendSelectionTo(r);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(list.GetItemState(i, ui::LVIS_SELECTED) != 0, i >= 2 && i <= 4) << i;
}

// The pattern in the type list decides which files are shown, and they appear without their
// extension. The subfolder Old is listed under either pattern.
TEST_F(PageTest, FileBrowser) {
  WriteDevice(u"\\My Documents\\Pictures\\sun.bmp");
  WriteDevice(u"\\My Documents\\Pictures\\photo.Logo");
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Pictures\\Old"));
  struct Case {
    const char16_t* types;
    std::vector<WString> rows;
  } cases[] = {{u"Bitmap (*.bmp)|", {u"Old", u"sun"}}, {u"Folders (*.Logo)|", {u"Old", u"photo"}}};
  for (const Case& c : cases) {
    CFileBrowseDlg dialog;
    dialog.m_typeList = c.types;
    dialog.m_folder = u"\\My Documents\\Pictures";
    // The lambda runs while DoModal is active, so it can read the live controls. It has to press
    // Cancel itself, or DoModal would not return.
    driver.Expect(Step::ForDialog(CFileBrowseDlg::kDialogId).Snapshot("file_browser").Then([&](ui::Dialog& d) {
      auto* combo = d.GetDlgItemAs<ui::ComboBox>(CFileBrowseDlg::kFolderCombo);
      ASSERT_EQ(combo->GetCount(), 3);
      EXPECT_EQ(combo->GetLBText(0), u"Device");
      EXPECT_EQ(combo->GetLBText(1), u"  My Documents");
      EXPECT_EQ(combo->GetLBText(2), u"   Pictures");
      std::vector<WString> rows;
      for (int i = 0; i < dialog.m_list.GetItemCount(); ++i) rows.push_back(dialog.m_list.GetItemText(i, 0));
      // Sorted before comparing, so the check does not depend on the order of the rows.
      std::sort(rows.begin(), rows.end());
      EXPECT_EQ(rows, c.rows);
      d.PressButton(ui::IDCANCEL);
    }));
    dialog.DoModal();
  }
}

TEST_F(PageTest, NewFoldersAndRenameFailures) {
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Nf"));
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Nf\\Taken"));
  CFileBrowseDlg dialog;
  dialog.m_typeList = u"(*.Logo)|";
  dialog.m_folder = u"\\My Documents\\Nf";
  driver.Expect(Step::ForDialog(CFileBrowseDlg::kDialogId).Then([&](ui::Dialog& d) {
    d.SendMessage(ui::WM_COMMAND, cmd::kNewFolder, 0);
    // Ends the label edit on the new row, which leaves the folder with its default name. The
    // second round finds that name in use and gets "New Folder(2)".
    dialog.m_list.EndLabelEdit(true);
    d.SendMessage(ui::WM_COMMAND, cmd::kNewFolder, 0);
    dialog.m_list.EndLabelEdit(true);
    EXPECT_TRUE(platform::DeviceFolderExists(u"\\My Documents\\Nf\\New Folder"));
    EXPECT_TRUE(platform::DeviceFolderExists(u"\\My Documents\\Nf\\New Folder(2)"));
    int row = -1;
    for (int i = 0; i < dialog.m_list.GetItemCount(); ++i)
      if (dialog.m_list.GetItemText(i, 0) == u"New Folder") row = i;
    ASSERT_GE(row, 0);
    EXPECT_FALSE(dialog.m_list.OnEndLabelEdit(row, u"Taken"));
    EXPECT_EQ(dialog.m_list.GetItemText(row, 0), u"New Folder");
    // The result is false for a successful rename too, so it says nothing about success. The row's
    // text and the folder on disk do.
    EXPECT_FALSE(dialog.m_list.OnEndLabelEdit(row, u"Mine"));
    EXPECT_EQ(dialog.m_list.GetItemText(row, 0), u"Mine");
    EXPECT_TRUE(platform::DeviceFolderExists(u"\\My Documents\\Nf\\Mine"));
    d.PressButton(ui::IDCANCEL);
  }));
  // Answers the message raised by renaming to "Taken", which already exists.
  driver.Expect(Step::ForMessage(65268).Answer(ui::IDOK));
  dialog.DoModal();
}

// Zebra is created before Apple, so a sorted result cannot come from the order of creation.
TEST_F(PageTest, FolderTreeWithStorageCards) {
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Zebra"));
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Apple"));
  auto cards = testsupport::MakeTempDir("cards");
  std::vector<std::string> folders;
  for (int i = 1; i <= 7; ++i) {
    std::string name = i == 1 ? "Storage Card" : "Card" + std::to_string(i);
    fs::create_directories(cards / name);
    folders.push_back((cards / name).string());
  }
  fs::create_directories(cards / "Storage Card" / "My Documents" / "Photos");
  platform::SetStorageCardFolders(folders);
  CDocFolderTree tree;
  ASSERT_TRUE(tree.Create(ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 200, 250}, &host, 5));
  tree.Fill(u"\\Storage Card\\My Documents\\Photos");
  std::vector<WString> items;
  ui::TreeItem root = tree.GetRootItem();
  EXPECT_EQ(tree.GetItemText(root), u"My Documents");
  for (ui::TreeItem c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c)) items.push_back(tree.GetItemText(c));
  std::vector<WString> plain, cardItems;
  // Rows from a storage card start with an asterisk, which separates them from the plain
  // subfolders.
  for (const WString& i : items) (i[0] == u'*' ? cardItems : plain).push_back(i);
  size_t subfolders = 0;
  auto listed = platform::ListDeviceFolder(u"\\My Documents");
  ASSERT_TRUE(listed);
  // Counted from the disk instead of fixed at two, so other folders already in My Documents do not
  // upset the check.
  for (const auto& e : *listed) subfolders += e.folder;
  EXPECT_EQ(plain.size(), subfolders);
  EXPECT_TRUE(std::is_sorted(plain.begin(), plain.end()));
  // Storage Card supplies two of the seven rows, its My Documents and the Photos folder below it,
  // which leaves five for Card2 to Card6.
  ASSERT_EQ(cardItems.size(), 6u + 1u);  // a seventh card is not listed
  EXPECT_EQ(cardItems[0], u"*My Documents[Storage Card]");
  EXPECT_EQ(cardItems[1], u"*Photos[Storage Card]");
  EXPECT_EQ(items.size(), plain.size() + cardItems.size());
  EXPECT_EQ(tree.SelectedPath(), u"\\Storage Card\\My Documents\\Photos");
  // The card's folders are device paths like any other.
  EXPECT_TRUE(platform::DeviceFolderExists(u"\\storage card\\my documents\\photos"));
  EXPECT_FALSE(platform::ResolveDevicePath(u"\\Storage Card\\..\\..\\etc").has_value() &&
               platform::DeviceFileExists(u"\\Storage Card\\..\\..\\etc\\passwd"));
  driver.SavePng(tree, ui::TestDriver::ArtifactPath("folder_tree"));
  platform::SetStorageCardFolders(std::vector<std::string>{});
  // With no cards, a second Fill must replace the old rows: the count falls back to the plain
  // subfolders.
  tree.Fill(u"");
  int count = 0;
  for (ui::TreeItem c = tree.GetChildItem(tree.GetRootItem()); c; c = tree.GetNextSiblingItem(c)) ++count;
  EXPECT_EQ(static_cast<size_t>(count), subfolders);
  // The card list is shared by the whole program, so it is unset again for the tests that follow.
  platform::SetStorageCardFolders(std::nullopt);
}

// Only the last dot of the file name counts: "a.b.mid" gives "mid". A dot in a folder name, as in
// "Data.d", is ignored, and a name that merely starts with a dot has no extension.
TEST(ShellPaths, ExtensionsComeFromTheFileName) {
  struct Case {
    const char16_t* path;
    const char16_t* stripped;
    const char16_t* extension;
  } cases[] = {
      {u"\\My Documents\\Home.klf", u"\\My Documents\\Home", u"klf"},
      {u"\\Data.d\\Phone", u"\\Data.d\\Phone", u""},
      {u"\\x\\tone.backup", u"\\x\\tone", u"backup"},
      {u"\\x\\.hidden", u"\\x\\.hidden", u""},
      {u"a.b.mid", u"a.b", u"mid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripExtension(c.path), c.stripped);
    EXPECT_EQ(ExtensionOf(c.path), c.extension);
  }
  EXPECT_EQ(FileNameOf(u"\\My Documents\\Home.klf"), u"Home.klf");
  EXPECT_EQ(FolderOf(u"\\My Documents\\Home.klf"), u"\\My Documents");
}
