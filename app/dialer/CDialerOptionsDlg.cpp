/*
 * Edits the dialer's options in place: the controls are filled from the line's settings objects
 * when the dialog opens, and OK copies them back into the same objects and saves each one. The
 * name order is the exception, as it is read from and written to the registry directly and the
 * line holds no copy. Nothing is written before OK.
 */
#include "app/dialer/CDialerOptionsDlg.h"

#include "app/dialer/CDialerLine.h"
#include "app/dialer/DialerRegistry.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/WindowTextSink.h"

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(ui::IDC_STATIC, u"Dial Prefix", 6, 8, 50, 10),
    ui::DlgEdit(CDialerOptionsDlg::kPrefixEdit, 58, 6, 56, 12),
    ui::DlgCheckBox(CDialerOptionsDlg::kHeadset, u"Bluetooth headset", 6, 26, 108, 10),
    ui::DlgCheckBox(CDialerOptionsDlg::kKeyTone, u"KeyPress Tone", 6, 40, 108, 10),
    ui::DlgGroupBox(CDialerOptionsDlg::kNameGroup, u"Display Name As", 4, 56, 112, 40),
    ui::DlgRadio(CDialerOptionsDlg::kFirstLast, u"Firstname Lastname", 10, 68, 100, 10, ui::WS_GROUP),
    ui::DlgRadio(CDialerOptionsDlg::kLastFirst, u"Lastname Firstname", 10, 80, 100, 10),
    ui::DlgDefButton(ui::IDOK, u"OK", 20, 104, 36, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 64, 104, 36, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CDialerOptionsDlg::kDialogId, u"Options", 120, 124, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

void SetChecked(ui::Dialog& d, uint32_t id, bool on) {
  if (auto* b = d.GetDlgItemAs<ui::Button>(id)) b->SetCheck(on ? 1 : 0);
}

// A control that is not there reads as off, just as SetChecked skips it.
bool IsChecked(const ui::Dialog& d, uint32_t id) {
  auto* b = d.GetDlgItemAs<ui::Button>(id);
  return b && b->GetCheck() == 1;
}

}  // namespace

CDialerOptionsDlg::CDialerOptionsDlg(CDialerLine& line, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_line(line) {
  AddDialerStrings();
}

bool CDialerOptionsDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  // With no prefix in use the edit is left as the dialog made it.
  if (m_line.DialPrefix().IsUsed()) SetDlgItemText(kPrefixEdit, m_line.DialPrefix().GetPrefix());
  SetChecked(*this, kHeadset, m_line.Headset().Get());
  SetChecked(*this, kKeyTone, m_line.KeyTone().Get());
  // One value sets both radio buttons to opposite states, so exactly one starts on; a stored value
  // other than 0 counts as last name first.
  bool lastFirst = ReadNameOrder() != 0;
  SetChecked(*this, kFirstLast, !lastFirst);
  SetChecked(*this, kLastFirst, lastFirst);
  return true;
}

void CDialerOptionsDlg::OnOK() {
  // Save takes no value and can only write what the object holds, so the new value has to be set
  // first.
  m_line.DialPrefix().SetPrefix(GetDlgItemText(kPrefixEdit));
  m_line.DialPrefix().Save();
  m_line.Headset().Set(IsChecked(*this, kHeadset));
  m_line.Headset().Save();
  m_line.KeyTone().Set(IsChecked(*this, kKeyTone));
  m_line.KeyTone().Save();
  // Only the last-name-first button is asked: on writes 1, anything else 0.
  WriteRegDword(kKalumoKey, u"NameOrder", IsChecked(*this, kLastFirst) ? 1 : 0);
  if (theUiHelper) theUiHelper->HideSip(this);
  EndDialog(ui::IDOK);
}

void CDialerOptionsDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}
