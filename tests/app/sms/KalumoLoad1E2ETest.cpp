// "Kalumo Load1" from a fresh device root (no message file yet) on the
// simulated phone: the predefined texts, a receive, reading, a new folder,
// moving, deleting, opening another data file, quitting and starting again
// with the same folders and messages, none twice; the Outbox file another
// program leaves is taken at the next start. Export to a storage card and
// import back. The settings sheet's restart, and the settings after it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/phonebook/CPasswordDlg.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CFolderDlg.h"
#include "app/sms/CNewFolderDlg.h"
#include "app/sms/CSMSSettingSheet.h"
#include "app/sms/CSmsEncodingDlg.h"
#include "app/sms/SettingStrings.h"
#include "app/sms/SmsStrings.h"
#include "driverapi/PhoneProfile.h"
#include "platform/text/CUnicodeTextFile.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/SmsPdu.h"

using platform::WString;
using testsupport::Program;
using ui::Step;

namespace {

namespace fs = std::filesystem;

std::vector<WString> Texts(CSmsStore& store, int folder) {
  std::vector<WString> out;
  store.BeginFolder(folder);
  while (CSmsMessage* m = store.NextInFolder()) out.emplace_back(m->GetText());
  return out;
}

bool Exists(const char16_t* path) { return fs::exists(*platform::ResolveDevicePath(path)); }

// A message file of these texts in the Inbox, from one sender.
bool SaveInbox(std::initializer_list<const char16_t*> texts, const char16_t* path = u"\\smsdata.smf") {
  CSmsStore store;
  for (const char16_t* text : texts) {
    CSmsMessage m;
    m.SetText(text);
    m.SetNumber(u"+4917012345");
    store.AddMessage(m, SMS_FOLDER_INBOX);
  }
  return store.Save(path, true);
}

CSmsView* g_createdPage = nullptr;

class KalumoLoad1 : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);
  }
  void TearDown() override {
    testsupport::EndProgram();
    testsupport::UnregisterProgramPages();
    uitest::UiTest::TearDown();
  }
  CSmsView* StartProgram() {
    Program().SetCommandLine({u"Load1"});
    EXPECT_TRUE(Program().InitInstance());
    frame = Program().Frame();
    if (!frame) return nullptr;
    EXPECT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    EXPECT_EQ(frame->m_nCurrentPage, CSmsView::kPageIndex);
    if (g_pProfile) g_pProfile->CombinedSMSStorage = 1;
    auto* page = dynamic_cast<CSmsView*>(frame->GetPage(CSmsView::kPageIndex));
    // The page is drawn before its messages are in.
    EXPECT_TRUE(page && driver.RunUntil([&] { return !page->IsStoreReadPending(); }, 60000));
    return page;
  }
  // again: the process goes on to a second start, so the frame's end must
  // not end the message loop as it ends the program's.
  void Quit(bool again = false) {
    if (again) Program().SetMainWindow(nullptr);
    driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
    frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
    EXPECT_TRUE(WaitForEnd());
  }
  // Starts the simulated phone; its settings file is the program's last
  // data file.
  void StartPhone(phonesim::PhoneSim& sim) {
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(sim, u"\\My Documents\\Simulated"));
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Simulated.klf"), platform::RegResult::Ok);
  }
  // Waits for the program to end, whatever ended it.
  bool WaitForEnd() {
    bool ended = driver.RunUntil([&] { return !frame->IsAlive(); }, 60000);
    Program().ExitInstance();
    frame = nullptr;
    return ended;
  }
  void Command(uint32_t id) {
    frame->SendMessage(ui::WM_COMMAND, id, 0);
    driver.Pump();
  }
  CMainFrame* frame = nullptr;
};

