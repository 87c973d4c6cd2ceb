// The Folders and New Folder dialogs driven as a user does: each mode's
// buttons, the refusals, deleting a folder that holds a long message, and
// copying and moving a long message.
#include "app/sms/CFolderDlg.h"

#include <gtest/gtest.h>

#include "app/sms/CNewFolderDlg.h"
#include "app/sms/SmsStrings.h"
#include "tests/app/sms/SmsPageFixture.h"

using platform::WString;
using smstest::InFolder;
using smstest::Received;
using smstest::Stamp;
using ui::Step;

namespace {

// Steps are queued on the driver before the command that opens a dialog, and the driver hands them
// out by dialog or message id. Steps for different ids may therefore be queued in a different
// sequence from the one they run in, while steps for the same id are used up in the order they
// were queued.
class FolderDialogs : public smstest::SmsPage {
 protected:
  static CFolderDlg& Dlg(ui::Dialog& d) { return dynamic_cast<CFolderDlg&>(d); }
  // Picks a folder by the number kept as item data on the tree items. 0 stands for the root, and
  // other numbers are looked for among the root's direct children. An unknown number fails the
  // test and leaves the selection as it was.
  static void SelectFolder(CFolderDlg& d, int folder) {
    CFolderTree& tree = d.Tree();
    ui::TreeItem root = tree.GetRootItem();
    if (folder == 0) {
      tree.SelectItem(root);
      return;
    }
    for (ui::TreeItem i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i))
      if (static_cast<int>(tree.GetItemData(i)) == folder) {
        tree.SelectItem(i);
        return;
      }
    ADD_FAILURE() << "no folder " << folder;
  }
  // A control that does not exist counts as not shown, so a false result covers both a hidden and
  // an absent button.
  static bool Shown(ui::Dialog& d, uint32_t id) {
    ui::Window* w = d.GetDlgItem(id);
    return w && w->IsWindowVisible();
  }
  // Queues one answer to the New Folder dialog: type the name, press OK. The lambda copies the
  // text, because it runs after this method has returned and the argument may have been a
  // temporary.
  void Name(const WString& text, const std::string& snapshot = {}) {
    Step step = Step::ForDialog(CNewFolderDlg::kDialogId);
    if (!snapshot.empty()) step.Snapshot(snapshot);
    driver.Expect(step.Then([this, text](ui::Dialog& d) {
      driver.SetText(*d.GetDlgItem(CNewFolderDlg::kNameEdit), text);
      d.PressButton(ui::IDOK);
    }));
  }
  // 350 characters need three parts, since a part of a joined message holds 153: 153 + 153 + 44.
  WString LongText() const { return WString(350, u'L'); }
};

TEST_F(FolderDialogs, ManageModeRefusesWhatItMustAndCreatesFolders) {
  Start();
  // These messages appear while the folder dialog is open, although its own step is queued further
  // down. kTextFixedFolder is queued twice, once for Delete and once for Rename on folder 700.
  driver.Expect(Step::ForMessage(kTextSelectDestination).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextFixedFolder).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextFixedFolder).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextEnterFolderName).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextFolderExists).Answer(ui::IDOK));
  // Four names serve two presses of New. The empty name and "Inbox" are refused and asked for
  // again, so the first press uses up three steps and ends with "Work"; the second press gets
  // "work".
  Name(u"", "sms_new_folder");
  Name(u"Inbox");
  Name(u"Work");
  Name(u"work");
  std::vector<int> offered;
  // Starts as true so that the check after the command fails if the dialog step never ran.
  bool copyShown = true;
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Snapshot("sms_folders_manage").Then([&](ui::Dialog& d) {
    CFolderDlg& dlg = Dlg(d);
    copyShown = Shown(d, CFolderDlg::kCopy) || Shown(d, CFolderDlg::kMove);
    for (uint32_t id : {CFolderDlg::kNew, CFolderDlg::kRename, CFolderDlg::kDelete, ui::IDOK})
      EXPECT_TRUE(Shown(d, id)) << id;
    SelectFolder(dlg, 0);
    d.PressButton(CFolderDlg::kDelete);   // the root: 65060
    SelectFolder(dlg, 700);
    d.PressButton(CFolderDlg::kDelete);   // fixed: 65059
    d.PressButton(CFolderDlg::kRename);   // fixed: 65059
    d.PressButton(CFolderDlg::kNew);      // "", "Inbox", then "Work"
    d.PressButton(CFolderDlg::kNew);      // names differing in case are allowed
    // The numbers are collected before OK, while the tree still exists. Of the fixed folders just
    // 700 is listed in this mode, followed by the two new ones.
    ui::TreeItem root = dlg.Tree().GetRootItem();
    for (ui::TreeItem i = dlg.Tree().GetChildItem(root); i; i = dlg.Tree().GetNextSiblingItem(i))
      offered.push_back(static_cast<int>(dlg.Tree().GetItemData(i)));
    d.PressButton(ui::IDOK);
  }));
  Command(smscmd::kManageFolders);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_FALSE(copyShown);
  EXPECT_EQ(offered, (std::vector<int>{700, 710, 720}));
  // "Work" was created first and took 710, and "work" got the next number, ten higher.
  int number = 0;
  EXPECT_TRUE(page->Folders().FindByName(u"Work", &number));
  EXPECT_EQ(number, 710);
  // The folder file holds them at once.
  CSmsFolderTable reread;
  // A second table repeats the start-up order, fixed folders first and then the file, so the
  // result comes from disk and not from the page's table.
  reread.AddFixedFolders();
  reread.Load(u"\\smsinfo.smf", false);
  EXPECT_TRUE(reread.FindByName(u"work"));
}

