// Import and export on the message page: the file and folder choosers, the
// encoding dialog with python's codecs as the peer for the bytes written
// and read, cancelling, the storage card, the exchange file of another
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/sms/CFolderDlg.h"
#include "app/sms/CSenderDlg.h"
#include "app/sms/CSmsEncodingDlg.h"
#include "app/sms/TransferStrings.h"
#include "platform/core/CodePage.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/support/TestSupport.h"

using platform::WString;
using smstest::Stamp;
using ui::Step;

namespace {

namespace fs = std::filesystem;
// SetUp puts the storage card into a temporary directory of the test, so this file lands there and
// not under the device root that the tests share.
constexpr char16_t kCardFile[] = u"\\Storage Card\\Messages.csv";
constexpr char16_t kDocFile[] = u"\\My Documents\\Messages.csv";

// Dereferences the result unchecked, so pass a path that resolves: My Documents, or the storage
// card after SetUp has registered it.
fs::path Host(const WString& device) { return *platform::ResolveDevicePath(device); }

// python3's codec decodes the file to exactly the expected text.
bool PythonDecodes(const fs::path& file, const char* codec, const WString& expected) {
  // The expected text travels in a UTF-8 file and not on the command line, so quotes, line ends
  // and non-ASCII letters need no shell quoting. Binary mode on both sides keeps CR LF as written.
  fs::path want = testsupport::MakeTempDir("want") / "expected.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before python opens it.
  std::ofstream(want, std::ios::binary) << platform::Utf16ToUtf8(expected);
  std::string out;
  // sys.exit(a != b) gives 0 for equal texts and 1 for different ones; a decoding error ends
  // python with a non-zero code too. With 2>&1 the repr of the text or the traceback reaches out
  // and so the failure message.
  int rc = testsupport::RunCommand("/usr/bin/python3 -c \"import sys; a=open(sys.argv[1],'rb').read().decode(sys.argv[2]);"
                                   " b=open(sys.argv[3],'rb').read().decode('utf-8'); print(repr(a)); sys.exit(a != b)\" '" +
                                       file.string() + "' " + codec + " '" + want.string() + "' 2>&1",
                                   &out);
  // An ASSERT cannot stand in a function that returns bool. The result goes back as well, so the
  // caller's EXPECT_TRUE names the case that failed.
  EXPECT_EQ(rc, 0) << out;
  return rc == 0;
}

// The file python3 writes from text in the codec.
void PythonWrites(const fs::path& file, const char* codec, const WString& text) {
  fs::path from = testsupport::MakeTempDir("from") / "text.txt";
  std::ofstream(from, std::ios::binary) << platform::Utf16ToUtf8(text);
  std::string out;
  // ASSERT_EQ leaves this helper and not the test that called it; after a failure here the test
  // goes on without the file.
  ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys; open(sys.argv[3],'wb').write(open(sys.argv[1],"
                                    "'rb').read().decode('utf-8').encode(sys.argv[2]))\" '" +
                                        from.string() + "' " + codec + " '" + file.string() + "' 2>&1",
                                    &out),
            0)
      << out;
}

int IndexOf(ui::ComboBox& combo, int codePage) {
  // Each item's data is its code page, so the lookup does not depend on the order or the wording
  // of the list. A page that the list lacks gives -1, which ChooseCodePage turns into a failure.
  for (int i = 0; i < combo.GetCount(); ++i)
    if (static_cast<int>(combo.GetItemData(i)) == codePage) return i;
  return -1;
}

// Drives the page's import and export commands through their dialogs. Each helper queues the
// answers to the choosers first and sends the command last, because the dialogs open while the
// command runs and the driver answers them from its queue. When a helper returns, the command is
// over and its files and messages can be checked.
class SmsTransfer : public smstest::SmsPage {
 protected:
  // Files with the extension .csv left by an earlier test would break the checks that a file does
  // not exist yet, such as the one after No in the encoding dialog, so they go before each test.
  void SetUp() override {
    smstest::SmsPage::SetUp();
    // One device root serves the process's tests.
    for (const auto& e : fs::directory_iterator(Host(u"\\My Documents")))
      if (e.path().extension() == ".csv") fs::remove(e.path());
    cards = testsupport::MakeTempDir("cards");
    // The card's host folder is registered by its full path; what a test writes into it directly
    // can then be chosen as a file under \Storage Card.
    fs::create_directories(cards / "Storage Card");
    platform::SetStorageCardFolders(std::vector<std::string>{(cards / "Storage Card").string()});
  }
  void TearDown() override {
    // Takes back the setting from SetUp, which would otherwise go on naming this test's temporary
    // directory.
    platform::SetStorageCardFolders(std::nullopt);
    smstest::SmsPage::TearDown();
  }
  ui::ComboBox& Combo(ui::Dialog& d) { return *d.GetDlgItemAs<ui::ComboBox>(CSmsEncodingDlg::kCodePageCombo); }
  WString Preview(ui::Dialog& d) { return d.GetDlgItem(CSmsEncodingDlg::kPreviewEdit)->GetWindowText(); }
  // Selects through the driver, as a user would, because the tests read the preview and the count
  // of unmapped characters right afterwards and expect both to follow the new page. A missing page
  // ends this helper alone; the calling step still presses its button.
  void ChooseCodePage(ui::Dialog& d, int codePage) {
    int i = IndexOf(Combo(d), codePage);
    ASSERT_GE(i, 0) << codePage;
    driver.SelectComboItem(Combo(d), i);
  }
  // Export through the three choosers; all folders unless folder is given.
  void Export(const WString& path, int codePage, int folder = -1, std::string picture = {}) {
    // The question about unmapped characters gets no step here, so the text to export must fit
    // codePage.
    driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(path));
    driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([this, folder, picture](ui::Dialog& d) {
      auto& dlg = dynamic_cast<CFolderDlg&>(d);
      if (folder < 0) {
        d.CheckDlgButton(CFolderDlg::kExportAll, 1);
        if (!picture.empty()) uitest::PictureOf(driver, d, picture + "_folders");
      } else {
        // Looks at the direct children of the root, whose item data is the folder number. If none
        // matches, the selection stays as the dialog set it and nothing fails here.
        ui::TreeItem root = dlg.Tree().GetRootItem();
        for (ui::TreeItem i = dlg.Tree().GetChildItem(root); i; i = dlg.Tree().GetNextSiblingItem(i))
          if (static_cast<int>(dlg.Tree().GetItemData(i)) == folder) dlg.Tree().SelectItem(i);
      }
      d.PressButton(ui::IDOK);
    }));
    // Built first and queued below, since the snapshot is added just for callers that want
    // pictures.
    Step encoding = Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([this, codePage](ui::Dialog& d) {
      ChooseCodePage(d, codePage);
      d.PressButton(ui::IDOK);
    });
    if (!picture.empty()) encoding.Snapshot(picture + "_encoding");
    driver.Expect(encoding);
    Command(smscmd::kExport);
  }
  // Import by the file's folder lines through the three choosers.
  void Import(const WString& path, int codePage) {
    driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(path));
    driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));  // the root is selected
    driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([this, codePage](ui::Dialog& d) {
      ChooseCodePage(d, codePage);
      d.PressButton(ui::IDOK);
    }));
    // Reading the file runs under the progress dialog, so an import needs this fourth step, which
    // lets it run to its end.
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
    Command(smscmd::kImport);
  }
  // Import through the three choosers into folder (the root: by the file's
  // folder lines), in codePage or, with 0, in the page the dialog proposes;
  // *proposed gets that page.
  void ImportInto(const WString& path, int folder, int codePage, int* proposed = nullptr) {
    driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(path));
    driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([folder](ui::Dialog& d) {
      auto& dlg = dynamic_cast<CFolderDlg&>(d);
      // A folder number that no child of the root has, such as 0, selects nothing and leaves the
      // root selected; the file's folder lines then decide.
      for (ui::TreeItem i = dlg.Tree().GetChildItem(dlg.Tree().GetRootItem()); i; i = dlg.Tree().GetNextSiblingItem(i))
        if (static_cast<int>(dlg.Tree().GetItemData(i)) == folder) dlg.Tree().SelectItem(i);
      d.PressButton(ui::IDOK);
    }));
    driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([this, codePage, proposed](ui::Dialog& d) {
      // Must come before ChooseCodePage, which replaces the dialog's own proposal. The pointer is
      // written while Command runs below, so the caller can read it after the call.
      if (proposed) *proposed = static_cast<int>(Combo(d).GetItemData(Combo(d).GetCurSel()));
      if (codePage) ChooseCodePage(d, codePage);
      d.PressButton(ui::IDOK);
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
    Command(smscmd::kImport);
  }
  void TapRow(int row) {
    // The row must exist: RowOf gives -1 for a text it does not find, and that is no valid row
    // here. Pump handles what the tap has queued, so the header and the command states can be read
    // on return.
    ui::Rect r = page->List().GetItemRect(row);
    driver.Tap(page->List(), {r.left + 10, r.top + 3});
    driver.Pump();
  }
  int RowOf(const WString& preview) {
    for (int r = 0; r < page->GetItemCount(); ++r)
      if (page->List().GetItemText(r, 0) == preview) return r;
    return -1;
  }
  // Built from the store as it is at the time of the call, so call it before messages are deleted
  // or moved. It uses the same WriteTextExport as the text format tests; what a comparison with it
  // proves is the encoding and the choice of folder, not the text format.
  WString Expected(int folder = -1) {
    WString text;
    page->Store().WriteTextExport(text, folder, page->Folders());
    return text;
  }
  // Holds the folder "Storage Card"; set anew in SetUp.
  fs::path cards;
};