TEST_F(KalumoLoad1, MessagesAndFoldersSurviveARestartNoneTwice) {
  ASSERT_FALSE(Exists(u"\\smsdata.smf"));
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.AddMessage(phonesim::StoredMessage{
      "SM", 1, 0, phonesim::ToHex(phonesim::BuildDeliver("+491710760000", "+491701111111", u"Hallo Kalumo", {2025, 5, 2, 12, 0, 0, 0}))});
  phonesim::PhoneSim sim(std::move(state));
  ASSERT_NO_FATAL_FAILURE(StartPhone(sim));
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(sim, u"\\My Documents\\Other"));
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  {
    CUnicodeTextFile file;  // as the installer leaves it
    ASSERT_TRUE(file.Open(CSmsView::kPredefinedFile, TextFileAccess::Write, TextFileCreation::CreateAlways));
    for (const char16_t* line : {u"Call me back", u"On my way"}) {
      file.AddField(line);
      file.WriteLineBuffer();
    }
    ASSERT_TRUE(file.Close());
  }

  CSmsView* page = StartProgram();
  ASSERT_TRUE(page);
  CSmsStore& store = page->Store();
  EXPECT_EQ(Texts(store, 700), (std::vector<WString>{u"Call me back", u"On my way"}));
  EXPECT_TRUE(Exists(u"\\smsdata.smf"));
  EXPECT_FALSE(Exists(CSmsView::kPredefinedFile));  // taken once saved

  // Receive, then read it by moving off it.
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
  Command(smscmd::kReceive);
  EXPECT_TRUE(driver.RunUntil([&] { return Texts(store, 400).size() == 1; }, 60000));
  ASSERT_EQ(page->GetItemCount(), 1);
  CSmsMessage* received = page->List().MessageAt(0);
  EXPECT_TRUE(received->IsNew());
  page->List().SetItemState(0, 0, ui::LVIS_SELECTED);
  EXPECT_FALSE(received->IsNew());
  uitest::PictureOf(driver, *frame, "sms_load1_inbox");

  // A new folder, and the message moved there.
  driver.Expect(Step::ForDialog(CNewFolderDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItem(CNewFolderDlg::kNameEdit), u"Kept");
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([](ui::Dialog& d) {
    d.PressButton(CFolderDlg::kNew);
    d.PressButton(ui::IDOK);
  }));
  Command(smscmd::kManageFolders);
  int kept = 0;
  ASSERT_TRUE(page->Folders().FindByName(u"Kept", &kept));
  page->List().SetItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = dynamic_cast<CFolderDlg&>(d);
    ui::TreeItem root = dlg.Tree().GetRootItem();
    for (ui::TreeItem i = dlg.Tree().GetChildItem(root); i; i = dlg.Tree().GetNextSiblingItem(i))
      if (static_cast<int>(dlg.Tree().GetItemData(i)) == kept) dlg.Tree().SelectItem(i);
    d.PressButton(CFolderDlg::kMove);
  }));
  Command(smscmd::kCopyMove);
  EXPECT_EQ(Texts(store, kept), std::vector<WString>{u"Hallo Kalumo"});

  // A predefined text deleted.
  page->SetCurrentFolder(700);
  page->RefreshView();
  page->List().SetItemState(-1, 0, ui::LVIS_SELECTED);
  page->List().SetItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
  Command(smscmd::kDelete);
  EXPECT_EQ(Texts(store, 700).size(), 1u);
  EXPECT_EQ(Texts(store, 600).size(), 1u);

  // Another data file: the messages stay as they are.
  const size_t messages = store.Count(), folders = page->Folders().Entries().size();
  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(u"\\My Documents\\Other.klf"));
  Command(cmd::kOpenDataFile);
  EXPECT_EQ(frame->DataFilePath(), u"\\My Documents\\Other.klf");
  EXPECT_EQ(store.Count(), messages);
  EXPECT_EQ(page->Folders().Entries().size(), folders);

  // Another program leaves an Outbox file for the next start.
  CSmsMessage outgoing;
  outgoing.SetDestination(u"+4930999");
  outgoing.EncodeText(u"From another program");
  uint8_t raw[kSmsRecordSize];
  SmsRecordToBytes(outgoing.m_record, raw);
  testsupport::WriteFileBytes(*platform::ResolveDevicePath(CSmsView::kOutboxImport),
                              std::vector<uint8_t>(raw, raw + sizeof raw));
  // And a Sent file that holds no message: told once, left as it is.
  const std::vector<uint8_t> noise(2 * kSmsRecordSize, 0xA7);
  testsupport::WriteFileBytes(*platform::ResolveDevicePath(CSmsView::kSentImport), noise);
  Quit(true);

  driver.ClearLog();
  driver.Expect(Step::ForMessage(kTextImportUnread).Snapshot("sms_import_unread").Answer(ui::IDOK));
  page = StartProgram();
  ASSERT_TRUE(page);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  auto told = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, u"The message file \\PAVRINXS.DAT could not be read, so its messages were not taken into the "
                          u"message store. It is left as it is.");
  ui::InputPanel::Show();
  driver.Expect(Step::ForMessage(kTextImportUnread).Snapshot("sms_import_unread_panel_raised").Answer(ui::IDOK));
  ui::MessageBox(Program().Frame(), told[0].text, told[0].caption, told[0].type, told[0].id);
  ui::InputPanel::Hide();
  // The frame takes the files again at every activation: no second box.
  page->OnFrameActivated();
  EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Message).size(), 2u);
  EXPECT_EQ(testsupport::ReadFileBytes(*platform::ResolveDevicePath(CSmsView::kSentImport)), noise);
  CSmsStore& again = page->Store();
  ASSERT_TRUE(page->Folders().FindByName(u"Kept", &kept));
  EXPECT_EQ(page->Folders().Entries().size(), folders);
  EXPECT_EQ(Texts(again, kept), std::vector<WString>{u"Hallo Kalumo"});
  EXPECT_EQ(Texts(again, 700), std::vector<WString>{u"On my way"});
  EXPECT_EQ(Texts(again, 600), std::vector<WString>{u"Call me back"});
  EXPECT_EQ(Texts(again, 300), std::vector<WString>{u"From another program"});
  EXPECT_EQ(again.Count(), messages + 1);
  EXPECT_FALSE(Exists(CSmsView::kOutboxImport));
  Quit();
  sim.Stop();
}

}  // namespace

