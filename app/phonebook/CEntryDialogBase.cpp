#include "app/phonebook/CEntryDialogBase.h"

#include "app/phonebook/EntryDialogStrings.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/EditMenuCommands.h"
#include "app/shell/HelpViewer.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Edit.h"
#include "platform/ui/WindowTextSink.h"

CEntryDialogBase::CEntryDialogBase(const ui::DialogTemplate& tmpl, ui::Window* parent) : ui::Dialog(tmpl, parent) {
  AddEntryDialogStrings();
}

void CEntryDialogBase::StartDialog(bool withMenu) {
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(static_cast<int>(TemplateId()), sink);
  if (withMenu) {
    editmenu::RegisterMenu();
    if (m_commandBar.CreateMenuBar(this)) m_commandBar.InsertLocalizedMenuBar(editmenu::kMenuId);
  }
}

int CEntryDialogBase::Ask(int textId, uint32_t type) const { return theTextStore.MessageBox(textId, type); }

ui::Edit* CEntryDialogBase::FocusedEdit() const {
  ui::Window* focus = ui::Window::GetFocus();
  if (!focus) return nullptr;
  for (uint32_t id : m_edits)
    if (ui::Window* w = GetDlgItem(id); w && w == focus) return dynamic_cast<ui::Edit*>(w);
  return nullptr;
}

void CEntryDialogBase::MapEditMenu(std::vector<uint32_t> edits) {
  m_edits = std::move(edits);
  editmenu::Map([this](uint32_t id, CommandFn fn) { MapCommand(id, std::move(fn)); },
                [this](uint32_t id, UpdateFn fn) { MapUpdateUI(id, std::move(fn)); }, [this] { return FocusedEdit(); });
}

void CEntryDialogBase::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (state != ui::WA_INACTIVE && theUiHelper) theUiHelper->CheckExternalRequest(this);
}

bool CEntryDialogBase::OnHelpInfo() {
  ShowProgramHelp();
  return true;
}
