// Import and export on the message page: the file and folder choosers, the
// encoding dialog with python's codecs as the peer for the bytes written
// and read, cancelling, the storage card, the exchange file of another
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/support/TestSupport.h"

using platform::WString;
using smstest::Stamp;
using ui::Step;

namespace {

namespace fs = std::filesystem;
constexpr char16_t kCardFile[] = u"\\Storage Card\\Messages.csv";
constexpr char16_t kDocFile[] = u"\\My Documents\\Messages.csv";

fs::path Host(const WString& device) { return *platform::ResolveDevicePath(device); }

// python3's codec decodes the file to exactly the expected text.
bool PythonDecodes(const fs::path& file, const char* codec, const WString& expected) {
  fs::path want = testsupport::MakeTempDir("want") / "expected.txt";
  std::ofstream(want, std::ios::binary) << platform::Utf16ToUtf8(expected);
  std::string out;
  int rc = testsupport::RunCommand("/usr/bin/python3 -c \"import sys; a=open(sys.argv[1],'rb').read().decode(sys.argv[2]);"
                                   " b=open(sys.argv[3],'rb').read().decode('utf-8'); print(repr(a)); sys.exit(a != b)\" '" +
                                       file.string() + "' " + codec + " '" + want.string() + "' 2>&1",
                                   &out);
  EXPECT_EQ(rc, 0) << out;
  return rc == 0;
}

// The file python3 writes from text in the codec.
void PythonWrites(const fs::path& file, const char* codec, const WString& text) {
  fs::path from = testsupport::MakeTempDir("from") / "text.txt";
  std::ofstream(from, std::ios::binary) << platform::Utf16ToUtf8(text);
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 -c \"import sys; open(sys.argv[3],'wb').write(open(sys.argv[1],"
                                    "'rb').read().decode('utf-8').encode(sys.argv[2]))\" '" +
                                        from.string() + "' " + codec + " '" + file.string() + "' 2>&1",
                                    &out),
            0)
      << out;
}

int IndexOf(ui::ComboBox& combo, int codePage) {
  for (int i = 0; i < combo.GetCount(); ++i)
    if (static_cast<int>(combo.GetItemData(i)) == codePage) return i;
  return -1;
}

class SmsTransfer : public smstest::SmsPage {
 protected:
  void SetUp() override {
    smstest::SmsPage::SetUp();
    // One device root serves the process's tests.
    for (const auto& e : fs::directory_iterator(Host(u"\\My Documents")))
      if (e.path().extension() == ".csv") fs::remove(e.path());
    cards = testsupport::MakeTempDir("cards");
    fs::create_directories(cards / "Storage Card");
    platform::SetStorageCardFolders(std::vector<std::string>{(cards / "Storage Card").string()});
  }
  void TearDown() override {
    platform::SetStorageCardFolders(std::nullopt);
    smstest::SmsPage::TearDown();
  }
  ui::ComboBox& Combo(ui::Dialog& d) { return *d.GetDlgItemAs<ui::ComboBox>(CSmsEncodingDlg::kCodePageCombo); }
  WString Preview(ui::Dialog& d) { return d.GetDlgItem(CSmsEncodingDlg::kPreviewEdit)->GetWindowText(); }
  void ChooseCodePage(ui::Dialog& d, int codePage) {
    int i = IndexOf(Combo(d), codePage);
    ASSERT_GE(i, 0) << codePage;
    driver.SelectComboItem(Combo(d), i);
  }
  // Export through the three choosers; all folders unless folder is given.
  void Export(const WString& path, int codePage, int folder = -1, std::string picture = {}) {
    driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(path));
    driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([this, folder, picture](ui::Dialog& d) {
      auto& dlg = dynamic_cast<CFolderDlg&>(d);
      if (folder < 0) {
        d.CheckDlgButton(CFolderDlg::kExportAll, 1);
        if (!picture.empty()) uitest::PictureOf(driver, d, picture + "_folders");
      } else {
        ui::TreeItem root = dlg.Tree().GetRootItem();
        for (ui::TreeItem i = dlg.Tree().GetChildItem(root); i; i = dlg.Tree().GetNextSiblingItem(i))
          if (static_cast<int>(dlg.Tree().GetItemData(i)) == folder) dlg.Tree().SelectItem(i);
      }
      d.PressButton(ui::IDOK);
    }));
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
    Command(smscmd::kImport);
  }
  WString Expected(int folder = -1) {
    WString text;
    page->Store().WriteTextExport(text, folder, page->Folders());
    return text;
  }
  fs::path cards;
};

