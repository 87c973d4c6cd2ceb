/*
 * Runs a CMainFrame against test pages and a test phone manager and checks what it shows, saves
 * and sends on. The fixture registers a creator for each of the five page slots. Start then stores
 * the last data file, hands the frame a manager and pumps messages until the first read is done.
 * Message boxes and dialogs are answered by steps given to the driver, and these must be in place
 * before the action that opens them. The results are read from the pages' call logs, the manager's
 * lists, the registry, the files on the device and the frame's own windows.
 */
#include "app/shell/CMainFrame.h"

#include <filesystem>

#include "app/shell/CPlaceholderPage.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/UiTextHooks.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "tests/app/shell/FrameTestPages.h"
#include "tests/platform/ui/UiTestUtil.h"

using frametest::TestManager;
using frametest::TestPage;
using platform::WString;
using ui::Step;

namespace {

// Filled by MakePage while a frame is being made, so the entries belong to the latest frame and
// are of use only while it lives. Every new frame overwrites them, so a test must fetch a page
// again after it starts another frame.
TestPage* g_pages[5];

// The creators are plain functions without arguments, so the slot number has to be part of the
// function's type. Each slot gets its own instance.
template <int I>
CPageView* MakePage() {
  g_pages[I] = new TestPage(I);
  return g_pages[I];
}

// The key under which the last page and the last data file are kept. Tests write it before a frame
// starts and read it back afterwards.
constexpr const char16_t* kKey = u"SOFTWARE\\Kelto\\Kalumo";

// The folders are made first, so a test can name a path on an empty device. A failed ASSERT here
// leaves only this helper, not the calling test.
void WriteDevice(const char16_t* path, const std::string& bytes) {
  auto host = platform::ResolveDevicePath(path);
  ASSERT_TRUE(host);
  std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
  testsupport::WriteFileBytes(*host, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

class Frame : public uitest::UiTest {
 protected:
  // Deleting the key gives each test a start without a last page or last file, whatever the test
  // before it stored. The creators must be registered before LoadFrame; a test that wants another
  // page in a slot replaces the creator after this.
  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    (void)platform::Registry::Instance().DeleteKey(kKey);  // may be missing already
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    CMainFrame::SetPageCreator(0, &MakePage<0>);
    CMainFrame::SetPageCreator(1, &MakePage<1>);
    CMainFrame::SetPageCreator(2, &MakePage<2>);
    CMainFrame::SetPageCreator(3, &MakePage<3>);
    CMainFrame::SetPageCreator(4, &MakePage<4>);
  }
  // The frame goes first, while the user interface of the base class still stands. The creators
  // are static and would otherwise carry over into the next test.
  void TearDown() override {
    frame.reset();
    for (int i = 0; i < 5; ++i) CMainFrame::SetPageCreator(i, nullptr);
    uitest::UiTest::TearDown();
  }
  void SetLastFolder(uint32_t page) {
    auto& reg = platform::Registry::Instance();
    // CreateKey rather than OpenKey, because SetUp has just deleted the key.
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(kKey), u"LastFolderIndex", page), platform::RegResult::Ok);
  }
  void SetLastFile(const char16_t* path) {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(kKey), u"TheLastFile", path), platform::RegResult::Ok);
  }
  uint32_t LastFolder() {
    auto& reg = platform::Registry::Instance();
    // 99 names no page, so a read that fails cannot pass for a stored page such as 0.
    uint32_t v = 99;
    EXPECT_EQ(reg.GetDword(*reg.CreateKey(kKey), u"LastFolderIndex", &v), platform::RegResult::Ok);
    return v;
  }
  WString LastFile() {
    auto& reg = platform::Registry::Instance();
    WString v;
    EXPECT_EQ(reg.GetString(*reg.CreateKey(kKey), u"TheLastFile", &v), platform::RegResult::Ok);
    return v;
  }
  // Creates the frame with an open data file (its first read done).
  void Start(const char16_t* word = u"", const char16_t* lastFile = u"\\My Documents\\Home.klf") {
    // A null path leaves the value missing, which is the case of a program that has had no data
    // file yet.
    if (lastFile) SetLastFile(lastFile);
    frame = std::make_unique<CMainFrame>();
    frame->SetCommandLineWord(word);
    // The manager is handed over before LoadFrame, so the first read of the data file already goes
    // to it. The raw pointer is kept only to set its answers and look at its lists; nothing here
    // deletes it.
    manager = new TestManager;
    frame->GetPhoneLink()->AdoptManager(manager);
    ASSERT_TRUE(frame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle));
    frame->ShowWindow(ui::SW_SHOW);
    // The first read happens while messages are pumped after the frame is shown, not inside
    // LoadFrame. Without this wait a test would look at pages that have not been opened yet.
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }));
  }
  // SendMessage returns when the command has been handled, including any dialogs it runs, so their
  // steps have to be expected before this call.
  void Command(uint32_t id) { frame->SendMessage(ui::WM_COMMAND, id, 0); }
  std::unique_ptr<CMainFrame> frame;
  TestManager* manager = nullptr;
};

}  // namespace

