#pragma once
// The handling every dialog of the phonebook and its pickers shares: it
// gives way to another program's pending request when activated, lowers
// the input panel on OK and opens the program's help on request.
#include "platform/ui/Dialog.h"

class CPhonebookDialog : public ui::Dialog {
 public:
  using ui::Dialog::Dialog;

 protected:
  // Derived OnOK handlers call this once their checks have passed.
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  bool OnHelpInfo() override;
};
