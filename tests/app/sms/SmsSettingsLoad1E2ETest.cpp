// "Kalumo Load1" on the simulated phone: the settings sheet saved with a
// new message file, another validity and "Auto download SMS" changed; the
// restart question ends the program through its Exit command, and the next
// start has every setting, the messages and the user folder in the new
// file, and the flag in the phone settings file.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/CKalumoApp.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CSMSSettingSheet.h"
#include "app/sms/SettingStrings.h"
#include "phone/PhoneProfile.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/sms/SmsPageFixture.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"

using platform::WString;
using ui::Step;

namespace {

CKalumoApp& App() {
  static CKalumoApp* app = [] {
    setenv("KALUMO_BINARY_DIR", testsupport::BinaryDir().c_str(), 0);
    return new CKalumoApp();
  }();
  return *app;
}

class SettingsLoad1 : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);
  }
  void TearDown() override {
    CMainFrame::SetPageCreator(CSmsView::kPageIndex, nullptr);
    uitest::UiTest::TearDown();
  }
  CSmsView* StartProgram() {
    App().SetCommandLine({u"Load1"});
    EXPECT_TRUE(App().InitInstance());
    frame = App().Frame();
    if (!frame) return nullptr;
    EXPECT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    return dynamic_cast<CSmsView*>(frame->GetPage(CSmsView::kPageIndex));
  }
  bool WaitForEnd() {
    bool ended = driver.RunUntil([&] { return !frame->IsAlive(); }, 60000);
    App().ExitInstance();
    frame = nullptr;
    return ended;
  }
  CMainFrame* frame = nullptr;
};

TEST_F(SettingsLoad1, SettingsSurviveTheRestartTheSheetAsksFor) {
  phonesim::PhoneSim sim(phonesim::PhoneState::Default());
  std::string error;
  ASSERT_TRUE(sim.Start(&error)) << error;
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(sim, u"\\My Documents\\Simulated"));
  auto& reg = platform::Registry::Instance();
  reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Simulated.klf");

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
  App().SetMainWindow(nullptr);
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
  reg.GetDword(*reg.OpenKey(CSmsView::kRegistryKey), u"Remove0", &remove0);
  EXPECT_EQ(remove0, 1u);
  EXPECT_TRUE(driver.Failures().empty());

  App().SetMainWindow(nullptr);
  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
  EXPECT_TRUE(WaitForEnd());
  sim.Stop();
}

}  // namespace