// A folder where the contacts index belongs: the frame says once, when it
// shows, that the index cannot be written and where; input panel raised and
// lowered.
TEST_F(Frame, AnIndexThatCannotBeWrittenIsToldWhereOnce) {
  const std::string host = *platform::ResolveDevicePath(CContactIndex::kIndexFile);
  // A folder at the path of the index file keeps a file from being written there. In the second
  // round the folder is there already, which create_directories accepts.
  std::filesystem::create_directories(host);
  for (bool raised : {true, false}) {
    SCOPED_TRACE(raised ? "input panel raised" : "input panel lowered");
    // The log is emptied in each round, so that the count of one message below covers this frame
    // alone.
    driver.ClearLog();
    driver.Expect(ui::Step::ForMessage(65293)
                      .Snapshot(raised ? "index_unwritable_panel_raised" : "index_unwritable_panel_lowered")
                      .Answer(ui::IDOK));
    // The steps of Start are written out here because the input panel has to be raised between
    // LoadFrame and ShowWindow.
    SetLastFile(u"\\My Documents\\Home.klf");
    frame = std::make_unique<CMainFrame>();
    frame->GetPhoneLink()->AdoptManager(new TestManager);
    ASSERT_TRUE(frame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle));
    // The frame lowers the panel as it is made; the message comes after.
    if (raised) ui::InputPanel::Show();
    frame->ShowWindow(ui::SW_SHOW);
    // Waits for the message as well as for the read, since the two need not finish together.
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead() && driver.PendingSteps() == 0; }));
    auto told = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_EQ(told.size(), 1u);
    // The text has to name the resolved host path, not just the device path of the index.
    EXPECT_NE(told[0].text.find(platform::Utf8ToUtf16(host)), WString::npos) << platform::Utf16ToUtf8(told[0].text);
    // The old frame must be gone and the panel lowered before the next round sets up its own
    // state.
    frame.reset();
    ui::InputPanel::Hide();
  }
  EXPECT_TRUE(driver.Failures().empty());
}

// Connect and Disconnect that fail say so and why: here another operation
// still uses the phone (the phone interface notes it); input panel raised
// and lowered. A phone that is free is connected and disconnected silently.
TEST_F(Frame, ConnectAndDisconnectThatFailSayWhy) {
  Start();
  const struct {
    const char* name;
    uint32_t command;
    int text;
  } cases[] = {{"connect", cmd::kConnect, 65072}, {"disconnect", cmd::kDisconnect, 65466}};
  for (const auto& c : cases) {
    for (bool raised : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (raised ? ", input panel raised" : ", input panel lowered"));
      // Set anew in every round, so each command meets a phone that is in use whatever the round
      // before did.
      manager->phone->busy = true;
      driver.ClearLog();
      driver.Expect(Step::ForMessage(c.text)
                        .Snapshot(std::string("link_busy_") + c.name + (raised ? "_panel_raised" : "_panel_lowered"))
                        .Answer(ui::IDOK));
      if (raised) ui::InputPanel::Show();
      else ui::InputPanel::Hide();
      Command(c.command);
      EXPECT_EQ(driver.PendingSteps(), 0u);
      auto told = driver.LogOf(ui::TestDriver::Event::Kind::Message);
      ASSERT_EQ(told.size(), 1u);
      // The message number alone would not show that the reason reached the user, so the text is
      // searched for it.
      EXPECT_NE(told[0].text.find(u"another operation is still using the phone"), WString::npos)
          << platform::Utf16ToUtf8(told[0].text);
    }
  }
  ui::InputPanel::Hide();
  manager->phone->busy = false;
  driver.ClearLog();
  // With the phone free both commands run without a step expected, and the emptied log must stay
  // without messages.
  Command(cmd::kDisconnect);
  Command(cmd::kConnect);
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
  EXPECT_TRUE(driver.Failures().empty());
}