namespace {

// A read of the message file held on its worker until released (or until
// the store closes), and how many reads reached it.
class HeldRead {
 public:
  HeldRead() {
    CSmsStore::SetReadHookForTests([this](const std::atomic<bool>& stop) {
      std::unique_lock<std::mutex> lock(m_mutex);
      ++m_reads;
      m_changed.notify_all();
      // A close sets stop without a word to this wait: it looks again often.
      for (int i = 0; i < 6000 && !m_released && !stop; ++i) m_changed.wait_for(lock, std::chrono::milliseconds(10));
    });
  }
  ~HeldRead() {
    Release();
    CSmsStore::SetReadHookForTests({});
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }
  int Reads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reads;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_reads = 0;
  bool m_released = false;
};

}  // namespace

// Started on another page, the program leaves the message file unread; the
// message page, shown by tap, reads it on a worker and says so meanwhile.
// A new message's receive given during the read waits for it, and a close
// during the read leaves the file as it was; every message is there after.
TEST_F(KalumoLoad1, OnAnotherFirstPageTheMessagesAreReadWhenNeededAndNothingIsLost) {
  ASSERT_TRUE(SaveInbox({u"Alt 1", u"Alt 2", u"Alt 3"}));
  const auto file = *platform::ResolveDevicePath(u"\\smsdata.smf");
  const std::vector<uint8_t> before = testsupport::ReadFileBytes(file);
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.AddMessage(phonesim::StoredMessage{
      "SM", 1, 0, phonesim::ToHex(phonesim::BuildDeliver("+491710760000", "+491701111111", u"Hallo Kalumo", {2025, 5, 2, 12, 0, 0, 0}))});
  phonesim::PhoneSim sim(std::move(state));
  ASSERT_NO_FATAL_FAILURE(StartPhone(sim));
  auto start = [&]() -> CSmsView* {
    Program().SetCommandLine({u"Load0"});
    EXPECT_TRUE(Program().InitInstance());
    frame = Program().Frame();
    if (!frame || !driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000)) return nullptr;
    return dynamic_cast<CSmsView*>(frame->GetPage(CSmsView::kPageIndex));
  };
  auto showMessagesByTap = [&] {
    CQueryBar& bar = frame->TitleBar();
    driver.Paint(bar);
    ui::Rect title = frame->GetCurrentPage()->m_titleButton;
    driver.Tap(bar, {title.left + 2, title.top + title.Height() / 2});
    ASSERT_TRUE(frame->GetFunctionList()->m_bShown);
    driver.TapListItem(*frame->GetFunctionList(), CSmsView::kPageIndex);
    ASSERT_EQ(frame->m_nCurrentPage, CSmsView::kPageIndex);
  };

  for (bool closeDuringRead : {true, false}) {
    SCOPED_TRACE(closeDuringRead ? "closed during the read" : "a new message during the read");
    HeldRead held;
    CSmsView* page = start();
    ASSERT_TRUE(page);
    EXPECT_EQ(frame->m_nCurrentPage, 0);
    EXPECT_TRUE(page->IsStoreReadPending());
    EXPECT_FALSE(page->Store().IsLoaded());
    EXPECT_EQ(held.Reads(), 0);  // not even started at the start

    ASSERT_NO_FATAL_FAILURE(showMessagesByTap());
    ASSERT_TRUE(driver.RunUntil([&] { return held.Reads() == 1; }, 60000));
    EXPECT_EQ(page->Header().Line1(), u"Reading the messages...");
    EXPECT_EQ(page->GetItemCount(), 0);
    // Not "0 Record(s)": none read is not none there.
    EXPECT_EQ(frame->StatusLine().LeftText(), u" Reading the messages...");
    uitest::PicturesWithPanel(driver, *frame, "sms_page_reading");
    if (closeDuringRead) {
      Quit(true);
      testsupport::EndProgram();  // the program's end: its objects go, the read stops
      EXPECT_EQ(testsupport::ReadFileBytes(file), before);
      continue;
    }
    driver.Expect(Step::ForMessage(65215).Answer(ui::IDYES));
    frame->SendMessage(WM_PHONE_NEW_SMS, 0, 1);
    EXPECT_EQ(driver.PendingSteps(), 0u);
    EXPECT_TRUE(page->IsStoreReadPending());  // the receive waits for the file
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
    held.Release();
    EXPECT_TRUE(driver.RunUntil([&] { return Texts(page->Store(), 400).size() == 4; }, 60000));
    EXPECT_EQ(Texts(page->Store(), 400),
              (std::vector<WString>{u"Alt 1", u"Alt 2", u"Alt 3", u"Hallo Kalumo"}));
    EXPECT_TRUE(driver.RunUntil([&] { return page->GetItemCount() == 4; }, 60000));
    EXPECT_EQ(page->Header().Line1().find(u"Reading"), WString::npos);
    EXPECT_EQ(frame->StatusLine().LeftText(), u" 4 Record(s)");
    uitest::PicturesWithPanel(driver, *frame, "sms_page_read");
    Quit(true);
  }
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(u"\\smsdata.smf"));
  EXPECT_EQ(Texts(saved, 400), (std::vector<WString>{u"Alt 1", u"Alt 2", u"Alt 3", u"Hallo Kalumo"}));
  sim.Stop();
}