TEST_F(SmsTransfer, ExportsInEachCodePageWhatPythonDecodes) {
  Start();
  // The codec is python's name for the same code page. Each text fits its page completely, for
  // otherwise the dialog would ask about unmapped characters and Export has no answer queued for
  // that.
  const struct {
    int codePage;
    const char* codec;
    const char16_t* text;
  } cases[] = {
      {65001, "utf-8", u"Grüße, Привет 你好 日本 \U0001F600"},
      {65000, "utf-7", u"Grüße + €, 1+1=2 ~ Привет"},
      {1252, "cp1252", u"Café, naïve € „quoted“"},
      {1251, "cp1251", u"Привет, мир! Ёлка"},
      {936, "cp936", u"你好，世界。中文短信"},
      // Alternating kanji and letters take 4.5 bytes a character.
      {50220, "iso2022_jp", u"日a本b語c日a本b語c日a本b語c日a本b語c日a本b語c日a本b語c"},
  };
  // Created once before the loop, since DeleteAll below removes messages and leaves the folder.
  // The name is plain ASCII because its folder line is written in every one of the code pages.
  int user = page->Folders().CreateFolder(u"Arbeit");
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    // Leaves just this case's two messages in the export: one with the text under test, and one in
    // a user folder whose year 2030 is written as 0030.
    page->Store().DeleteAll();
    smstest::Received(page->Store(), 400, u"+49170555", c.text, Stamp(2004, 3, 4, 5, 6, 7));
    smstest::Written(page->Store(), user, u"+4930", u"plain", Stamp(2030, 1, 2, 3, 4, 5));
    // The first case writes to the storage card and takes the pictures; the later ones write to My
    // Documents under names such as cp1252.csv.
    const WString path = first ? WString(kCardFile)
                               : u"\\My Documents\\cp" + platform::Utf8ToUtf16(std::to_string(c.codePage)) + u".csv";
    Export(path, c.codePage, -1, first ? "sms_export" : "");
    first = false;
    ASSERT_TRUE(fs::exists(Host(path)));
    EXPECT_TRUE(PythonDecodes(Host(path), c.codec, Expected()));
    // No temporary file is left anywhere.
    EXPECT_FALSE(fs::exists(Host(u"\\My Documents\\CSVTemp.csv")));
  }
  // One folder: its messages alone.
  Export(kDocFile, 65001, user);
  // A single folder is written without folder lines. The message was written here, so its number
  // stands in the second field and the third stays empty.
  EXPECT_TRUE(PythonDecodes(Host(kDocFile), "utf-8", u"plain,+4930,,0030/01/02 03:04:05,\r\n"));
}