TEST_F(FolderDialogs, DeletingAFolderMovesEveryPartToDeletedAndShowsTheInbox) {
  Start();
  int work = page->Folders().CreateFolder(u"Work");
  ASSERT_EQ(work, 710);
  Received(page->Store(), work, u"+491", LongText(), Stamp(2025, 1, 1, 9, 0));
  Received(page->Store(), work, u"+492", u"short", Stamp(2025, 1, 2, 9, 0));
  // Three parts of the long message and one short message make 4. The store counts parts, not
  // conversations or texts.
  ASSERT_EQ(InFolder(page->Store(), work), 4u);
  Show(work);
  // Both answers belong to the same question, so their order matters: the first press of Delete
  // gets No, the second gets Yes.
  driver.Expect(Step::ForMessage(kTextDeleteFolderQuestion).Answer(ui::IDNO));
  driver.Expect(Step::ForMessage(kTextDeleteFolderQuestion).Answer(ui::IDYES));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([&](ui::Dialog& d) {
    SelectFolder(Dlg(d), work);
    d.PressButton(CFolderDlg::kDelete);
    // Checked between the two presses to show that No keeps the folder. The second press relies on
    // the folder still being selected.
    EXPECT_TRUE(page->Folders().Contains(work));
    d.PressButton(CFolderDlg::kDelete);
    d.PressButton(ui::IDOK);
  }));
  Command(smscmd::kManageFolders);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_FALSE(page->Folders().Contains(work));
  EXPECT_EQ(InFolder(page->Store(), work), 0u);
  // All four entries now carry folder 600, so the long message was not torn apart. The page was
  // showing the deleted folder and has to fall back to 400.
  EXPECT_EQ(InFolder(page->Store(), 600), 4u);
  EXPECT_EQ(page->CurrentFolder(), 400);
  // A fresh store loaded from the data file shows that the move was written to disk and does not
  // just exist in the page's store.
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(page->DataPath().c_str()));
  EXPECT_EQ(InFolder(saved, 600), 4u);
  // Its number is free again only now that no message carries it.
  EXPECT_EQ(page->Folders().NextFreeNumber(), 710);
}

