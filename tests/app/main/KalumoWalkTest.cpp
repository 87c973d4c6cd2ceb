// Kalumo with all five pages against the simulated phone, as a user drives
// it: every page reaches every other one by taps (the title button and the
// function list, and the dialer's own page buttons, since the dialer hides
// the title bar), and the page left last is the one the next start shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/dialer/CDialerView.h"
#include "app/media/CLogoView.h"
#include "app/media/CRingtoneView.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/shell/CFunctionList.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CFolderTree.h"
#include "app/sms/CSmsStore.h"
#include "app/sms/CSmsView.h"
#include "phone/CCommSettingsDlg.h"
#include "phone/CConnectionManager.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Registry.h"
#include "platform/ui/Dialog.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kDialer = CDialerView::kPageIndex;
constexpr uint32_t kDispCommands[5] = {cmd::kDispPB, cmd::kDispSMS, cmd::kDisplayDialer, cmd::kDispLOGO, cmd::kDispRT};

class KalumoWalk : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::Clock::SetScale(0.2);
    sim = testsupport::StartExamplePhone();
    ASSERT_TRUE(sim);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, u"\\My Documents\\Phone"));
    {
      CPhonebookDoc doc;
      ASSERT_TRUE(doc.SaveFile(u"\\My Documents\\Phone.klf", false, u""));
    }
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Phone.klf"), platform::RegResult::Ok);
    testsupport::RegisterProgramPages();
  }
  void TearDown() override {
    if (frame && frame->IsAlive()) Quit();
    testsupport::UnregisterProgramPages();
    if (sim) sim->Stop();
    uitest::UiTest::TearDown();
  }
  void Start(const char16_t* word) {
    app = std::make_unique<CKalumoApp>();
    if (word) app->SetCommandLine({word});
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  }
  void Quit() {
    testsupport::ExitProgram(driver, *app, frame);
    app.reset();
    frame = nullptr;
  }
  int Current() const { return frame->m_nCurrentPage; }
  // One tap or two, as the current page offers its way to page `to`.
  void GoByTaps(int to) {
    if (Current() == kDialer) {
      // The dialer's command bar carries a button for each other page.
      CCeCommandBar2& bar = frame->CommandBar();
      int index = bar.CommandToIndex(kDispCommands[to]);
      ASSERT_GE(index, 0) << "no button to page " << to;
      driver.PressBarButton(bar, index);
    } else {
      CPageView* page = frame->GetCurrentPage();
      ASSERT_TRUE(frame->TitleBar().IsWindowVisible()) << Current();
      const ui::Rect& b = page->m_titleButton;
      driver.Tap(frame->TitleBar(), {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
      CFunctionList& list = *frame->GetFunctionList();
      ASSERT_TRUE(driver.RunUntil([&] { return list.m_bShown != 0 && list.IsWindowVisible(); }, 20000));
      driver.TapListItem(list, to);
    }
    ASSERT_TRUE(driver.RunUntil([&] { return Current() == to; }, 20000)) << "stuck on " << Current();
  }

  // A choice from the File menu, opened by a tap on its bar button.
  void ChooseFromFileMenu(uint32_t command) {
    CCeCommandBar2& bar = frame->CommandBar();
    for (int i = 0; i < bar.GetButtonCount(); ++i) {
      ui::TBBUTTON b;
      ASSERT_TRUE(bar.GetButton(i, &b));
      if (!(b.fsStyle & ui::TBSTYLE_DROPDOWN) || !b.menu) continue;
      driver.Expect(ui::Step::ForMenu().Choose(command));
      driver.TapScreen(bar, bar.ClientToScreen(bar.GetItemRect(i)).Center());
      return;
    }
    FAIL() << "no File menu on page " << Current();
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  std::unique_ptr<CKalumoApp> app;
  CMainFrame* frame = nullptr;
};

TEST_F(KalumoWalk, EveryPageReachesEveryOtherByTapsAndTheLastOneComesBack) {
  Start(u"Load4");
  ASSERT_EQ(Current(), kDialer);
  EXPECT_FALSE(frame->TitleBar().IsWindowVisible());
  uitest::PictureOf(driver, *frame, "walk_dialer_with_page_buttons");
  for (int from = 0; from < 5; ++from) {
    for (int to = 0; to < 5; ++to) {
      if (to == from) continue;
      SCOPED_TRACE(testing::Message() << from << " -> " << to);
      if (Current() != from) GoByTaps(from);
      GoByTaps(to);
      if (HasFatalFailure()) return;
      // The dialer alone hides the title bar and the status line.
      EXPECT_EQ(frame->TitleBar().IsWindowVisible(), to != kDialer);
    }
  }
  // Left on the messages, the next start shows them, not the dialer.
  GoByTaps(CSmsView::kPageIndex);
  Quit();
  auto& reg = platform::Registry::Instance();
  auto key = reg.OpenKey(CMainFrame::kRegistryKey);
  ASSERT_TRUE(key);
  uint32_t last = 99;
  EXPECT_EQ(reg.GetDword(*key, u"LastFolderIndex", &last), platform::RegResult::Ok);
  EXPECT_EQ(last, static_cast<uint32_t>(CSmsView::kPageIndex));
}

// Started on the phonebook page, the program reads the book while the frame
// is built; a file put in its place meanwhile is the book the page shows.
TEST_F(KalumoWalk, StartedOnThePhonebookItShowsTheWholeBookOfTheFileAsItIsWhenOpened) {
  constexpr int kEntries = 3000;
  const char16_t* kBook = u"\\My Documents\\Phone.klf";
  auto write = [&](const char16_t* path, const char16_t* first) {
    CPhonebookDoc doc;
    doc.SetMemoryRanges(1, kEntries, 1, 250);
    for (int i = 0; i < kEntries; ++i) {
      CPhonebookEntryEx e;
      e.SetMemory(MEMORY_PHONE);
      e.SetLocation(i + 1);
      // Filed against the order of the names.
      e.SetName((platform::WString(first) + platform::FormatText(u" %04d", kEntries - i)).c_str());
      e.SetGeneralNumber(platform::FormatText(u"+4930%05d", i).c_str());
      e.m_nPreferredKind = NUMBER_GENERAL;
      ASSERT_NE(doc.AddEntry(e), nullptr);
    }
    ASSERT_TRUE(doc.SaveFile(path, false, u""));
  };
  write(kBook, u"Anna");
  write(u"\\My Documents\\Next.klf", u"Bert");
  app = std::make_unique<CKalumoApp>();
  app->SetCommandLine({u"Load0"});
  ASSERT_TRUE(app->InitInstance());
  frame = app->Frame();
  auto* page = static_cast<CPhonebookView*>(frame->GetPage(CPhonebookView::kPageIndex));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !page->Document().IsReadingAhead(); }));
  // Before the frame opens the data file.
  ASSERT_FALSE(frame->IsDataFileRead());
  std::filesystem::rename(*platform::ResolveDevicePath(u"\\My Documents\\Next.klf"),
                          *platform::ResolveDevicePath(kBook));
  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  CPhonebookListCtrl& list = page->List();
  ASSERT_EQ(list.GetItemCount(), kEntries);
  EXPECT_EQ(list.GetItemText(0, 0), u"Bert 0001");
  EXPECT_EQ(list.GetItemText(kEntries - 1, 0), u"Bert " + platform::FormatText(u"%04d", kEntries));
  uitest::PicturesWithPanel(driver, *frame, "phonebook_start_whole_book");
}