// Started on the message page, the window is drawn while the message file
// is still read: the page says so, a command given meanwhile runs once the
// messages are in, and they all come.
TEST_F(KalumoLoad1, OnTheMessagePageFirstTheWindowIsDrawnWhileTheMessagesAreRead) {
  ASSERT_TRUE(SaveInbox({u"Erste", u"Zweite", u"Dritte"}));
  phonesim::PhoneSim sim(phonesim::PhoneState::Default());
  ASSERT_NO_FATAL_FAILURE(StartPhone(sim));
  HeldRead held;
  Program().SetCommandLine({u"Load1"});
  ASSERT_TRUE(Program().InitInstance());
  frame = Program().Frame();
  ASSERT_TRUE(frame);
  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  auto* page = dynamic_cast<CSmsView*>(frame->GetPage(CSmsView::kPageIndex));
  ASSERT_TRUE(page);
  EXPECT_EQ(held.Reads(), 1);
  EXPECT_TRUE(page->IsStoreReadPending());
  EXPECT_EQ(page->Header().Line1(), u"Reading the messages...");
  EXPECT_EQ(frame->StatusLine().LeftText(), u" Reading the messages...");
  uitest::PicturesWithPanel(driver, *frame, "sms_first_page_reading");
  Command(smscmd::kSelectAll);  // waits for the messages
  EXPECT_EQ(page->GetItemCount(), 0);

  held.Release();
  ASSERT_TRUE(driver.RunUntil([&] { return page->GetItemCount() == 3; }, 60000));
  EXPECT_FALSE(page->IsStoreReadPending());
  EXPECT_EQ(Texts(page->Store(), 400), (std::vector<WString>{u"Erste", u"Zweite", u"Dritte"}));
  EXPECT_EQ(page->List().GetSelectedCount(), 3);
  EXPECT_EQ(page->Header().Line1().find(u"Reading"), WString::npos);
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 3 Record(s)");
  uitest::PicturesWithPanel(driver, *frame, "sms_first_page_read");
  Quit();
  sim.Stop();
}