TEST_F(FolderDialogs, CopyAndMoveALongMessage) {
  Start();
  int work = page->Folders().CreateFolder(u"Work");
  int archive = page->Folders().CreateFolder(u"Archive");
  Received(page->Store(), 400, u"+491", LongText(), Stamp(2025, 1, 1, 9, 0));
  ASSERT_EQ(InFolder(page->Store(), 400), 3u);
  Show(400);
  Select(0);
  // Copying with the root selected brings this message and leaves the dialog open for another
  // choice. The copy to a real folder ends the dialog by itself, as the step presses no closing
  // button.
  driver.Expect(Step::ForMessage(kTextSelectDestination).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Snapshot("sms_folders_copymove").Then([&](ui::Dialog& d) {
    EXPECT_TRUE(Shown(d, CFolderDlg::kCopy));
    EXPECT_TRUE(Shown(d, CFolderDlg::kMove));
    SelectFolder(Dlg(d), 0);
    d.PressButton(CFolderDlg::kCopy);  // 65060, stays
    SelectFolder(Dlg(d), work);
    d.PressButton(CFolderDlg::kCopy);
  }));
  Command(smscmd::kCopyMove);
  EXPECT_EQ(InFolder(page->Store(), 400), 3u);
  EXPECT_EQ(InFolder(page->Store(), work), 3u);
  // The first entry found in the target folder returns the full 350 characters, so the copied
  // parts still belong together and are not three separate texts.
  page->Store().BeginFolder(work);
  CSmsMessage* copy = page->Store().NextInFolder();
  ASSERT_TRUE(copy);
  EXPECT_EQ(WString(copy->GetText()), LongText());

  // Copying left the original in place, so row 0 of folder 400 is again the long message, this
  // time to be moved.
  Select(0);
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([&](ui::Dialog& d) {
    SelectFolder(Dlg(d), archive);
    d.PressButton(CFolderDlg::kMove);
  }));
  Command(smscmd::kCopyMove);
  EXPECT_EQ(InFolder(page->Store(), 400), 0u);
  EXPECT_EQ(InFolder(page->Store(), archive), 3u);
  // The command has already saved the store, so nothing waits for a later write.
  EXPECT_FALSE(page->Store().IsDirty());
}

// The dialog is built directly instead of through a page command, with its mode flags set before
// DoModal. The chosen folder is read from the object after the dialog has ended.
TEST_F(FolderDialogs, FolderChoiceForImportAndExport) {
  Start();
  // With import 1 the OK button reads "Import" and there is no export-all button; with import 0 it
  // reads "Export" and the button is there.
  struct Case {
    int import;
    const char16_t* ok;
    bool exportAll;
  } cases[] = {{1, u"Import", false}, {0, u"Export", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.import);
    CFolderDlg dlg(page->Folders(), page);
    dlg.m_bFolderChoice = 1;
    dlg.m_bImportExport = 1;
    dlg.m_bImport = c.import;
    std::vector<int> offered;
    driver.Expect(Step::ForDialog(CFolderDlg::kDialogId)
                      .Snapshot(c.import ? "sms_folders_import" : "sms_folders_export")
                      .Then([&](ui::Dialog& d) {
                        EXPECT_EQ(d.GetDlgItemText(ui::IDOK), c.ok);
                        EXPECT_TRUE(Shown(d, ui::IDCANCEL));
                        EXPECT_EQ(Shown(d, CFolderDlg::kExportAll), c.exportAll);
                        for (uint32_t id : {CFolderDlg::kNew, CFolderDlg::kRename, CFolderDlg::kDelete,
                                            CFolderDlg::kCopy, CFolderDlg::kMove})
                          EXPECT_FALSE(Shown(d, id)) << id;
                        // OK takes over the place of the hidden Copy button, so the Copy control
                        // must still exist in this mode for its rectangle to be compared.
                        EXPECT_EQ(d.GetDlgItem(ui::IDOK)->GetWindowRect(), d.GetDlgItem(CFolderDlg::kCopy)->GetWindowRect());
                        ui::TreeItem root = Dlg(d).Tree().GetRootItem();
                        for (ui::TreeItem i = Dlg(d).Tree().GetChildItem(root); i; i = Dlg(d).Tree().GetNextSiblingItem(i))
                          offered.push_back(static_cast<int>(Dlg(d).Tree().GetItemData(i)));
                        SelectFolder(Dlg(d), 500);
                        d.PressButton(ui::IDOK);
                      }));
    EXPECT_EQ(dlg.DoModal(), static_cast<intptr_t>(ui::IDOK));
    EXPECT_EQ(dlg.m_nChosenFolder, 500);
    // Choosing a source or target offers the six fixed folders, whereas managing folders lists
    // just 700 of them.
    EXPECT_EQ(offered, (std::vector<int>{300, 400, 500, 550, 600, 700}));
  }
}

}  // namespace