TEST_F(SmsTransfer, TheEncodingDialogPreselectsAnsiAndReportsWhatACodePageCannotCarry) {
  Start();
  smstest::Received(page->Store(), 400, u"+49170", u"Привет", Stamp(2024, 1, 1, 0, 0, 0));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(kDocFile));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([](ui::Dialog& d) {
    d.CheckDlgButton(CFolderDlg::kExportAll, 1);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([&](ui::Dialog& d) {
    ui::ComboBox& combo = Combo(d);
    EXPECT_EQ(static_cast<int>(combo.GetItemData(combo.GetCurSel())), platform::AnsiCodePage());
    // substr stops at the end of a shorter text, so the comparison holds whether or not the text
    // fills the preview.
    EXPECT_EQ(Preview(d), Expected().substr(0, CSmsEncodingDlg::kPreviewChars));
    // The six letters of the Cyrillic word are what the ANSI page lacks; the number, the time and
    // the folder lines are ASCII. This presumes an ANSI page without Cyrillic.
    EXPECT_EQ(dynamic_cast<CSmsEncodingDlg&>(d).Unmapped(), 6u);
    d.PressButton(ui::IDOK);  // asks; No keeps the dialog open
  }));
  driver.Expect(Step::ForMessage(kTextUnmappedQuestion).Answer(ui::IDNO));
  // After No the same dialog is still open and takes this second step. The file must not exist
  // yet: nothing may be written before the question is settled.
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_FALSE(fs::exists(Host(kDocFile)));
    ChooseCodePage(d, 1251);
    // The count has to follow the selection: with the Cyrillic page it drops from 6 to 0, and OK
    // goes through without a question.
    EXPECT_EQ(dynamic_cast<CSmsEncodingDlg&>(d).Unmapped(), 0u);
    d.PressButton(ui::IDOK);
  }));
  Command(smscmd::kExport);
  EXPECT_TRUE(PythonDecodes(Host(kDocFile), "cp1251", Expected()));

  // Unicode carries its mark and comes back without a code page.
  constexpr char16_t kUnicodeFile[] = u"\\My Documents\\Unicode.csv";
  Export(kUnicodeFile, 1200);
  auto bytes = testsupport::ReadFileBytes(Host(kUnicodeFile));
  // Guards the two reads below, since an empty file would be indexed out of range.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  // Python's utf-16 codec takes the byte order from the mark and drops it, so the decoded text
  // equals the expected text, which has no mark.
  EXPECT_TRUE(PythonDecodes(Host(kUnicodeFile), "utf-16", Expected()));
  // Has to follow the comparison above, because Expected reads the store. The import below must
  // then bring the message back from the file alone.
  page->Store().DeleteAll();
  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(kUnicodeFile));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));
  // No step for the encoding dialog is queued between the folder chooser and this one: the mark
  // already settles the encoding.
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
  Command(smscmd::kImport);
  ASSERT_EQ(page->Store().Count(), 1u);
  EXPECT_EQ(WString(page->Store().Messages().front()->GetText()), u"Привет");
}

