// The program's start-up in order, then end to end on the simulated phone:
// the real phone-access library and driver, the settings of the last data
// file, a connect and the exit command.
#include "app/shell/CKalumoApp.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/COutlookSession.h"
#include "platform/text/CTextStore.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"

using platform::WString;
using testsupport::Program;
using ui::Step;

namespace {

namespace fs = std::filesystem;

void WritePhrases(const std::u16string& text, bool bom = true) {
  std::vector<uint8_t> bytes;
  if (bom) bytes = {0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  auto host = platform::ResolveDevicePath(CKalumoApp::kPhrasesFile);
  fs::create_directories(fs::path(*host).parent_path());
  testsupport::WriteFileBytes(*host, bytes);
}

std::vector<WString> Phrases() {
  auto& reg = platform::Registry::Instance();
  std::vector<WString> out;
  auto key = reg.OpenKey(CKalumoApp::kPhrasesKey);
  if (!key) return out;
  for (int i = 0;; ++i) {
    WString v;
    if (reg.GetString(*key, platform::Utf8ToUtf16(std::to_string(i)), &v) != platform::RegResult::Ok) break;
    out.push_back(v);
  }
  return out;
}

class Startup : public uitest::UiTest {
 protected:
  void TearDown() override {
    testsupport::EndProgram();
    uitest::UiTest::TearDown();
  }
};

}  // namespace

TEST_F(Startup, AContactStoreThatCannotOpenEndsStartUp) {
  auto store = pim::ContactStore::DefaultPath();
  fs::remove_all(store);
  fs::create_directories(store + "/blocked");  // a folder where the database should be
  // The session says why it failed, then start-up ends.
  driver.Expect(Step::ForMessageText(u"logon").Answer(ui::IDOK));
  driver.Expect(Step::ForMessageText(u"System error!").Answer(ui::IDOK));
  EXPECT_FALSE(Program().InitInstance());
  EXPECT_EQ(Program().Frame(), nullptr);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  fs::remove_all(store);
}

TEST_F(Startup, PhrasesFileMovesIntoTheRegistry) {
  struct Case {
    std::u16string text;
    bool bom;
    std::vector<WString> phrases;
  } cases[] = {
      {u"Hello\r\n\r\nSee you", true, {u"Hello", u"See you"}},
      {u"One\r\nTwo\r\n", true, {u"One", u"Two"}},
      {u"", true, {}},
      {u"\r\n\r\n", true, {}},
      {u"xFirst", false, {u"First"}},  // without a byte-order mark the first unit goes
  };
  for (const Case& c : cases) {
    (void)platform::Registry::Instance().DeleteKey(CKalumoApp::kPhrasesKey);  // may be missing already
    auto key = platform::Registry::Instance().CreateKey(CKalumoApp::kPhrasesKey);
    EXPECT_EQ(platform::Registry::Instance().SetString(*key, u"7", u"old"), platform::RegResult::Ok);
    WritePhrases(c.text, c.bom);
    EXPECT_TRUE(CKalumoApp::ImportPhrases());
    EXPECT_EQ(Phrases(), c.phrases);
    EXPECT_FALSE(platform::DeviceFileExists(CKalumoApp::kPhrasesFile));
  }
  // No file: the phrases there stay.
  EXPECT_FALSE(CKalumoApp::ImportPhrases());
  EXPECT_EQ(Phrases().size(), 1u);
}

TEST_F(Startup, EndToEndOnTheSimulatedPhone) {
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, u"\\My Documents\\Simulated"));
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Simulated.klf"), platform::RegResult::Ok);
  WritePhrases(u"Call me");
  Program().SetCommandLine({u"load3"});
  ASSERT_TRUE(Program().InitInstance());
  CMainFrame* frame = Program().Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Program().CommandLineWord(), u"load3");
  EXPECT_EQ(frame->m_nCurrentPage, 3);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_EQ(Phrases(), std::vector<WString>{u"Call me"});
  EXPECT_TRUE(platform::DeviceFileExists(u"\\Windows\\GSM_country.txt"));
  // The help page that Help opens, with the place it opens at.
  auto help = platform::ResolveDevicePath(u"\\Windows\\Kalumo20.htm");
  ASSERT_TRUE(help);
  std::vector<uint8_t> page = testsupport::ReadFileBytes(*help);
  EXPECT_NE(std::string(page.begin(), page.end()).find("id=\"Main_Contents\""), std::string::npos);

  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(frame->StatusLine().RightText(), u"Simulated ");
  EXPECT_TRUE(driver.SavePng(*frame, ui::TestDriver::ArtifactPath("kalumo_started")));

  frame->SendMessage(ui::WM_COMMAND, cmd::kConnect, 0);
  EXPECT_TRUE(frame->GetPhoneLink()->IsConnected());
  EXPECT_FALSE(sim->GetTranscript().Records().empty());
  auto enabled = [&](uint32_t id) {
    ui::CmdUI state;
    state.id = id;
    frame->DoUpdate(state, true);
    return state.enabled;
  };
  EXPECT_FALSE(enabled(cmd::kConnect));
  EXPECT_TRUE(enabled(cmd::kDisconnect));
  // The cable pulled: Connect and Disconnect follow the link.
  sim->DropLink(60000);
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->GetPhoneLink()->IsConnected(); }, 60000));
  EXPECT_TRUE(enabled(cmd::kConnect));
  EXPECT_FALSE(enabled(cmd::kDisconnect));
  driver.Pump();
  EXPECT_TRUE(driver.SavePng(*frame, ui::TestDriver::ArtifactPath("kalumo_link_dropped")));

  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
  Program().ExitInstance();
}

// Test processes start the program many times: a program ended by File >
// Exit leaves no request to end behind for the next application object,
// whose start runs and waits in its dialogs again.
TEST_F(Startup, AProgramEndedByExitLeavesTheNextStartToRun) {
  (void)platform::Registry::Instance().DeleteKey(CMainFrame::kRegistryKey);  // no last data file
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    // No data file yet: the start says so and offers a new one.
    driver.Expect(Step::ForMessage(65069).Answer(ui::IDOK));
    driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).Press(ui::IDCANCEL));
    ASSERT_TRUE(Program().InitInstance());
    CMainFrame* frame = Program().Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    testsupport::ExitProgram(driver, Program(), frame);
    driver.Pump();
    testsupport::EndProgram();
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
}
