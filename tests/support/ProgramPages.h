// The whole program in one test process: its five pages and recipients
// picker registered as app/main registers them, and the way a user ends it.
#pragma once

#include <gtest/gtest.h>

#include "app/dialer/CDialerView.h"
#include "app/media/CLogoView.h"
#include "app/media/CRingtoneView.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/sms/CSmsView.h"
#include "platform/ui/TestDriver.h"

namespace testsupport {

inline void RegisterProgramPages() {
  CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
  CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);
  CMainFrame::SetPageCreator(CDialerView::kPageIndex, &CDialerView::CreatePage);
  CMainFrame::SetPageCreator(3, &CLogoView::CreatePage);
  CMainFrame::SetPageCreator(4, &CRingtoneView::CreatePage);
  CMainFrame::SetRecipientPickerCreator(&CRecipientPickerDlg::Create);
}

inline void UnregisterProgramPages() {
  for (int i = 0; i < 5; ++i) CMainFrame::SetPageCreator(i, nullptr);
  CMainFrame::SetRecipientPickerCreator(nullptr);
}

// File > Exit answered Yes, then the frame's end awaited and the application
// wound down.
inline void ExitProgram(ui::TestDriver& driver, CKalumoApp& app, CMainFrame* frame) {
  driver.Expect(ui::Step::ForMessage(65097).Answer(ui::IDYES));
  frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
  app.ExitInstance();
}

}  // namespace testsupport