TEST_F(SmsTransfer, ImportConvertsByTheChosenCodePageAndFilesByFolderLines) {
  Start();
  WString file = u"[Head:0\\,SMS],\r\n[Head:400\\,Inbox],\r\n";
  // Eight received messages, with the number in the third field, dated 0024/06/01 to 0024/06/08.
  // Together they make the file longer than the preview, which the size check in the dialog relies
  // on.
  for (int i = 0; i < 8; ++i) file += u"Сообщение номер " + platform::Utf8ToUtf16(std::to_string(i)) + u",,+4917,0024/06/0" +
                                      platform::Utf8ToUtf16(std::to_string(i + 1)) + u" 10:20:30,\r\n";
  // The page has no folder of this name yet. The import must create it, and the number 720 in the
  // line does not fix the new folder's number, so the test looks it up by name.
  file += u"[Head:720\\,Работа],\r\nв папке,+4930,,0030/12/31 23:59:59,\r\n";
  PythonWrites(cards / "Storage Card" / "Import.csv", "cp1251", file);

  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(u"\\Storage Card\\Import.csv"));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Snapshot("sms_import_encoding").Then([&](ui::Dialog& d) {
    const WString before = Preview(d);
    EXPECT_EQ(before.size(), CSmsEncodingDlg::kPreviewChars);
    EXPECT_EQ(before.find(u"Сообщение"), WString::npos);  // read as Western first
    ChooseCodePage(d, 1251);
    // The preview must be converted again from the file's bytes when the page changes, not from
    // the text already shown.
    EXPECT_EQ(Preview(d), file.substr(0, CSmsEncodingDlg::kPreviewChars));
    uitest::PictureOf(driver, d, "sms_import_encoding_1251");
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
  Command(smscmd::kImport);
  CSmsStore& store = page->Store();
  EXPECT_EQ(smstest::InFolder(store, 400), 8u);
  int work = 0;
  ASSERT_TRUE(page->Folders().FindByName(u"Работа", &work));
  ASSERT_EQ(smstest::InFolder(store, work), 1u);
  for (const auto& m : store.Messages()) {
    // Years count from 2000, so 0030 in the file is 30 here. The eight other messages differ in
    // their day, which is why the second comparison leaves the day out.
    const SmsTimeStamp& t = m->m_record.timeStamp;
    if (m->m_nFolder == work)
      EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
                std::vector<int>({30, 12, 31, 23, 59, 59}));
    else
      EXPECT_EQ(std::vector<int>({t.year, t.month, t.hour}), std::vector<int>({24, 6, 10}));
  }
  // The new folder is in the page's tree, and the import was saved.
  bool inTree = false;
  ui::TreeItem root = page->Tree().GetRootItem();
  for (ui::TreeItem i = page->Tree().GetChildItem(root); i; i = page->Tree().GetNextSiblingItem(i))
    inTree = inTree || static_cast<int>(page->Tree().GetItemData(i)) == work;
  EXPECT_TRUE(inTree);
  EXPECT_FALSE(store.IsDirty());

  // A file that files nothing says so.
  PythonWrites(Host(kDocFile), "cp1252", u"[Head:0\\,SMS],\r\n");
  // Queued ahead of the choosers because Import queues its own steps and sends the command itself;
  // the message comes up within that call.
  driver.Expect(Step::ForMessage(kTextOperationFailed).Answer(ui::IDOK));
  Import(kDocFile, 1252);
}