// Started on the message page, the page takes in the messages of the file
// that is its own once the data file is open: one read while the start
// asked for the data file's password is read again when the setting names
// another file by then, or when the file was written anew meanwhile.
TEST_F(KalumoLoad1, TheMessagesTakenInAreOfTheFileThatIsThePagesOnceTheDataFileOpens) {
  phonesim::PhoneSim sim(phonesim::PhoneState::Default());
  ASSERT_NO_FATAL_FAILURE(StartPhone(sim));
  // The phonebook page asks for the password.
  CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
  CMainFrame::SetPageCreator(CSmsView::kPageIndex, +[]() -> CPageView* {
    return g_createdPage = static_cast<CSmsView*>(CSmsView::CreatePage());
  });
  auto& reg = platform::Registry::Instance();
  for (bool otherFile : {true, false}) {
    SCOPED_TRACE(otherFile ? "the setting names another file" : "the file was written anew");
    ASSERT_TRUE(SaveInbox({u"Alt 1", u"Alt 2"}));
    ASSERT_EQ(reg.SetString(*reg.CreateKey(CSmsView::kRegistryKey), u"SMSDATA", u"\\smsdata.smf"), platform::RegResult::Ok);
    {
      CPhonebookDoc doc;
      ASSERT_TRUE(doc.SaveFile(u"\\My Documents\\Simulated.klf", true, u"secret"));
    }
    g_createdPage = nullptr;
    driver.Expect(Step::ForDialog(CPasswordDlg::kDialogId).Then([&](ui::Dialog& d) {
      // The page began reading its file as it was made.
      ASSERT_TRUE(g_createdPage);
      ASSERT_TRUE(
          testsupport::WaitUntil([&] { return g_createdPage->Store().IsLoadDone(); }, std::chrono::seconds(60)));
      if (otherFile) {
        ASSERT_TRUE(SaveInbox({u"Neu"}, u"\\other.smf"));
        ASSERT_EQ(reg.SetString(*reg.CreateKey(CSmsView::kRegistryKey), u"SMSDATA", u"\\other.smf"), platform::RegResult::Ok);
      } else {
        ASSERT_TRUE(SaveInbox({u"Neu"}));
      }
      driver.SetText(*d.GetDlgItem(CPasswordDlg::kMaskedPassword), u"secret");
      d.PressButton(ui::IDOK);
    }));
    CSmsView* page = StartProgram();
    ASSERT_TRUE(page);
    EXPECT_EQ(driver.PendingSteps(), 0u);
    EXPECT_EQ(Texts(page->Store(), 400), std::vector<WString>{u"Neu"});
    EXPECT_EQ(page->GetItemCount(), 1);
    Quit(true);
  }
  sim.Stop();
}