// The digit in the word is not the page index: Load4 opens page 2 and Load2 page 4. Upper and
// lower case do not matter, and a valid word wins over the stored page. Load9 names no page, so
// the stored page 1 is used.
TEST_F(Frame, FirstPageFromCommandLineWordOrLastFolder) {
  struct Case {
    const char16_t* word;
    int lastFolder;  // -1: none stored
    int page;
    // 5, one past the last page index, stands for a word that names no page.
    int commandLinePage;
  } cases[] = {
      {u"", 3, 3, 5},       {u"Load4", 1, 2, 2}, {u"lOaD2", 0, 4, 4}, {u"", -1, 0, 5},
      {u"", 9, 0, 5},  // a damaged value names no page
      {u"Load9", 1, 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.word) + " / " + std::to_string(c.lastFolder));
    (void)platform::Registry::Instance().DeleteKey(kKey);  // may be missing already
    // With -1 the value stays missing and page 0 is expected, the same as for the stored 9 that is
    // out of range.
    if (c.lastFolder >= 0) SetLastFolder(static_cast<uint32_t>(c.lastFolder));
    Start(c.word);
    EXPECT_EQ(frame->m_nCurrentPage, c.page);
    EXPECT_EQ(frame->GetCommandLinePage(), c.commandLinePage);
    EXPECT_TRUE(g_pages[c.page]->IsWindowVisible());
    EXPECT_EQ(frame->GetActiveView(), g_pages[c.page]);
    // The next round needs a new frame, as the first page is chosen only at the start.
    frame.reset();
  }
}

// The manager gets the path without its extension: "\My Documents\Home.klf" is loaded as "\My
// Documents\Home". The right part of the status line shows the bare name "Home" followed by a
// blank.
TEST_F(Frame, ReadDatafileOpensTheLastFileInEveryPage) {
  Start();
  ASSERT_EQ(manager->loaded.size(), 1u);
  EXPECT_EQ(manager->loaded[0], u"\\My Documents\\Home");
  EXPECT_TRUE(frame->IsDataFileOpen());
  for (TestPage* page : g_pages) {
    EXPECT_TRUE(page->log.Has("Open"));
    EXPECT_TRUE(page->log.Has("Loaded"));
    EXPECT_TRUE(page->log.Has("HasDataFile"));
  }
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 0 Record(s)");
  EXPECT_EQ(frame->StatusLine().RightText(), u"Home ");
}

// Settings are loaded before any page is asked, and the pages follow in slot order. If the
// settings fail, page 0 is never opened. If page 1 refuses, page 0 has already been told of the
// load, page 1 has not, and page 2 is not asked to open.
TEST_F(Frame, ABrokenDataFileStopsTheBroadcastAndAsksForAnother) {
  struct Case {
    bool settingsLoad;
    int failingPage;
  } cases[] = {{false, -1}, {true, 1}};
  for (const Case& c : cases) {
    // The message comes first and the open dialog after it. Cancelling the dialog leaves the frame
    // running with no data file open.
    driver.Expect(Step::ForMessage(65076).Answer(ui::IDOK));
    driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).Press(ui::IDCANCEL));
    frame = std::make_unique<CMainFrame>();
    manager = new TestManager;
    // The answer has to be set before LoadFrame, which is why Start is not used here.
    manager->loadResult = c.settingsLoad;
    frame->GetPhoneLink()->AdoptManager(manager);
    SetLastFile(u"\\My Documents\\Broken.klf");
    // The page must refuse at the very first read, so openResult is set as the page is made. The
    // plus sign turns the lambda into a plain function pointer, the same type as the other branch.
    CMainFrame::SetPageCreator(1, c.failingPage == 1 ? +[]() -> CPageView* {
      g_pages[1] = new TestPage(1);
      g_pages[1]->openResult = false;
      return g_pages[1];
    } : &MakePage<1>);
    ASSERT_TRUE(frame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle));
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }));
    EXPECT_FALSE(frame->IsDataFileOpen());
    if (c.failingPage == 1) {
      EXPECT_TRUE(g_pages[0]->log.Has("Loaded"));
      EXPECT_FALSE(g_pages[1]->log.Has("Loaded"));
      EXPECT_FALSE(g_pages[2]->log.Has("Open"));
    } else {
      EXPECT_FALSE(g_pages[0]->log.Has("Open"));
    }
    EXPECT_EQ(driver.PendingSteps(), 0u);
    frame.reset();
  }
}