// Messages exported and imported again into "Messages" (or moved to a user
// folder) are still the ones that came in or went out: the header names
// the party, and the commands of the Inbox or of Sent serve them.
TEST_F(SmsTransfer, ImportedAndMovedMessagesKeepTheirPartyAndTheirCommands) {
  {
    // The contact is created before the page starts, so that the header can later turn +4930222
    // into Otto Kunz.
    pim::ContactStore contacts;
    ASSERT_TRUE(contacts.Open());
    pim::ContactItem c;
    c.SetById(pim::prop::LastName, u"Kunz");
    c.SetById(pim::prop::FirstName, u"Otto");
    c.SetById(pim::prop::MobileTelephoneNumber, u"+4930222");
    ASSERT_NE(contacts.CreateContact(c), 0);
  }
  Start();
  CSmsStore& store = page->Store();
  smstest::Received(store, 400, u"+49170555", u"Café?", Stamp(2024, 5, 6, 7, 8, 9));
  smstest::Written(store, 500, u"+4930222", u"On my way", Stamp(2024, 5, 6, 7, 9, 0));
  Export(kDocFile, 65001);
  store.DeleteAll();
  // A given folder overrides the folder lines, so both messages land in the same list. What still
  // tells received from sent is which number is filled: the sender's for one, the destination for
  // the other.
  ImportInto(kDocFile, SMS_FOLDER_MESSAGES, 65001);
  ASSERT_EQ(smstest::InFolder(store, SMS_FOLDER_MESSAGES), 2u);
  Show(SMS_FOLDER_MESSAGES);
  Command(cmd::kRedrawBar);
  using namespace smscmd;
  // Replying, dialling and using the number belong to a message that came in; forwarding is open
  // to both kinds.
  const struct {
    const char16_t* preview;
    const char16_t* line1;
    bool reply, forward, dial;
  } rows[] = {
      {u"Café?", u" Sender:+49170555", true, true, true},
      {u"On my way", u" Recipients:Otto Kunz(+4930222)", false, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(platform::Utf16ToUtf8(r.preview));
    int row = RowOf(r.preview);
    ASSERT_GE(row, 0);
    TapRow(row);
    EXPECT_EQ(page->Header().Line1(), r.line1);
    EXPECT_EQ(Enabled(kReply), r.reply);
    EXPECT_EQ(Enabled(kForward), r.forward);
    EXPECT_EQ(Enabled(kDialer), r.dial);
    EXPECT_EQ(Enabled(kUseNumber), r.dial);
  }
  // The loop ended on the sent message. The pictures and the Copy/Move command below act on the
  // selected row, so the received one is selected again.
  TapRow(RowOf(u"Café?"));
  // Raised first and hidden last, so the rest of the test runs without the panel.
  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.Pump();
    uitest::PictureOf(driver, *frame, raised ? "sms_imported_received_panel_raised" : "sms_imported_received");
  }
  // Copy/Move offers the Inbox for a message that came in, and not Sent.
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([](ui::Dialog& d) {
    auto& dlg = dynamic_cast<CFolderDlg&>(d);
    // Collects the folders in tree order, because the check below compares the complete list and
    // not just whether Sent is missing. Messages is offered although the message lies there now.
    std::vector<int> offered;
    ui::TreeItem inbox = nullptr;
    for (ui::TreeItem i = dlg.Tree().GetChildItem(dlg.Tree().GetRootItem()); i; i = dlg.Tree().GetNextSiblingItem(i)) {
      offered.push_back(static_cast<int>(dlg.Tree().GetItemData(i)));
      if (offered.back() == SMS_FOLDER_INBOX) inbox = i;
    }
    EXPECT_EQ(offered, (std::vector<int>{SMS_FOLDER_INBOX, SMS_FOLDER_MESSAGES}));
    // Leaves the lambda and not the test; without this check a missing Inbox would put a null item
    // into SelectItem.
    ASSERT_TRUE(inbox);
    dlg.Tree().SelectItem(inbox);
    d.PressButton(CFolderDlg::kMove);
  }));
  Command(kCopyMove);
  EXPECT_EQ(smstest::InFolder(store, SMS_FOLDER_INBOX), 1u);

  // A sent message moved to a user folder names its recipient.
  int user = page->Folders().CreateFolder(u"Kept");
  // With the received message gone to the Inbox, the sent one is the last in Messages, so the
  // search has one candidate. It is moved after the loop and not while the store's list is being
  // walked.
  CSmsMessage* sent = nullptr;
  for (const auto& m : store.Messages())
    if (m->m_nFolder == SMS_FOLDER_MESSAGES) sent = m;
  ASSERT_NE(sent, nullptr);
  store.MoveMessage(sent, user);
  Show(user);
  // The new folder holds just the moved message, so it is row 0.
  TapRow(0);
  EXPECT_EQ(page->Header().Line1(), u" Recipients:Otto Kunz(+4930222)");
  EXPECT_TRUE(Enabled(kForward));
  EXPECT_FALSE(Enabled(kReply));
}

