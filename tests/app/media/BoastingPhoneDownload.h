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
#include "platform/core/Clock.h"
#include "platform/text/CTextStore.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace mediatest {

// Runs Dialog over a phone link to a Phone; onShown answers the dialog once
// it shows, check sees the phone while it lives.
template <class Dialog, class Phone>
void RunOverPhone(ui::TestDriver& driver, const std::function<void(Dialog&)>& onShown,
                  const std::function<void(Phone&)>& check) {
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
  driver.Expect(ui::Step::ForDialog(Dialog::kDialogId).Then([&](ui::Dialog& d) { onShown(static_cast<Dialog&>(d)); }));
  Dialog dialog(&page);
  dialog.DoModal();
  check(*phone);
}

// The dialog's download from a Phone to its end; the snapshot, when named,
// is taken with the input panel raised and lowered.
template <class Dialog, class Phone>
void DownloadFromBoastingPhone(ui::TestDriver& driver,
                               const std::function<void(Phone& phone, int rows, const platform::WString& status)>& check,
                               const std::string& snapshot = {}) {
  int rows = 0;
  platform::WString status;
  RunOverPhone<Dialog, Phone>(
      driver,
      [&](Dialog& dlg) {
        ASSERT_TRUE(driver.RunUntil([&] { return dlg.m_bDownloaded != 0; }, 60000));
        rows = dlg.m_list.GetItemCount();
        status = dlg.m_status;
        if (!snapshot.empty()) uitest::PicturesWithPanel(driver, dlg, snapshot);
        dlg.PressButton(ui::IDCANCEL);
      },
      [&](Phone& phone) { check(phone, rows, status); });
}

// A phone whose third read fails: the two read are listed, the status says
// the read failed after them, and the phone's session ends.
template <class Dialog, class Phone>
void FailHalfWay(ui::TestDriver& driver, const std::string& status, const std::string& snapshot) {
  DownloadFromBoastingPhone<Dialog, Phone>(
      driver,
      [&](Phone& phone, int rows, const platform::WString& shown) {
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(platform::Utf16ToUtf8(shown), status);
        ASSERT_FALSE(phone.calls.empty());
        EXPECT_EQ(phone.calls.back(), "End");
      },
      snapshot);
}

// Closed while it waits to ask the phone (the wait made all but endless):
// the dialog goes at once, and the phone is never asked.
template <class Dialog, class Phone>
void CloseBeforeTheDownload(ui::TestDriver& driver) {
  const double scale = platform::Clock::Scale();
  platform::Clock::SetScale(1e6);
  RunOverPhone<Dialog, Phone>(
      driver, [](Dialog& dlg) { dlg.PressButton(ui::IDCANCEL); },
      [](Phone& phone) {
        EXPECT_EQ(phone.reads, 0);
        EXPECT_TRUE(phone.calls.empty());
      });
  platform::Clock::SetScale(scale);
}

}  // namespace mediatest