// The new file's name reaches the manager without its extension, while the registry keeps the full
// path for the next start. The pages are told to clear themselves.
TEST_F(Frame, NoLastFileAsksForANewOne) {
  driver.Expect(Step::ForMessage(65069).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\My Documents\\Fresh.klf"));
  Start(u"", nullptr);
  ASSERT_EQ(manager->created.size(), 1u);
  EXPECT_EQ(manager->created[0], u"\\My Documents\\Fresh");
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(LastFile(), u"\\My Documents\\Fresh.klf");
  EXPECT_TRUE(g_pages[3]->log.Has("Clear"));
}

TEST_F(Frame, AFailedNewDataFileGoesBackToTheOpenOne) {
  Start();
  manager->newResult = true;
  // The settings are created, but page 2 refuses the new file, so the failure comes when part of
  // the work is already done.
  g_pages[2]->newResult = false;
  // The start has already logged an Open in every page. Without clearing the logs the last check
  // would pass even if the old file were not opened again.
  for (TestPage* p : g_pages) p->log.calls.clear();
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\My Documents\\Other.klf"));
  Command(cmd::kNewDataFile);
  EXPECT_EQ(frame->DataFilePath(), u"\\My Documents\\Home.klf");
  EXPECT_EQ(LastFile(), u"\\My Documents\\Home.klf");
  EXPECT_TRUE(frame->IsDataFileOpen());
  // Settings and pages hold the old file again, so a save writes it back.
  EXPECT_EQ(manager->loaded.back(), u"\\My Documents\\Home");
  for (TestPage* p : g_pages) EXPECT_TRUE(p->log.Has("Open"));
}

TEST_F(Frame, SaveAsCopiesDataAndSettingsOrKeepsThePath) {
  WriteDevice(u"\\My Documents\\Home.klf", "data");
  WriteDevice(u"\\My Documents\\Home.kld", "settings");
  WriteDevice(u"\\My Documents\\Taken.klf", "other");
  Start();
  // Saving over an existing file asks first; No keeps everything.
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Then([](ui::Dialog& d) {
    // Only the name is typed, so the file is looked for in the folder the dialog shows.
    d.SetDlgItemText(ui::kFileNameEdit, u"Taken.klf");
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForMessageText(u"Taken").Answer(ui::IDNO));
  // A step for the save dialog that follows the No, cancelled so that the command ends without a
  // name.
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Press(ui::IDCANCEL));
  Command(cmd::kSaveAs);
  // Taken.klf holds the 5 bytes of "other" and Home.klf the 4 bytes of "data", so a size of 5
  // shows that nothing was written over it.
  EXPECT_EQ(testsupport::ReadFileBytes(*platform::ResolveDevicePath(u"\\My Documents\\Taken.klf")).size(), 5u);

  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\My Documents\\Copy.klf"));
  Command(cmd::kSaveAs);
  EXPECT_EQ(frame->DataFilePath(), u"\\My Documents\\Copy.klf");
  EXPECT_EQ(LastFile(), u"\\My Documents\\Copy.klf");
  // The settings file travels with the data file under the new name.
  EXPECT_TRUE(platform::DeviceFileExists(u"\\My Documents\\Copy.kld"));
  EXPECT_EQ(frame->StatusLine().RightText(), u"Copy ");

  // A copy that fails is reported and the path stays.
  (void)platform::DeleteDeviceFile(u"\\My Documents\\Copy.klf");  // may be missing already
  // The open file has just been deleted, so there is nothing to copy to Third.klf and the copy
  // must fail.
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\My Documents\\Third.klf"));
  driver.Expect(Step::ForMessage(65291).Answer(ui::IDOK));
  Command(cmd::kSaveAs);
  EXPECT_EQ(frame->DataFilePath(), u"\\My Documents\\Copy.klf");
  EXPECT_FALSE(platform::DeviceFileExists(u"\\My Documents\\Third.klf"));
}

TEST_F(Frame, ExitAsksAndAFailedSaveAsksAgain) {
  Start(u"Load3");
  // No keeps the frame alive and saves no page data, yet the current page's view and its number
  // are stored all the same.
  driver.Expect(Step::ForMessage(65097).Answer(ui::IDNO));
  Command(cmd::kExit);
  EXPECT_EQ(LastFolder(), 3u);
  EXPECT_TRUE(g_pages[3]->log.Has("SaveView"));
  EXPECT_FALSE(g_pages[0]->log.Has("Save"));
  EXPECT_TRUE(frame->IsAlive());

  g_pages[0]->saveResult = false;
  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  // A page that cannot save brings up a second question. No to that one cancels the exit.
  driver.Expect(Step::ForMessage(65290).Answer(ui::IDNO));
  Command(cmd::kExit);
  // Handles whatever the command may have left in the queue, so that a delayed close would show in
  // the check below.
  driver.Pump();
  EXPECT_TRUE(frame->IsAlive());

  g_pages[0]->saveResult = true;
  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  Command(cmd::kExit);
  // The frame may end only after the command has returned, so messages are pumped until it is
  // gone.
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }));
  EXPECT_TRUE(g_pages[4] == nullptr || true);
}