// Every folder out to a storage card in UTF-8, every message deleted through
// the page and the user folder gone, a restart, and all of it back from the
// card with its times; still there after the next restart.
TEST_F(KalumoLoad1, AllFoldersGoToACardAndComeBackAfterEveryMessageWasDeleted) {
  phonesim::PhoneSim sim(phonesim::PhoneState::Default());
  ASSERT_NO_FATAL_FAILURE(StartPhone(sim));
  auto cards = testsupport::MakeTempDir("cards");
  fs::create_directories(cards / "Storage Card");
  platform::SetStorageCardFolders(std::vector<std::string>{(cards / "Storage Card").string()});

  CSmsView* page = StartProgram();
  ASSERT_TRUE(page);
  CSmsStore& store = page->Store();
  store.DeleteAll();
  int work = page->Folders().CreateFolder(u"Travel, 2030");
  ASSERT_GT(work, 0);
  smstest::Received(store, 400, u"+49170111", u"Ankomme um 8, bis dann", smstest::Stamp(2004, 2, 29, 8, 15, 0));
  smstest::Received(store, work, u"+49170222", WString(300, u'z'), smstest::Stamp(2030, 7, 1, 12, 0, 30));
  smstest::Written(store, 500, u"+4930333", u"Zeile 1\nZeile 2", smstest::Stamp(2025, 12, 31, 23, 59, 59));
  ASSERT_TRUE(store.Save(page->DataPath().c_str(), true));
  auto contents = [](CSmsView* p) {
    std::vector<std::string> out;
    for (const auto& m : p->Store().Messages()) {
      if (m->m_bLaterPart) continue;
      WString folder;
      p->Folders().GetName(m->m_nFolder, folder);
      const SmsTimeStamp& t = m->m_record.timeStamp;
      out.push_back(platform::Utf16ToUtf8(folder + u": " + m->GetText()) + " " + std::to_string(t.year) + "/" +
                    std::to_string(t.month) + "/" + std::to_string(t.day) + " " + std::to_string(t.hour) + ":" +
                    std::to_string(t.minute) + ":" + std::to_string(t.second));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> before = contents(page);
  ASSERT_EQ(before.size(), 3u);

  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\Storage Card\\All.csv"));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Then([](ui::Dialog& d) {
    d.CheckDlgButton(CFolderDlg::kExportAll, 1);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([this](ui::Dialog& d) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CSmsEncodingDlg::kCodePageCombo);
    for (int i = 0; i < combo->GetCount(); ++i)
      if (combo->GetItemData(i) == 65001) driver.SelectComboItem(*combo, i);
    d.PressButton(ui::IDOK);
  }));
  Command(smscmd::kExport);
  ASSERT_TRUE(fs::exists(cards / "Storage Card" / "All.csv"));

  // Every message to Deleted, then out of Deleted; the user folder deleted.
  for (int folder : {400, work, 500, 600}) {
    page->SetCurrentFolder(folder);
    page->RefreshView();
    Command(smscmd::kSelectAll);
    driver.Expect(Step::ForMessage(kTextDeleteSelected).Answer(ui::IDYES));
    Command(smscmd::kDelete);
  }
  EXPECT_EQ(store.Count(), 0u);
  ASSERT_TRUE(page->Folders().Delete(work));
  Quit(true);

  page = StartProgram();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->Store().Count(), 0u);
  EXPECT_FALSE(page->Folders().FindByName(u"Travel, 2030"));
  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).ChooseFile(u"\\Storage Card\\All.csv"));
  driver.Expect(Step::ForDialog(CFolderDlg::kDialogId).Press(ui::IDOK));  // the root: by folder lines
  driver.Expect(Step::ForDialog(CSmsEncodingDlg::kDialogId).Then([this](ui::Dialog& d) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CSmsEncodingDlg::kCodePageCombo);
    for (int i = 0; i < combo->GetCount(); ++i)
      if (combo->GetItemData(i) == 65001) driver.SelectComboItem(*combo, i);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));  // the import's progress
  Command(smscmd::kImport);
  EXPECT_TRUE(page->Folders().FindByName(u"Travel, 2030"));
  EXPECT_EQ(contents(page), before);
  Quit(true);

  page = StartProgram();
  ASSERT_TRUE(page);
  EXPECT_EQ(contents(page), before);
  Quit();
  platform::SetStorageCardFolders(std::nullopt);
  sim.Stop();
}

