#include "phone/CAdvancedCommDlg.h"

#include <vector>

#include "phone/DorsanDialogs.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowTextSink.h"

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(1000, u"Data bits:", 6, 8, 56, 10),
    ui::DlgCombo(CAdvancedCommDlg::kDataBitsId, 64, 6, 66, 60),
    ui::DlgLabel(1002, u"Parity:", 6, 26, 56, 10),
    ui::DlgCombo(CAdvancedCommDlg::kParityId, 64, 24, 66, 60),
    ui::DlgLabel(1004, u"Stop bits:", 6, 44, 56, 10),
    ui::DlgCombo(CAdvancedCommDlg::kStopBitsId, 64, 42, 66, 60),
    ui::DlgLabel(1006, u"Flow control:", 6, 62, 56, 10),
    ui::DlgCombo(CAdvancedCommDlg::kFlowControlId, 64, 60, 66, 60),
    ui::DlgDefButton(ui::IDOK, u"OK", 20, 84, 46, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 72, 84, 46, 14),
};
const ui::DialogTemplate kTemplate{CAdvancedCommDlg::kDialogId, u"Advanced Comm. Settings", 135, 133, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION, kItems};

void Fill(ui::ComboBox* combo, const std::vector<platform::WString>& items, int selected) {
  if (!combo) return;
  for (const auto& item : items) combo->AddString(item);
  combo->SetCurSel(selected < static_cast<int>(items.size()) ? selected : -1);
}

void Store(const ui::ComboBox* combo, uint8_t& index) {
  int selected = combo ? combo->GetCurSel() : ui::CB_ERR;
  if (selected >= 0) index = static_cast<uint8_t>(selected);
}

}  // namespace

CAdvancedCommDlg::CAdvancedCommDlg(PhoneProfile& working, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_working(working) {}

bool CAdvancedCommDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  DialogTextStore().LoadDialogTexts(kDialogId, sink);
  Fill(GetDlgItemAs<ui::ComboBox>(kDataBitsId), {u"4", u"5", u"6", u"7", u"8"}, m_working.DataBitsIndex);
  Fill(GetDlgItemAs<ui::ComboBox>(kParityId),
       {DialogText(8), DialogText(9), DialogText(10), DialogText(11), DialogText(12)}, m_working.ParityIndex);
  Fill(GetDlgItemAs<ui::ComboBox>(kStopBitsId), {u"1", u"1.5", u"2"}, m_working.StopBitsIndex);
  Fill(GetDlgItemAs<ui::ComboBox>(kFlowControlId), {DialogText(13), DialogText(14), DialogText(15)},
       m_working.FlowControlIndex);
  return true;
}

void CAdvancedCommDlg::OnOK() {
  Store(GetDlgItemAs<ui::ComboBox>(kDataBitsId), m_working.DataBitsIndex);
  Store(GetDlgItemAs<ui::ComboBox>(kParityId), m_working.ParityIndex);
  Store(GetDlgItemAs<ui::ComboBox>(kStopBitsId), m_working.StopBitsIndex);
  Store(GetDlgItemAs<ui::ComboBox>(kFlowControlId), m_working.FlowControlIndex);
  EndDialog(ui::IDOK);
}