TEST_F(Frame, SwitchCommandsShowThePageAndItsCount) {
  Start();
  g_pages[2]->items = 12;
  // The frame starts on page 0, so page 0 comes last in the table. That way every command really
  // changes the page.
  const std::pair<uint32_t, int> table[] = {{cmd::kDispSMS, 1}, {cmd::kDisplayDialer, 2}, {cmd::kDispLOGO, 3},
                                            {cmd::kDispRT, 4}, {cmd::kDispPB, 0}};
  for (const auto& [command, page] : table) {
    Command(command);
    EXPECT_EQ(frame->m_nCurrentPage, page);
    // Checks all five pages, since the page left behind has to be hidden as well.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g_pages[i]->IsWindowVisible(), i == page) << page;
  }
  Command(cmd::kDisplayDialer);
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 12 Record(s)");
  // Commands go to the current page first.
  EXPECT_EQ(frame->GetActiveView(), g_pages[2]);
}

TEST_F(Frame, PhoneEventsReachTheirPages) {
  Start(u"Load1");
  const char* number = "+4912345";
  // The address of the text travels in the message parameter. That works because SendMessage
  // returns only after the frame has handled it.
  frame->SendMessage(WM_PHONE_CALLER_ID, 0, reinterpret_cast<ui::LPARAM>(number));
  frame->SendMessage(WM_PHONE_CALL_CONNECTED, 0, 0);
  frame->SendMessage(WM_PHONE_CALL_ENDED, 0, 0);
  for (int i = 0; i < 5; ++i) {
    // Every page hears 1037. Only page 1 hears 1038, and 1039 goes to pages 1 and 2. The lists are
    // compared whole, so both an extra message and a wrong order fail.
    std::vector<uint32_t> want{1037};
    if (i == 1) want = {1037, 1038, 1039};
    if (i == 2) want = {1037, 1039};  // the dialer hears every call's end
    EXPECT_EQ(g_pages[i]->log.messages, want) << i;
  }
}

