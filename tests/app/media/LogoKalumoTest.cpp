// Kalumo end to end on the logo page: the program starts on "Load3" against
// the simulated phone; a new logo is drawn, sent by SMS and uploaded from
// the editor, closed and saved as a file, listed with its thumbnail, size
// and time, sent from the page, converted over its file and downloaded
// from the phone again.
#include <gtest/gtest.h>

#include "app/media/CEditLogoDlg.h"
#include "app/media/CIconConvertDlg.h"
#include "app/media/CIconDownloadDlg.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CLogoView.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/CSendLogoDlg.h"
#include "app/media/LogoPageStrings.h"
#include "app/shell/CKalumoApp.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/Registry.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "tests/app/media/LogoPageFixtures.h"
#include "tests/app/media/RingtoneFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace logopagetest;
using platform::WString;
using ui::Step;

namespace {

constexpr const char16_t* kLogos = u"\\My Documents\\Logos";

class Kalumo : public uitest::UiTest {};

TEST_F(Kalumo, DrawsSendsUploadsSavesConvertsAndDownloadsALogo) {
  ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
  ASSERT_TRUE(platform::CreateDeviceFolders(kLogos));
  auto sim = ringtonetest::StartSiemens();
  ASSERT_TRUE(sim);
  sim->Access([](phonesim::CommandInterpreter& p) { p.State().binaryObjects.pictures.clear(); });
  ASSERT_TRUE(ringtonetest::WriteSiemensSettings(*sim, u"\\My Documents\\Siemens"));
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", u"\\My Documents\\Siemens.klf"), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), CLogoView::kFolderValue, kLogos), platform::RegResult::Ok);

  // As the program's main does.
  CMainFrame::SetPageCreator(3, &CLogoView::CreatePage);
  CKalumoApp app;
  app.SetCommandLine({u"Load3"});
  ASSERT_TRUE(app.InitInstance());
  CMainFrame* frame = app.Frame();
  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  auto* page = dynamic_cast<CLogoView*>(frame->GetCurrentPage());
  ASSERT_NE(page, nullptr);
  CSmsStore store;
  frame->GetPhoneLink()->AddClient(&store);
  const bool prompt = frame->GetPhoneLink()->HasCapability(1) != 0;
  auto ready = [&] {
    if (prompt) driver.Expect(Step::ForMessage(kLogoTextPhoneReady).Answer(ui::IDOK));
  };
  auto command = [&](uint32_t id) { frame->SendMessage(ui::WM_COMMAND, id, 0); };
  command(cmd::kConnect);
  ASSERT_TRUE(frame->GetPhoneLink()->IsConnected());

  // New: a pencil line, Send..., Upload..., Close and Save.
  size_t sent = sim->SentMessages().size();
  driver.Expect(Step::ForDialog(CEditLogoDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& editor = static_cast<CEditLogoDlg&>(d);
    driver.Drag(editor.DrawWnd(), {4, 4}, {31, 4});
    uitest::PictureOf(driver, d, "kalumo_logo_editor");
    d.PressButton(CEditLogoDlg::kSendButton);
    EXPECT_EQ(sim->SentMessages().size(), sent + 1);
    d.PressButton(CEditLogoDlg::kUploadButton);
    EXPECT_EQ(sim->State().binaryObjects.pictures.size(), 1u);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CSendLogoDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kRecipients), u"+491707654321");
    d.PressButton(ui::IDOK);
  }));
  ready();
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Snapshot("kalumo_icon_convert").Press(ui::IDOK));
  ready();
  driver.Expect(Step::ForDialog(CSaveFileDlg::kDialogId).Press(CSaveFileDlg::kSave));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(WString(kLogos) + u"\\drawn.bmp"));
  command(CLogoView::kNew);
  ASSERT_EQ(driver.PendingSteps(), 0u);

  // The row: the file with its thumbnail, size and time.
  ASSERT_EQ(page->m_fileList.GetItemCount(), 1);
  EXPECT_EQ(page->m_fileList.GetItemText(0, 0), WString(kLogos) + u"\\drawn.bmp");
  ASSERT_TRUE(driver.RunUntil([&] { return page->m_fileList.ThumbnailsPending() == 0; }, 60000));
  gdi::Bitmap shot = uitest::PictureOf(driver, *frame, "kalumo_logo_page");
  ASSERT_FALSE(shot.IsEmpty());
  const ui::Rect row = page->m_fileList.ClientToScreen(page->m_fileList.GetItemRect(0));
  // The line at picture row 1, x 1 to 10, in the thumbnail; text right of it.
  EXPECT_GT(uitest::PixelsUnlike(shot, {row.left + 3, row.top + 2, row.left + 13, row.top + 3}, gdi::Rgb(255, 255, 255)), 3);
  EXPECT_GT(uitest::PixelsUnlike(shot, {row.left + 108, row.bottom - 14, row.left + 200, row.bottom - 2},
                                 gdi::GetSysColor(gdi::COLOR_HIGHLIGHT)), 20);
  int w = 0, h = 0;
  page->m_fileList.PictureOfRow(0)->GetImageSize(&w, &h);
  EXPECT_EQ(w, 72);
  EXPECT_EQ(h, 14);

  // Send to... from the page.
  sent = sim->SentMessages().size();
  driver.Expect(Step::ForDialog(CSendLogoDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItemAs<ui::ComboBox>(CSendLogoDlg::kRecipients), u"+491701234567");
    d.PressButton(ui::IDOK);
  }));
  ready();
  command(CLogoView::kSendTo);
  ASSERT_EQ(driver.PendingSteps(), 0u);
  EXPECT_EQ(sim->SentMessages().size(), sent + 1);

  // Convert... to the 7110's kind over the file.
  driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SelectComboItem(*d.GetDlgItemAs<ui::ComboBox>(CIconConvertDlg::kTypeCombo), 3);
    d.PressButton(ui::IDOK);
  }));
  command(CLogoView::kConvert);
  auto read = Pillow(Host(WString(kLogos) + u"\\drawn.bmp"), {{1, 1}, {10, 1}, {1, 5}});
  EXPECT_EQ(read["size"], nlohmann::json({78, 21}));
  EXPECT_EQ(read["black"], nlohmann::json({true, true, false}));

  // Download... what was uploaded, and save it beside.
  ready();
  driver.Expect(Step::ForDialog(CIconDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CIconDownloadDlg&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    EXPECT_EQ(dlg.m_status, u"Pictures: 1 Record(s)");
    ASSERT_EQ(dlg.m_list.GetItemCount(), 1);
    EXPECT_EQ(dlg.m_list.GetItemText(0, 0), u"Operator Logo");
    uitest::PictureOf(driver, d, "kalumo_icon_download");
    d.PressButton(CIconDownloadDlg::kSave);
    d.PressButton(ui::IDCANCEL);
  }));
  driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(WString(kLogos) + u"\\phone.bmp"));
  command(CLogoView::kDownload);
  ASSERT_EQ(driver.PendingSteps(), 0u);
  auto phone = Pillow(Host(WString(kLogos) + u"\\phone.bmp"), {{1, 1}, {10, 1}, {50, 30}});
  EXPECT_EQ(phone["size"], nlohmann::json({101, 46}));
  EXPECT_EQ(phone["black"], nlohmann::json({true, true, false}));
  EXPECT_EQ(page->m_fileList.GetItemCount(), 2);

  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  command(cmd::kExit);
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
  app.ExitInstance();
  CMainFrame::SetPageCreator(3, nullptr);
  sim->Stop();
}

}  // namespace