// The settings sheet saved with a new message file, another validity and
// "Auto download SMS" changed: the restart question ends the program through
// its Exit command, and the next start has every setting, the messages and
// the user folder in the new file, and the flag in the phone settings file.
TEST_F(KalumoLoad1, SettingsSurviveTheRestartTheSheetAsksFor) {
  phonesim::PhoneSim sim(phonesim::PhoneState::Default());
  ASSERT_NO_FATAL_FAILURE(StartPhone(sim));

  CSmsView* page = StartProgram();
  ASSERT_TRUE(page);
  const bool autoBefore = frame->GetPhoneLink()->GetAutoDownloadSms();
  int kept = page->Folders().CreateFolder(u"Kept");
  ASSERT_GT(kept, 0);
  ASSERT_TRUE(smstest::Received(page->Store(), kept, u"+4930222", u"Im Ordner", smstest::Stamp(2025, 6, 1, 8, 0)));
  ASSERT_TRUE(page->Store().Save(page->DataPath().c_str(), true));

  const WString moved = u"\\My Documents\\Kalumo.smf";
  driver.Expect(Step::ForCaption(u"Settings").Then([&](ui::Dialog& d) {
    auto& s = dynamic_cast<CSMSSettingSheet&>(d);
    driver.SelectComboItem(*s.m_general.GetDlgItemAs<ui::ComboBox>(CSMSSettingPage::kValidityCombo), 5);
    s.SetActivePage(1);
    driver.Click(*s.m_receive.GetDlgItem(CReceivePage::kAutoDownload));
    s.SetActivePage(2);
    driver.Click(*s.m_send.GetDlgItem(CSendModePage::kRemove0));
    s.SetActivePage(3);
    driver.SetText(*s.m_data.GetDlgItem(CDataSettingPage::kPathEdit), moved);
    s.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(kTextSaveSettings).Answer(ui::IDYES));
  driver.Expect(Step::ForMessage(kTextRestartNow).Answer(ui::IDYES));
  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  // The program goes on to a second start: the frame's end must not end
  // the message loop as it ends the program's.
  Program().SetMainWindow(nullptr);
  frame->SendMessage(ui::WM_COMMAND, smscmd::kSettings, 0);
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(driver.PendingSteps(), 0u);

  page = StartProgram();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->DataPath(), moved);
  ASSERT_TRUE(page->Folders().FindByName(u"Kept", &kept));
  page->Store().BeginFolder(kept);
  CSmsMessage* m = page->Store().NextInFolder();
  ASSERT_TRUE(m);
  EXPECT_EQ(WString(m->GetText()), u"Im Ordner");
  EXPECT_EQ(page->Settings().Record().validityCode, 255);
  EXPECT_EQ(frame->GetPhoneLink()->GetAutoDownloadSms(), !autoBefore);
  ASSERT_TRUE(g_pProfile);
  EXPECT_EQ(g_pProfile->NewMessageIndication != 0, !autoBefore);
  uint32_t remove0 = 0;
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.GetDword(*reg.OpenKey(CSmsView::kRegistryKey), u"Remove0", &remove0), platform::RegResult::Ok);
  EXPECT_EQ(remove0, 1u);
  EXPECT_TRUE(driver.Failures().empty());

  Quit(true);
  sim.Stop();
}