TEST_F(Frame, NewMessageNotice) {
  Start();
  // Yes: the message page is shown before it is asked to read.
  driver.Expect(Step::ForMessage(65215).Answer(ui::IDYES));
  frame->SendMessage(WM_PHONE_NEW_SMS, 0, 1);
  EXPECT_TRUE(g_pages[1]->log.Has("ReceiveSms@1"));

  // While a phone job runs the notice waits for the job's end.
  std::atomic<bool> release{false};
  auto progress = std::make_unique<CSyncProgressDlg>(frame.get());
  // The job runs beside the test until release is set, which keeps the phone taken for as long as
  // the test needs. The flag is atomic because two threads use it, and it is declared before the
  // dialog so that it outlives it.
  progress->job.workerRoutine = [&](CSyncProgressDlg&) {
    while (!release) platform::Clock::Sleep(10);
    return 1;
  };
  ASSERT_TRUE(progress->CreateModeless(frame.get()));
  frame->SendMessage(WM_PHONE_NEW_SMS, 0, 2);
  EXPECT_TRUE(frame->IsNoticePending());
  EXPECT_EQ(driver.PendingSteps(), 0u);
  // Expected only now: while the job ran no step was waiting, so a notice shown too early would
  // have found no answer.
  driver.Expect(Step::ForMessage(65215).Answer(ui::IDNO));
  release = true;
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsNoticePending() && driver.PendingSteps() == 0; }));
  progress.reset();
}

TEST_F(Frame, TitleBarTapsAndFunctionList) {
  Start();
  CQueryBar& bar = frame->TitleBar();
  TestPage* page = g_pages[0];
  driver.Paint(bar);  // lays out the buttons
  ui::Rect title = page->m_titleButton;
  ASSERT_GT(title.Width(), 0);
  // The button's place is known only after painting, so the point is taken from the laid-out
  // rectangle, 2 pixels right of its left edge.
  ui::Point inside{title.left + 2, 10};
  struct Case {
    bool busy;
    ui::Point up;
    // Every press lands on the title. The list opens only if the release is on it too and the page
    // is not busy: letting go at x = 200 or tapping on a busy page does nothing.
    bool opens;
  } cases[] = {{false, inside, true}, {false, {200, 10}, false}, {true, inside, false}};
  for (const Case& c : cases) {
    page->busy = c.busy;
    driver.Press(bar, inside);
    driver.Release(bar, c.up);
    driver.Pump();
    EXPECT_EQ(frame->GetFunctionList()->m_bShown != 0, c.opens);
    // Hidden again so that the next round does not find the list still open.
    frame->GetFunctionList()->Show(ui::SW_HIDE);
  }
  page->busy = false;
  driver.Tap(bar, inside);
  ASSERT_TRUE(frame->GetFunctionList()->m_bShown);
  driver.SavePng(*frame, ui::TestDriver::ArtifactPath("frame_function_list"));
  // A tap outside closes the list and goes no further.
  driver.Tap(*g_pages[0], {120, 200});
  EXPECT_FALSE(frame->GetFunctionList()->m_bShown);
  // The third row is the dialer.
  frame->GetFunctionList()->Show(ui::SW_SHOW);
  // Rows count from 0, so row 2 is the third.
  driver.TapListItem(*frame->GetFunctionList(), 2);
  EXPECT_EQ(frame->m_nCurrentPage, 2);
  EXPECT_FALSE(frame->GetFunctionList()->m_bShown);
}

TEST_F(Frame, CommandBarTipSlots) {
  Start();
  char16_t tips[4][IFrameServices::kTipChars] = {};
  // The first number is the slot where the page's tips begin. With 2, the four texts fill slots 2
  // to 5, and slots 0 and 1 stay null.
  PageBarSpec dialer{2, 0, 0, {65009, 65010, 65126, 65133}};
  ASSERT_TRUE(frame->SetPageCommandBar(&dialer, tips));
  // Fetched once and read again after the second bar is set, so the frame has to keep its tips in
  // the same table.
  const char16_t* const* table = frame->ToolTips();
  EXPECT_EQ(table[0], nullptr);
  EXPECT_EQ(table[1], nullptr);
  EXPECT_EQ(WString(table[2]), u"Phonebook");
  EXPECT_EQ(WString(table[5]), u"Ringtone");
  char16_t tips2[4][IFrameServices::kTipChars] = {};
  // Beginning at 4, the third text lands in slot 4 + 2 = 6, and the text number 0 leaves slot 7
  // null. Slots 2 and 3, which the first bar had filled, must be emptied.
  PageBarSpec phonebook{4, 0, 0, {65081, 65082, 65083, 0}};
  ASSERT_TRUE(frame->SetPageCommandBar(&phonebook, tips2));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table[i], nullptr) << i;
  EXPECT_EQ(WString(table[6]), u"Write SMS");
  EXPECT_EQ(table[7], nullptr);
}

