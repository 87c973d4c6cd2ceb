#pragma once
// Runs a download dialog against a fake phone (the phone class decides the
// count and what each read gives), then hands the phone, the rows the
// dialog's list took and its status to check while the phone lives. With a
// snapshot name the finished dialog is saved with the input panel raised and
// lowered.
#include <gtest/gtest.h>

#include <functional>

#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/UiTextHooks.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/InputPanel.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace mediatest {

template <class Dialog, class Phone>
void DownloadFromBoastingPhone(ui::TestDriver& driver,
                               const std::function<void(Phone& phone, int rows, const platform::WString& status)>& check,
                               const std::string& snapshot = {}) {
  InstallUiTextHooks(theTextStore);
  auto* manager = new FakeManager;
  auto* phone = new Phone;
  delete manager->phone;
  manager->phone = phone;
  CPhoneLink link;
  link.AdoptManager(manager);
  ASSERT_TRUE(link.OpenProfile(u"\\My Documents\\book"));
  phone->calls.clear();
  CPageView page;
  page.m_pPhoneLink = &link;
  int rows = 0;
  platform::WString status;
  driver.Expect(ui::Step::ForDialog(Dialog::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<Dialog&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    rows = dlg.m_list.GetItemCount();
    status = dlg.m_status;
    for (bool raised : {true, false}) {
      if (snapshot.empty()) break;
      if (raised) ui::InputPanel::Show();
      else ui::InputPanel::Hide();
      driver.Pump();
      uitest::PictureOf(driver, d, snapshot + (raised ? "_panel_raised" : ""));
    }
    d.PressButton(ui::IDCANCEL);
  }));
  Dialog dialog(&page);
  dialog.DoModal();
  check(*phone, rows, status);
}

}  // namespace mediatest
