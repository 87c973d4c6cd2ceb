// Kalumo end to end on the ring-tone page: the program starts on "Load2"
// against the simulated phone; a new melody is tapped on the keyboard,
// closed and saved as a file, listed with its strip, played, sent by SMS,
// uploaded to the phone and downloaded again.
#include <gtest/gtest.h>

#include "app/media/CRingtoneDownloadDlg.h"
#include "app/media/CRingtoneEditDlg.h"
#include "app/media/CRingtoneSendDlg.h"
#include "app/media/CRingtoneView.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CFileBrowseDlg.h"
#include "app/shell/CKalumoApp.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/Registry.h"
#include "platform/melody/MelodyFiles.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "tests/app/media/RingtoneFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;
using ui::Step;
using namespace ringtonetest;

namespace {

class Kalumo : public uitest::UiTest {};

TEST_F(Kalumo, ComposesSavesPlaysSendsUploadsAndDownloadsARingTone) {
  setenv("KALUMO_AUDIO", "null", 1);
  ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Tones"));
  auto sim = StartSiemens();
  ASSERT_TRUE(sim);
  ASSERT_TRUE(WriteSiemensSettings(*sim, u"\\My Documents\\Siemens"));
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Siemens.klf"), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), CRingtoneView::kFolderValue, u"\\My Documents\\Tones"), platform::RegResult::Ok);

  // As the program's main does.
  CMainFrame::SetPageCreator(4, &CRingtoneView::CreatePage);
  CKalumoApp app;
  app.SetCommandLine({u"Load2"});
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* frame = app.Frame();
  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  auto* page = dynamic_cast<CRingtoneView*>(frame->GetCurrentPage());
  ASSERT_NE(page, nullptr);
  CSmsStore store;
  frame->GetPhoneLink()->AddClient(&store);
  bool prompt = frame->GetPhoneLink()->HasCapability(1) != 0;
  auto command = [&](uint32_t id) { frame->SendMessage(ui::WM_COMMAND, id, 0); };
  command(cmd::kConnect);
  ASSERT_TRUE(frame->GetPhoneLink()->IsConnected());

  // New: three keys, Close, Save as...
  driver.Expect(Step::ForDialog(CRingtoneEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& editor = static_cast<CRingtoneEditDlg&>(d);
    int left = editor.Keyboard().BlockLeft(), top = editor.Keyboard().rect.top;
    for (int key : {7, 9, 11}) driver.Tap(d, {left + key * 10 + 4, top + 40});  // C5 E5 G5
    EXPECT_EQ(d.GetDlgItemText(CRingtoneEditDlg::kNotesEdit), u"2C5,2E5,2G5");
    uitest::PictureOf(driver, d, "kalumo_ringtone_editor");
    // Send... and Upload... from the editor, with its text.
    size_t before = sim->SentMessages().size();
    d.PressButton(CRingtoneEditDlg::kSendButton);
    EXPECT_EQ(sim->SentMessages().size(), before + 1);
    d.PressButton(CRingtoneEditDlg::kUploadButton);
    EXPECT_EQ(sim->State().binaryObjects.ringTones.size(), 1u);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CRingtoneSendDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItemAs<ui::ComboBox>(CRingtoneSendDlg::kRecipients), u"+491707654321");
    d.PressButton(ui::IDOK);
  }));
  if (prompt) {
    driver.Expect(Step::ForMessage(kTextPhoneReady).Answer(ui::IDOK));
    driver.Expect(Step::ForMessage(kTextPhoneReady).Answer(ui::IDOK));
  }
  driver.Expect(Step::ForDialog(CSaveFileDlg::kDialogId).Press(CSaveFileDlg::kSaveAs));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(u"\\My Documents\\Tones\\Song.rt"));
  command(CRingtoneView::kNew);
  ASSERT_EQ(driver.PendingSteps(), 0u);
  EXPECT_FALSE(ui::InputPanel::IsShown());  // lowered on OK
  ASSERT_EQ(page->m_fileList.GetItemCount(), 1);
  EXPECT_EQ(page->m_fileList.GetItemText(0, 0), u"Song.rt");
  EXPECT_EQ(page->m_info.TitleText(), u"Title: New Song");
  EXPECT_EQ(page->m_info.NotesText(), u"Notes: 3");
  EXPECT_EQ(frame->StatusLine().LeftText(), u" 1 Record(s)");
  uitest::PictureOf(driver, *frame, "kalumo_ringtone_page");

  // Play from the strip: the page is busy until the melody has played.
  driver.Tap(page->m_info.m_button, {5, 5});
  EXPECT_TRUE(page->IsBusy());
  ASSERT_TRUE(driver.RunUntil([&] { return !page->IsBusy(); }, 60000));

  // Send to a typed number.
  size_t sent = sim->SentMessages().size();
  driver.Expect(Step::ForDialog(CRingtoneSendDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItemAs<ui::ComboBox>(CRingtoneSendDlg::kRecipients), u"+491701234567");
    d.PressButton(ui::IDOK);
  }));
  if (prompt) driver.Expect(Step::ForMessage(kTextPhoneReady).Answer(ui::IDOK));
  command(CRingtoneView::kSendTo);
  ASSERT_EQ(driver.PendingSteps(), 0u);
  ASSERT_EQ(sim->SentMessages().size(), sent + 1);
  if (HaveGammu()) {
    json got = Peer({sim->SentMessages().back().pdu});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["number"], "+491701234567");
    EXPECT_EQ(got[0]["name"], "New Song");
    EXPECT_EQ(got[0]["notes"], 3);
  }

  // Upload, then download what the phone holds.
  if (prompt) driver.Expect(Step::ForMessage(kTextPhoneReady).Answer(ui::IDOK));
  command(CRingtoneView::kUpload);
  ASSERT_EQ(driver.PendingSteps(), 0u);
  // The phone keeps one uploaded ring tone: the page's replaced the editor's.
  ASSERT_EQ(sim->State().binaryObjects.ringTones.size(), 1u);
  driver.Expect(Step::ForDialog(CRingtoneDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CRingtoneDownloadDlg&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    EXPECT_EQ(dlg.m_list.GetItemCount(), 1);
    EXPECT_EQ(dlg.m_info.NotesText(), u"Notes: 3");
    d.PressButton(CRingtoneDownloadDlg::kSaveAll);
    d.PressButton(ui::IDCANCEL);
  }));
  driver.Expect(Step::ForDialog(CFileBrowseDlg::kDialogId).Press(ui::IDOK));
  command(CRingtoneView::kDownload);
  ASSERT_EQ(driver.PendingSteps(), 0u);
  EXPECT_EQ(page->m_fileList.GetItemCount(), 2);
  EXPECT_TRUE(platform::DeviceFileExists(u"\\My Documents\\Tones\\Ringtone 1.mid"));

  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  command(cmd::kExit);
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
  app.ExitInstance();
  CMainFrame::SetPageCreator(4, nullptr);
  sim->Stop();
}

}  // namespace