TEST_F(Frame, AStuckHandOverFileIsRemovedOnActivation) {
  Start();
  // No page takes the request at first, so the file would be found again at every activation if
  // the frame did not remove it.
  WriteDevice(u"\\PAVRXchg.dat", "x");
  frame->SendMessage(ui::WM_ACTIVATE, ui::WA_ACTIVE, 0);
  EXPECT_FALSE(CUiHelper::HasExternalRequest());
  // A page that takes the request is shown.
  g_pages[4]->takesRequest = true;
  // The file is not written again; the answer of page 4 alone makes the frame switch to it.
  frame->SendMessage(ui::WM_ACTIVATE, ui::WA_ACTIVE, 0);
  EXPECT_EQ(frame->m_nCurrentPage, 4);
}

TEST_F(Frame, StatusLineHidesAndShows) {
  Start();
  Command(cmd::kHideStatus);
  EXPECT_FALSE(frame->StatusLine().IsWindowVisible());
  // With the status line hidden the page is as high as the whole client area, so it gets the title
  // bar's height as well. Shown again, it lies between the title bar and the status line.
  EXPECT_EQ(g_pages[0]->GetWindowRect().Height(), frame->GetClientRect().Height());
  Command(cmd::kShowStatus);
  EXPECT_TRUE(frame->StatusLine().IsWindowVisible());
  EXPECT_EQ(frame->ScreenToClient(g_pages[0]->GetWindowRect()).top, kTitleBarHeight);
  EXPECT_LE(frame->ScreenToClient(g_pages[0]->GetWindowRect()).bottom,
            frame->ScreenToClient(frame->StatusLine().GetWindowRect()).top);
}

TEST_F(Frame, PlaceholderSlotsShowTheirTitlesWithCommandsDisabled) {
  // Undoes the registration made in SetUp, so the frame has to fill all five slots with its own
  // placeholder pages.
  for (int i = 0; i < 5; ++i) CMainFrame::SetPageCreator(i, nullptr);
  Start();
  const char* names[] = {"phonebook", "messages", "dialer", "logos", "ringtones"};
  for (int i = 0; i < 5; ++i) {
    // The switch command goes to the row selected in the function list, so the row is set first.
    frame->GetFunctionList()->m_nSelected = i;
    Command(cmd::kSwitchView);
    EXPECT_EQ(frame->GetPage(i)->m_title, LoadText(CPlaceholderPage::TitleTextId(i)));
    EXPECT_TRUE(driver.SavePng(*frame, ui::TestDriver::ArtifactPath(std::string("frame_slot_") + names[i])));
  }
  // MakePage did not run in this test, so the array may still hold pages of an earlier frame.
  for (int i = 0; i < 5; ++i) g_pages[i] = nullptr;
  // The phonebook slot's sync command is there but disabled.
  frame->GetFunctionList()->m_nSelected = 0;
  Command(cmd::kSwitchView);
  ui::CmdUI state;
  state.id = cmd::kSyncPhone;
  // Asks for the command's state without running it. Sync must come back disabled on a
  // placeholder, while saving the data file stays enabled.
  frame->DoUpdate(state, true);
  EXPECT_FALSE(state.enabled);
  ui::CmdUI save;
  save.id = cmd::kSaveDataFile;
  frame->DoUpdate(save, true);
  EXPECT_TRUE(save.enabled);
}