TEST_F(KalumoWalk, SettingsThatFailToApplyLeaveThePagesAPhoneThatWorks) {
  Start(u"Load4");
  ASSERT_EQ(Current(), kDialer);
  // File > Settings... on a port that cannot open: the test of the link
  // fails, the dialog stays, and Cancel keeps the settings in force. The
  // manager built the phone interface again meanwhile.
  const platform::WString gone = platform::Utf8ToUtf16((testsupport::MakeTempDir("ports") / "gone").string());
  using ui::Step;
  driver.Expect(Step::ForDialog(CCommSettingsDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItem(CCommSettingsDlg::kPortId), gone);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForMessage(1).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(3).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(CCommSettingsDlg::kDialogId).Press(ui::IDCANCEL));
  ChooseFromFileMenu(cmd::kSettings);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  driver.Pump();

  // The File menu again: its update reads the link's phone interface,
  // which is the one the manager holds now, and it reaches the phone.
  driver.Expect(Step::ForDialog(CCommSettingsDlg::kDialogId).Press(ui::IDCANCEL));
  ChooseFromFileMenu(cmd::kSettings);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 60000));
  CPhoneLink& link = *frame->GetPhoneLink();
  ASSERT_NE(link.GetPhone(), nullptr);
  EXPECT_EQ(link.GetPhone(), link.GetManager()->GetPhoneInterface());
  EXPECT_EQ(g_pPhone, link.GetPhone());
  // A session brings the link up without the settings being attached
  // again (as the dialer's own reads do): the phone's calls reach the dialer.
  const size_t before = sim->GetTranscript().Records().size();
  CPhoneInterface* phone = link.GetPhone();
  ASSERT_TRUE(phone->BeginSession(SESSION_GENERAL, 0));
  phone->EndSession();
  EXPECT_TRUE(link.IsConnected());
  EXPECT_GT(sim->GetTranscript().Records().size(), before);
  auto* dialer = dynamic_cast<CDialerView*>(frame->GetCurrentPage());
  ASSERT_NE(dialer, nullptr);
  sim->IncomingCall("+491701234567");
  EXPECT_TRUE(driver.RunUntil([&] { return dialer->m_line.GetCallerNumber() == u"+491701234567"; }, 60000));
  sim->FarEndHangsUp();
  EXPECT_TRUE(driver.Failures().empty()) << (driver.Failures().empty() ? "" : driver.Failures().front());
}

TEST_F(KalumoWalk, TheFolderButtonOpensTheTreeAndEveryFolderIsReachedByTaps) {
  Start(u"Load1");
  auto* page = dynamic_cast<CSmsView*>(frame->GetCurrentPage());
  ASSERT_NE(page, nullptr);
  CFolderTree& tree = page->Tree();
  for (int folder : {SMS_FOLDER_OUTBOX, SMS_FOLDER_SENT, SMS_FOLDER_DELETED, SMS_FOLDER_INBOX}) {
    SCOPED_TRACE(folder);
    // Every tap on the folder button opens the tree: no repaint closes it.
    const ui::Rect& b = page->m_listTitleButton;
    driver.Tap(frame->TitleBar(), {(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    driver.Pump();
    ASSERT_TRUE(tree.IsWindowVisible());
    ASSERT_TRUE(page->GetVisiblePane());
    if (folder == SMS_FOLDER_OUTBOX) uitest::PictureOf(driver, *frame, "walk_sms_folder_tree");
    ui::TreeItem item = 0;
    for (ui::TreeItem i = tree.GetChildItem(tree.GetRootItem()); i; i = tree.GetNextSiblingItem(i))
      if (static_cast<int>(tree.GetItemData(i)) == folder) item = i;
    ASSERT_TRUE(item);
    driver.TapTreeItem(tree, item);
    ASSERT_TRUE(driver.RunUntil([&] { return page->CurrentFolder() == folder; }, 20000));
    EXPECT_FALSE(tree.IsWindowVisible());
  }
}

}  // namespace
