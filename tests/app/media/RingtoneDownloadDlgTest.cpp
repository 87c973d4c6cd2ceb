// The download dialog against a phone that claims far more ring tones than
// any phone holds: the count is not believed past the dialog's bound, and
// the phone's session ends with the dialog's last read.
#include <gtest/gtest.h>

#include "app/media/CRingtoneDownloadDlg.h"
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
  int ReadRingtone(PhoneRequest* r) override {
    ++reads;
    MelodyNote n;
    n.Set(1, 5, 16, 0);
    r->noteList->AddNote(n);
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
  driver.Expect(ui::Step::ForDialog(CRingtoneDownloadDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CRingtoneDownloadDlg&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    rows = dlg.m_list.GetItemCount();
    d.PressButton(ui::IDCANCEL);
  }));
  CRingtoneDownloadDlg dialog(&page);
  dialog.DoModal();
  EXPECT_EQ(rows, CRingtoneDownloadDlg::kMaxRingtones);
  EXPECT_EQ(phone->reads, CRingtoneDownloadDlg::kMaxRingtones);
  ASSERT_FALSE(phone->calls.empty());
  EXPECT_EQ(phone->calls.front(), "Begin 5 0");
  EXPECT_EQ(phone->calls.back(), "End");
}

}  // namespace