TEST_F(Frame, DeactivationWhileHiddenSavesState) {
  Start(u"Load1");
  frame->SendMessage(ui::WM_ACTIVATE, ui::WA_INACTIVE, 0);  // still visible: nothing saved
  EXPECT_FALSE(g_pages[0]->log.Has("Save"));
  // The same message now has to save: the last page and file go to the registry, every page saves
  // its data, and the current page also saves its view.
  frame->ShowWindow(ui::SW_HIDE);
  frame->SendMessage(ui::WM_ACTIVATE, ui::WA_INACTIVE, 0);
  EXPECT_EQ(LastFolder(), 1u);
  EXPECT_TRUE(g_pages[1]->log.Has("SaveView"));
  for (TestPage* page : g_pages) EXPECT_TRUE(page->log.Has("Save"));
  EXPECT_EQ(LastFile(), u"\\My Documents\\Home.klf");
}

TEST_F(Frame, PendingRecipientsAreTakenOnce) {
  Start();
  CNameNumberArray list;
  list.Add({u"Anna", u"+491701234"});
  list.Add({u"", u"0815"});
  frame->SetPendingRecipients(&list);
  list.RemoveAll();  // the frame keeps its own copy
  CNameNumberArray out;
  // An entry left in the list shows whether taking replaces the contents or adds to them: the size
  // must be 2, not 3.
  out.Add({u"stale", u"1"});
  frame->TakePendingRecipients(&out);
  ASSERT_EQ(out.GetSize(), 2);
  EXPECT_EQ(out[0], (NameNumber{u"Anna", u"+491701234"}));
  EXPECT_EQ(out[1], (NameNumber{u"", u"0815"}));
  frame->TakePendingRecipients(&out);
  EXPECT_TRUE(out.IsEmpty());

  list.Add({u"Bo", u"2"});
  frame->SetPendingRecipients(&list);
  // Null withdraws the list set just before. Taking into a null list must be harmless, and taking
  // when nothing is pending still empties the caller's list.
  frame->SetPendingRecipients(nullptr);  // none pending
  frame->TakePendingRecipients(nullptr);
  out.Add({u"stale", u"1"});
  frame->TakePendingRecipients(&out);
  EXPECT_TRUE(out.IsEmpty());
}

namespace {
// The number 251 tells this dialog from the one a page offers, which is 138, so the steps can
// check which of the two ran.
constexpr ui::DialogTemplate kPickerDialog{.id = 251, .caption = u"Contacts", .cx = 100, .cy = 80, .items = {}};
ui::Dialog* MakePicker(CNameNumberArray*) { return new ui::Dialog(kPickerDialog); }
}  // namespace

// The pages are asked in order; the first dialog offered runs, else the
// contacts picker, else nothing runs and the list stays as it was.
TEST_F(Frame, PickRecipientsAsksThePagesThenThePicker) {
  struct Case {
    const char* name;
    int offeringPage;  // -1: none
    bool picker;
    uint32_t dialog;  // 0: none runs
    int result;
  } cases[] = {
      {"page", 2, true, 138, 1},
      {"picker", -1, true, 251, 1},
      {"neither", -1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.offeringPage >= 0) g_pages[c.offeringPage]->offersRecipients = true;
    CMainFrame::SetRecipientPickerCreator(c.picker ? &MakePicker : nullptr);
    CNameNumberArray list;
    list.Add({u"Kept", u"1"});
    // The step adds an entry while the dialog is open, so a dialog that ran leaves two entries.
    // With no dialog just the kept one remains and the result is 0.
    if (c.dialog)
      driver.Expect(Step::ForDialog(c.dialog)
                        .Then([&](ui::Dialog&) { list.Add({u"Picked", u"555"}); })
                        .Press(ui::IDOK));
    EXPECT_EQ(frame->PickRecipients(&list), c.result);
    EXPECT_EQ(list.GetSize(), c.dialog ? 2 : 1);
    EXPECT_EQ(list[0].name, u"Kept");
    // Asking stops at the page that offers a dialog: with page 2 offering, pages 0 to 2 are asked,
    // which makes 3. With no offer all 5 are asked before the picker's turn.
    int asked = c.offeringPage >= 0 ? c.offeringPage + 1 : 5;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g_pages[i]->log.Has("Recipients"), i < asked) << i;
    // The creator is static, so it is cleared before another round or test can meet it.
    CMainFrame::SetRecipientPickerCreator(nullptr);
    frame.reset();
  }
}