// The dialog proposes UTF-8 for a file that begins with its byte-order mark
// or is valid UTF-8 and not plain ASCII, all through (the file is read in
// pieces of 256 KB), and the handheld's page for any other.
TEST_F(SmsTransfer, TheEncodingDialogProposesUtf8ForAFileThatIsUtf8) {
  Start();
  smstest::Received(page->Store(), 400, u"+49170555", u"Café", Stamp(2024, 5, 6, 7, 8, 9));
  Export(kDocFile, 65001);  // as Kalumo writes it: no mark
  // Read once from the exported file and kept, because the loop compares each case with it to take
  // the picture for that case alone.
  const std::string exported = [&] {
    auto bytes = testsupport::ReadFileBytes(Host(kDocFile));
    return std::string(bytes.begin(), bytes.end());
  }();
  const std::string ascii = "plain,,+49,\r\n";
  // 300000 bytes are more than a piece of 256 KB (262144 bytes), so whatever follows them in a
  // file lies in a later piece.
  const std::string far(300000, 'a');
  // In the case of the cut letter, 262143 times 'a' puts the byte C3 at the very end of the first
  // piece and A9 at the start of the second; judged piece by piece, neither would be valid UTF-8.
  // In the last case the lone E9 stands after the zero byte, where the text has ended, and so must
  // not speak against UTF-8.
  const struct {
    const char* what;
    // A std::string and not a pointer, since one case has a zero byte inside, at which a C string
    // would end.
    std::string bytes;
    int proposed;
    const char16_t* preview;  // in it
  } cases[] = {
      {"Kalumo's own UTF-8", exported, 65001, u"Café,,+49170555,"},
      {"a mark before plain text", "\xEF\xBB\xBF" + ascii, 65001, u"plain,"},
      {"Western text", "Caf\xE9,,+49,\r\n", platform::AnsiCodePage(), u"Café,"},
      {"plain ASCII", ascii, platform::AnsiCodePage(), u"plain,"},
      {"UTF-8 only after the first piece", ascii + far + "Caf\xC3\xA9,,,\r\n", 65001, u"plain,"},
      {"a Western letter after the first piece", ascii + "Caf\xC3\xA9" + far + "\xE9,,,\r\n", platform::AnsiCodePage(),
       u"plain,"},
      {"a letter across the pieces' cut", std::string((256 << 10) - 1, 'a') + "\xC3\xA9,,,\r\n", 65001, u"aaaa"},
      {"UTF-8 before a zero byte", "Caf\xC3\xA9,,,\r\n" + std::string(1, '\0') + "\xE9", 65001, u"Café"},
  };
  const WString path = u"\\My Documents\\Proposed.csv";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFileBytes(Host(path), std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
    driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(path));
    driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));
    driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([&](ui::Dialog& d) {
      EXPECT_EQ(static_cast<int>(Combo(d).GetItemData(Combo(d).GetCurSel())), c.proposed);
      const WString preview = Preview(d);
      EXPECT_NE(preview.find(c.preview), WString::npos) << platform::Utf16ToUtf8(preview);
      EXPECT_NE(preview.substr(0, 1), u"\xFEFF");  // a mark is no text
      if (c.bytes == exported) uitest::PictureOf(driver, d, "sms_import_proposes_utf8");
      // Cancelling files nothing, so the cases do not affect each other and no step for the
      // progress dialog is needed.
      d.PressButton(ui::IDCANCEL);
    }));
    Command(smscmd::kImport);
    // The checks above sit in a step that runs when its dialog opens. If the dialog did not come
    // up they would be skipped silently, and a step still pending shows that.
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
  // Imported in the page proposed, Kalumo's file gives back its text.
  page->Store().DeleteAll();
  // Folder 0 leaves the root selected and code page 0 keeps the dialog's proposal, so this import
  // uses exactly what the dialog chose by itself.
  ImportInto(kDocFile, 0, 0);
  ASSERT_EQ(page->Store().Count(), 1u);
  EXPECT_EQ(WString(page->Store().Messages().front()->GetText()), u"Café");
}

