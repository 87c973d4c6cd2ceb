#pragma once
// Runs a download dialog against a phone that claims far more items than any
// phone holds (the phone class decides what each read gives), then hands the
// phone and the rows the dialog's list took to check while the phone lives.
#include <gtest/gtest.h>

#include <functional>

#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/UiTextHooks.h"
#include "platform/text/CTextStore.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace mediatest {

template <class Dialog, class Phone>
void DownloadFromBoastingPhone(ui::TestDriver& driver, const std::function<void(Phone& phone, int rows)>& check) {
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
  driver.Expect(ui::Step::ForDialog(Dialog::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<Dialog&>(d);
    ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
    rows = dlg.m_list.GetItemCount();
    d.PressButton(ui::IDCANCEL);
  }));
  Dialog dialog(&page);
  dialog.DoModal();
  check(*phone, rows);
}

}  // namespace mediatest
