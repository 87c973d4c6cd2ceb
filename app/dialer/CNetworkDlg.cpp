#include "app/dialer/CNetworkDlg.h"

#include "app/dialer/CDialerLine.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneGlobals.h"
#include "phone/CPhoneInterface.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/WindowTextSink.h"

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CNetworkDlg::kCurrent, u"", 4, 4, 112, 10),
    ui::DlgList(CNetworkDlg::kList, 4, 18, 112, 84,
                ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::LVS_NOCOLUMNHEADER),
    ui::DlgButton(CNetworkDlg::kFind, u"Find", 4, 108, 35, 14),
    ui::DlgButton(CNetworkDlg::kChoose, u"Choose", 42, 108, 35, 14),
    ui::DlgDefButton(ui::IDOK, u"Close", 80, 108, 36, 14),
    ui::Hidden(ui::DlgButton(ui::IDCANCEL, u"Cancel", 80, 124, 36, 14)),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CNetworkDlg::kDialogId, u"Choose Network", 120, 128, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CNetworkDlg::CNetworkDlg(CDialerLine& line, bool dataFileOpen, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_line(line), m_bDataFileOpen(dataFileOpen) {
  AddDialerStrings();
  MapCommand(kFind, [this] { OnFind(); });
  MapCommand(kChoose, [this] { OnChoose(); });
  MapMessage(1154, [](ui::WPARAM, ui::LPARAM) -> ui::LRESULT { return 0; });
}

bool CNetworkDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (auto* list = GetDlgItemAs<ui::ListControl>(kList)) {
    list->SetExtendedStyle(list->GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
    list->InsertColumn(0, u"", ui::LVCFMT_LEFT, list->GetClientRect().Width() - 4);
  }
  ShowCurrent();
  for (uint32_t id : {kFind, kChoose})
    if (ui::Window* b = GetDlgItem(id)) b->EnableWindow(m_bDataFileOpen);
  return true;
}

void CNetworkDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CNetworkDlg::ShowCurrent() {
  SetDlgItemText(kCurrent, LoadText(kTextCurrentNetwork) + u": " + m_line.GetOperatorName());
}

bool CNetworkDlg::AlignedIfInfrared() {
  return !CDialerLine::IsInfraredLink() || theTextStore.MessageBox(kTextAlignPorts, CTextStore::kMbYesNo) == static_cast<int>(ui::IDYES);
}

void CNetworkDlg::FillList() {
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (!list) return;
  list->DeleteAllItems();
  const auto& entries = m_line.OperatorList().Entries();
  for (size_t i = 0; i < entries.size(); ++i) list->InsertItem(static_cast<int>(i), entries[i].displayText);
}

void CNetworkDlg::OnFind() {
  if (!AlignedIfInfrared()) return;
  if (auto* list = GetDlgItemAs<ui::ListControl>(kList)) list->DeleteAllItems();
  // A search takes the phone many seconds: it runs beside the window, which
  // offers to stop it.
  CSyncProgressDlg progress(this);
  progress.job.workerRoutine = [this](CSyncProgressDlg&) { return m_line.SearchNetworks() ? 1 : 0; };
  progress.job.cancelRoutine = [](CSyncProgressDlg&) {
    if (CPhoneInterface* phone = g_pPhone) phone->Abort();
  };
  progress.DoModal();
  FillList();
}

void CNetworkDlg::OnChoose() {
  if (!AlignedIfInfrared()) return;
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  int row = list ? list->GetNextItem(-1, ui::LVNI_SELECTED) : -1;
  if (row >= 0) {
    m_line.OperatorList().SetChosen(row);
    m_line.SelectNetwork();
  }
  m_line.RefreshOperator();
  ShowCurrent();
}