// A large file is read on the progress dialog's worker; the dialog's button
// stops it between pieces, and what was filed by then stays, each message
// whole, and is saved.
TEST_F(SmsTransfer, ALargeImportRunsOnTheProgressDialogAndCanBeStopped) {
  Start();
  std::string file = "[Head:0\\,SMS],\r\n";
  int lines = 0;
  // 3u << 18 is 786432, three times 262144. The run of x grows from 1 to 50 and starts over, so
  // the lines differ in length and the cuts between pieces fall at varying places in them. After
  // the loop, lines is the number of messages.
  for (; file.size() < (3u << 18); ++lines)  // three pieces
    file += "Nachricht " + std::to_string(lines) + " " + std::string(lines % 50 + 1, 'x') + "," + std::string(180, '1') +
            ",+4917" + std::to_string(lines) + ",0024/06/01 10:20:30,\r\n";
  testsupport::WriteFileBytes(Host(kDocFile), std::vector<uint8_t>(file.begin(), file.end()));

  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(kDocFile));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));
  // No code page is chosen: the file is plain ASCII and reads the same in the page the dialog
  // proposes.
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).Then([&](ui::Dialog& d) {
    for (bool raised : {true, false}) {
      if (raised) ui::InputPanel::Show();
      else ui::InputPanel::Hide();
      uitest::PictureOf(driver, d, raised ? "sms_import_progress_panel_raised" : "sms_import_progress");
    }
    // Titled as what it is, without the handheld-and-phone transfer picture.
    EXPECT_EQ(d.GetWindowText(), u"Importing Messages");
    // The control must still exist and merely be hidden; a null pointer fails the check too.
    const ui::Window* picture = d.GetDlgItem(CTransferAnimWnd::kId);
    EXPECT_TRUE(picture && !picture->IsWindowVisible());
    d.PressButton(ui::IDOK);  // its one button stops the import
  }));
  driver.Expect(Step::ForMessage(kTextImportKeptInFolder).Answer(ui::IDOK));
  Command(smscmd::kImport);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  CSmsStore& store = page->Store();
  // How far the worker has come when the button is pressed depends on timing, so the count is not
  // fixed. The test takes it as it is and checks the message text and the kept messages against
  // it.
  const size_t kept = store.Count();
  EXPECT_LE(kept, static_cast<size_t>(lines));
  // The stop says how many messages stayed and where.
  const auto told = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  // Guards told[0] below, and also makes sure that the stop is reported once.
  ASSERT_EQ(told.size(), 1u);
  // The wording depends on the count: nothing kept, one message in one folder, or several with the
  // plural for both messages and folders.
  const WString expected = kept == 0   ? WString(u"Import stopped before any message was kept.")
                           : kept == 1 ? WString(u"Import stopped. 1 message was kept in the folder the file names.")
                                       : u"Import stopped. " + platform::Utf8ToUtf16(std::to_string(kept)) +
                                             u" messages were kept in the folders the file names.";
  EXPECT_EQ(told[0].text, expected);
  // The first messages of the file, in order, each whole.
  int n = 0;
  for (const auto& m : store.Messages()) {
    // The longest text here has 10 + 4 + 1 + 50 = 65 characters, which fits one SMS, so each line
    // must give one message without later parts.
    EXPECT_FALSE(m->m_bLaterPart);
    // Rebuilds the text with the formula that wrote the file: message 49 ends in fifty x, message
    // 50 in one. A message skipped, doubled or cut off shows up at its own number.
    EXPECT_EQ(WString(m->GetText()), u"Nachricht " + platform::Utf8ToUtf16(std::to_string(n)) + u" " + WString(n % 50 + 1, u'x'));
    ++n;
  }
  EXPECT_FALSE(store.IsDirty());

  // Let run, it files every line.
  store.DeleteAll();
  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(kDocFile));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  Command(smscmd::kImport);
  // The same file without a stop must give exactly the lines written, which shows that nothing is
  // lost or doubled at the cuts between pieces.
  EXPECT_EQ(store.Count(), static_cast<size_t>(lines));
  EXPECT_FALSE(store.IsDirty());
}

TEST_F(SmsTransfer, CancelAtEachChooserEndsQuietly) {
  Start();
  smstest::Received(page->Store(), 400, u"+49170", u"stays", Stamp(2024, 1, 1, 0, 0, 0));
  // A valid line that would add a second message if any of the cancelled imports went through; the
  // count of 1 below depends on it.
  PythonWrites(Host(kDocFile), "cp1252", u"would come,,,\r\n");
  for (uint32_t command : {smscmd::kExport, smscmd::kImport}) {
    const uint32_t files = command == smscmd::kExport ? ui::kSaveFileDialogId : ui::kOpenFileDialogId;
    // Export aims at the card file, which must not appear in any round, while import needs a file
    // that exists.
    const WString path = command == smscmd::kExport ? WString(kCardFile) : WString(kDocFile);
    // The number is the chooser that gets Cancel: 0 the file, 1 the folder, 2 the encoding. For 2,
    // the file is chosen, the folder is accepted with OK and the encoding dialog is cancelled.
    for (int at = 0; at < 3; ++at) {
      SCOPED_TRACE(std::to_string(command) + " cancelled at " + std::to_string(at));
      driver.Expect(at == 0 ? Step::ForDialog(files).Press(ui::IDCANCEL) : Step::ForDialog(files).ChooseFile(path));
      if (at >= 1) driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(at == 1 ? ui::IDCANCEL : ui::IDOK));
      if (at == 2) driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Press(ui::IDCANCEL));
      Command(command);
      EXPECT_EQ(driver.PendingSteps(), 0u);
      EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
      EXPECT_FALSE(fs::exists(Host(kCardFile)));
      EXPECT_EQ(page->Store().Count(), 1u);
    }
  }
}