TEST_F(SmsTransfer, ExportsInEachCodePageWhatPythonDecodes) {
  Start();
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
  int user = page->Folders().CreateFolder(u"Arbeit");
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    page->Store().DeleteAll();
    smstest::Received(page->Store(), 400, u"+49170555", c.text, Stamp(2004, 3, 4, 5, 6, 7));
    smstest::Written(page->Store(), user, u"+4930", u"plain", Stamp(2030, 1, 2, 3, 4, 5));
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
    EXPECT_EQ(Preview(d), Expected().substr(0, CSmsEncodingDlg::kPreviewChars));
    EXPECT_EQ(dynamic_cast<CSmsEncodingDlg&>(d).Unmapped(), 6u);
    d.PressButton(ui::IDOK);  // asks; No keeps the dialog open
  }));
  driver.Expect(Step::ForMessage(kTextUnmappedQuestion).Answer(ui::IDNO));
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_FALSE(fs::exists(Host(kDocFile)));
    ChooseCodePage(d, 1251);
    EXPECT_EQ(dynamic_cast<CSmsEncodingDlg&>(d).Unmapped(), 0u);
    d.PressButton(ui::IDOK);
  }));
  Command(smscmd::kExport);
  EXPECT_TRUE(PythonDecodes(Host(kDocFile), "cp1251", Expected()));

  // Unicode carries its mark and comes back without a code page.
  constexpr char16_t kUnicodeFile[] = u"\\My Documents\\Unicode.csv";
  Export(kUnicodeFile, 1200);
  auto bytes = testsupport::ReadFileBytes(Host(kUnicodeFile));
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);
  EXPECT_TRUE(PythonDecodes(Host(kUnicodeFile), "utf-16", Expected()));
  page->Store().DeleteAll();
  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(kUnicodeFile));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));
  Command(smscmd::kImport);
  ASSERT_EQ(page->Store().Count(), 1u);
  EXPECT_EQ(WString(page->Store().Messages().front()->GetText()), u"Привет");
}

TEST_F(SmsTransfer, ImportConvertsByTheChosenCodePageAndFilesByFolderLines) {
  Start();
  WString file = u"[Head:0\\,SMS],\r\n[Head:400\\,Inbox],\r\n";
  for (int i = 0; i < 8; ++i) file += u"Сообщение номер " + platform::Utf8ToUtf16(std::to_string(i)) + u",,+4917,0024/06/0" +
                                      platform::Utf8ToUtf16(std::to_string(i + 1)) + u" 10:20:30,\r\n";
  file += u"[Head:720\\,Работа],\r\nв папке,+4930,,0030/12/31 23:59:59,\r\n";
  PythonWrites(cards / "Storage Card" / "Import.csv", "cp1251", file);

  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(u"\\Storage Card\\Import.csv"));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Snapshot("sms_import_encoding").Then([&](ui::Dialog& d) {
    const WString before = Preview(d);
    EXPECT_EQ(before.size(), CSmsEncodingDlg::kPreviewChars);
    EXPECT_EQ(before.find(u"Сообщение"), WString::npos);  // read as Western first
    ChooseCodePage(d, 1251);
    EXPECT_EQ(Preview(d), file.substr(0, CSmsEncodingDlg::kPreviewChars));
    uitest::PictureOf(driver, d, "sms_import_encoding_1251");
    d.PressButton(ui::IDOK);
  }));
  Command(smscmd::kImport);
  CSmsStore& store = page->Store();
  EXPECT_EQ(smstest::InFolder(store, 400), 8u);
  int work = 0;
  ASSERT_TRUE(page->Folders().FindByName(u"Работа", &work));
  ASSERT_EQ(smstest::InFolder(store, work), 1u);
  for (const auto& m : store.Messages()) {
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
  driver.Expect(Step::ForMessage(kTextOperationFailed).Answer(ui::IDOK));
  Import(kDocFile, 1252);
}

TEST_F(SmsTransfer, CancelAtEachChooserEndsQuietly) {
  Start();
  smstest::Received(page->Store(), 400, u"+49170", u"stays", Stamp(2024, 1, 1, 0, 0, 0));
  PythonWrites(Host(kDocFile), "cp1252", u"would come,,,\r\n");
  for (uint32_t command : {smscmd::kExport, smscmd::kImport}) {
    const uint32_t files = command == smscmd::kExport ? ui::kSaveFileDialogId : ui::kOpenFileDialogId;
    const WString path = command == smscmd::kExport ? WString(kCardFile) : WString(kDocFile);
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
  std::vector<int32_t> oids;
  {
    pim::ContactStore contacts;
    ASSERT_TRUE(contacts.Open());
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
  ASSERT_NE(frame->m_nCurrentPage, CSmsView::kPageIndex);
  // As another program writes it: one count above the lines it has, and an
  // OID that no contact holds.
  std::string text = "7\n6\n" + std::to_string(oids[0]) + "\n999999\n" + std::to_string(oids[1]) + "\n" +
                     std::to_string(oids[2]) + "\n" + std::to_string(oids[3]) + "\n";
  testsupport::WriteFileBytes(Host(kExchangeFile), std::vector<uint8_t>(text.begin(), text.end()));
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
  EXPECT_EQ(got, (std::vector<NameNumber>{{u"BergerEva", u"+4917011"}, {u"KunzOtto", u"+493022"}, {u"LangIda", u"071133"}}));
  EXPECT_FALSE(fs::exists(Host(kExchangeFile)));
  EXPECT_EQ(frame->m_nCurrentPage, CSmsView::kPageIndex);
  // Once only: a second activation opens nothing.
  frame->SendMessage(ui::WM_ACTIVATE, ui::WA_ACTIVE, 0);
  driver.Pump();
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_FALSE(page->WriteSmsFromExchangeFile(kExchangeFile, true));
}

}  // namespace
