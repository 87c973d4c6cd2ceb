// The whole program in one test process: its five pages and recipients
// picker registered as app/main registers them, and the way a user ends it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/dialer/CDialerView.h"
#include "app/media/CLogoView.h"
#include "app/media/CRingtoneView.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/sms/CSmsView.h"
#include "platform/ui/TestDriver.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

inline std::unique_ptr<CKalumoApp>& ProgramObject() {
  static std::unique_ptr<CKalumoApp> app;
  return app;
}

// The application object of a test that starts the program, made at first
// use and kept through the program's restarts within the test.
inline CKalumoApp& Program() {
  std::unique_ptr<CKalumoApp>& app = ProgramObject();
  if (!app) {
    setenv("KALUMO_BINARY_DIR", BinaryDir().c_str(), 0);
    app = std::make_unique<CKalumoApp>();
  }
  return *app;
}

// Destroys the application object as the program's end does, with its frame
// and what that holds (the phone link joins its reader thread). For a
// fixture's tear-down.
inline void EndProgram() { ProgramObject().reset(); }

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
