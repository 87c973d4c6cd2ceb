// The Icon Download dialog against a phone that claims far more logos than
// any phone holds: the count is not believed past the dialog's bound, and
// the phone's session ends with the dialog's last read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/media/CIconDownloadDlg.h"
#include "app/media/CLogoPicture.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CTextStore.h"
#include "app/shell/UiTextHooks.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace {

class BoastingPhone : public RecordingPhone {
 public:
  int reads = 0;
  int ReadLogo(PhoneRequest* r) override {
    ++reads;
    LogoRecord& logo = *r->logo;
    logo.width = 8;
    logo.height = 1;
    logo.data = static_cast<uint8_t*>(std::calloc(4, 1));
    logo.dataLength = 4;
    r->index = 1 << 30;
    return 1;
  }
};

class DownloadBound : public uitest::UiTest {};

TEST_F(DownloadBound, AnUnbelievableCountIsCutAndTheSessionEnds) {
  InstallUiTextHooks(theTextStore);
  auto* manager = new FakeManager;
  auto* phone = new BoastingPhone;
  delete manager->phone;
  manager->phone = phone;
  CPhoneLink link;
  link.AdoptManager(manager);
  ASSERT_TRUE(link.OpenProfile(u"\\My Documents\\book"));
  phone->calls.clear();
  CPageView page;
  page.m_pPhoneLink = &link;
  int rows = 0;
  driver.Expect(ui::Step::ForDialog(CIconDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CIconDownloadDlg&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    rows = dlg.m_list.GetItemCount();
    d.PressButton(ui::IDCANCEL);
  }));
  CIconDownloadDlg dialog(&page);
  dialog.DoModal();
  EXPECT_EQ(rows, CIconDownloadDlg::kMaxLogos);
  EXPECT_EQ(phone->reads, CIconDownloadDlg::kMaxLogos);
  ASSERT_FALSE(phone->calls.empty());
  EXPECT_EQ(phone->calls.back(), "End");
}

}  // namespace