TEST_F(SmsTransfer, TheExchangeFileOpensWriteSmsForItsContactsOnce) {
  // Kept in the order of creation, so that the exchange file can name the contacts by index.
  std::vector<int32_t> oids;
  {
    pim::ContactStore contacts;
    ASSERT_TRUE(contacts.Open());
    // The first three contacts have their number in three different properties; the fourth has
    // just an e-mail address and so cannot receive a message.
    const struct {
      const char16_t *last, *first;
      uint32_t property;
      const char16_t* number;
    } people[] = {
        {u"Berger", u"Eva", pim::prop::MobileTelephoneNumber, u"+49 (0)170 11"},
        {u"Kunz", u"Otto", pim::prop::BusinessTelephoneNumber, u"+49 30 22"},
        {u"Lang", u"Ida", pim::prop::HomeTelephoneNumber, u"0711-33"},
        {u"Ohne", u"Nummer", pim::prop::Email1Address, u"ohne@example.org"},
    };
    for (const auto& p : people) {
      pim::ContactItem c;
      c.SetById(pim::prop::LastName, p.last);
      c.SetById(pim::prop::FirstName, p.first);
      c.SetById(p.property, p.number);
      pim::Oid oid = contacts.CreateContact(c);
      ASSERT_NE(oid, 0);
      oids.push_back(oid);
    }
  }
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.SetDword(*reg.CreateKey(kKey), u"RemoveX", 1), platform::RegResult::Ok);
  Start(u"\\My Documents\\Home.klf", true, u"Load0");
  // Starts on another page, so that the check after the dialog proves that the request switched to
  // the message page.
  ASSERT_NE(frame->m_nCurrentPage, CSmsView::kPageIndex);
  // As another program writes it: one count above the lines it has, and an
  // OID that no contact holds.
  std::string text = "7\n6\n" + std::to_string(oids[0]) + "\n999999\n" + std::to_string(oids[1]) + "\n" +
                     std::to_string(oids[2]) + "\n" + std::to_string(oids[3]) + "\n";
  // The unknown OID stands between two real ones, so the reading must go on past it, and it must
  // also cope with the file ending before the announced count.
  testsupport::WriteFileBytes(Host(kExchangeFile), std::vector<uint8_t>(text.begin(), text.end()));
  // Filled inside the step, because the dialog and its list are gone once SendMessage and Pump
  // have returned.
  CNameNumberArray seen;
  driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
    seen = dynamic_cast<CSenderDlg&>(d).m_recipients;
    EXPECT_FALSE(CUiHelper::HasExternalRequest());  // consumed before the dialog
    d.PressButton(ui::IDCANCEL);
  }));
  frame->SendMessage(ui::WM_ACTIVATE, ui::WA_ACTIVE, 0);
  driver.Pump();
  std::vector<NameNumber> got;
  for (int i = 0; i < seen.GetSize(); ++i) got.push_back(seen.GetAt(i));
  // Five OIDs give three recipients: the unknown one and the contact without a number drop out.
  // Names are last and first name joined, and numbers lose their decoration: "+49 (0)170 11"
  // becomes "+4917011" and "0711-33" becomes "071133".
  EXPECT_EQ(got, (std::vector<NameNumber>{{u"BergerEva", u"+4917011"}, {u"KunzOtto", u"+493022"}, {u"LangIda", u"071133"}}));
  EXPECT_FALSE(fs::exists(Host(kExchangeFile)));
  EXPECT_EQ(frame->m_nCurrentPage, CSmsView::kPageIndex);
  // Once only: a second activation opens nothing.
  frame->SendMessage(ui::WM_ACTIVATE, ui::WA_ACTIVE, 0);
  driver.Pump();
  EXPECT_EQ(driver.PendingSteps(), 0u);
  // With the file gone, a direct call has nothing to read and must return false.
  EXPECT_FALSE(page->WriteSmsFromExchangeFile(kExchangeFile, true));
}

}  // namespace
