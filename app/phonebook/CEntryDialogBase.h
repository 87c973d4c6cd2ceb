#pragma once
// What the entry dialogs share: the localised texts of their dialog number,
// the hand-over check on activation, the program's help, and the Edit menu
// (217) whose commands act on the focused one of their edits.
#include <cstdint>
#include <vector>

#include "app/shell/CCeCommandBar2.h"
#include "platform/ui/Dialog.h"

namespace ui {
class Edit;
}

class CEntryDialogBase : public ui::Dialog {
 public:
  CEntryDialogBase(const ui::DialogTemplate& tmpl, ui::Window* parent);

 protected:
  // The texts of the dialog's number; with a menu bar when withMenu is set.
  void StartDialog(bool withMenu);
  // The clipboard commands act on these edits when one has the focus.
  void MapEditMenu(std::vector<uint32_t> edits);
  ui::Edit* FocusedEdit() const;
  // A message box whose text is the program's text of id.
  int Ask(int textId, uint32_t type = 0) const;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  bool OnHelpInfo() override;

  CCeCommandBar2 m_commandBar;

 private:
  std::vector<uint32_t> m_edits;
};
