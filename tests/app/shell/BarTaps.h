#pragma once
// A command chosen as a user chooses it: the bar's menu that holds it
// opened by a tap on its button, and the command chosen in that menu.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/shell/CMainFrame.h"
#include "platform/ui/Menu.h"
#include "platform/ui/TestDriver.h"

namespace shelltest {

inline void TapMenuCommand(ui::TestDriver& driver, CMainFrame& frame, uint32_t command) {
  CCeCommandBar2& bar = frame.CommandBar();
  for (int i = 0; i < bar.GetButtonCount(); ++i) {
    ui::TBBUTTON b;
    ASSERT_TRUE(bar.GetButton(i, &b));
    if (!(b.fsStyle & ui::TBSTYLE_DROPDOWN) || !b.menu ||
        b.menu->GetMenuState(command, ui::MF_BYCOMMAND) == ui::kMenuItemNotFound)
      continue;
    driver.Expect(ui::Step::ForMenu().Choose(command));
    driver.TapScreen(bar, bar.ClientToScreen(bar.GetItemRect(i)).Center());
    driver.Pump();
    return;
  }
  FAIL() << "no menu holds command " << command;
}

}  // namespace shelltest
