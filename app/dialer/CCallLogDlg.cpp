#include "app/dialer/CCallLogDlg.h"

#include <algorithm>

#include "app/dialer/CDialerLine.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/CTextStore.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/WindowTextSink.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Notify.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CCallLogDlg::kDialogId, u"Call Log", 120, 150, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

constexpr int kBarHeight = 20;
const int kTitles[] = {kTextDialled, kTextReceived, kTextMissed};
// The list's mark: an arrow out (dialled), in (received), a cross (missed).
const gdi::Color kTypeColours[] = {gdi::Rgb(0, 128, 0), gdi::Rgb(0, 0, 192), gdi::Rgb(192, 0, 0)};

void DrawTypeMark(gdi::DC& dc, int type, int x, int y) {
  gdi::Pen old = dc.SelectPen(gdi::Pen::Solid(2, kTypeColours[type]));
  if (type == CALL_MISSED) {
    dc.MoveTo(x + 4, y + 4);
    dc.LineTo(x + 15, y + 15);
    dc.MoveTo(x + 15, y + 4);
    dc.LineTo(x + 4, y + 15);
  } else {
    int from = type == CALL_DIALLED ? x + 3 : x + 16, to = type == CALL_DIALLED ? x + 16 : x + 3;
    int tip = type == CALL_DIALLED ? -5 : 5;
    dc.MoveTo(from, y + 10);
    dc.LineTo(to, y + 10);
    dc.MoveTo(to + tip, y + 5);
    dc.LineTo(to, y + 10);
    dc.LineTo(to + tip, y + 15);
  }
  dc.SelectPen(old);
}

}  // namespace

void CCallTypeBar::SetType(int type) {
  m_nType = type;
  Invalidate();
}

void CCallTypeBar::OnPaint() {
  ui::PaintDC dc(this);
  ui::Rect client = GetClientRect();
  dc.FillSolidRect(client, gdi::Rgb(192, 192, 192));
  DrawTypeMark(dc, m_nType, 2, 0);
  dc.SelectFont(GetFont());
  dc.SetBkMode(gdi::TRANSPARENT);
  dc.SetTextColor(gdi::Rgb(0, 0, 0));
  WString title = LoadText(kTitles[m_nType]);
  ui::Rect text{27, 0, client.right, client.bottom};
  dc.DrawText(title, text, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  // The drop-down arrow 12 pixels right of the title.
  int x = 27 + dc.GetTextExtent(title).cx + 12;
  for (int row = 0; row < 5; ++row) {
    dc.MoveTo(x + row, 7 + row);
    dc.LineTo(x + 9 - row, 7 + row);
  }
}

void CCallTypeBar::OnLButtonUp(uint32_t, ui::Point) {
  if (ui::Window* parent = GetParent()) ui::Window::Post(parent->GetSafeHwnd(), CCallLogDlg::kBarTapped, 0, 0);
}

CCallLogDlg::CCallLogDlg(CCallLog& log, CDialerLine* line, Frame frame, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_log(log), m_pLine(line), m_frame(std::move(frame)) {
  AddDialerStrings();
  MapMessage(kFillMessage, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    FillList();
    return 0;
  });
  MapMessage(kBarTapped, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    ShowTypeList();
    return 0;
  });
  MapMessage(kTypeChosen, [this](ui::WPARAM w, ui::LPARAM) -> ui::LRESULT {
    ChooseType(static_cast<int>(w));
    return 0;
  });
  MapNotify(ui::NM_CLICK, kTypeList, [this](ui::NMHDR*, ui::LRESULT*) {
    int row = m_typeList.GetNextItem(-1, ui::LVNI_SELECTED);
    m_typeList.ShowWindow(ui::SW_HIDE);
    if (row >= 0) ui::Window::Post(GetSafeHwnd(), kTypeChosen, static_cast<ui::WPARAM>(row), 0);
  });
  MapNotify(ui::GN_CONTEXTMENU, kCallList, [this](ui::NMHDR* hdr, ui::LRESULT* result) {
    ShowContextMenu(reinterpret_cast<ui::NMRGINFO*>(hdr)->ptAction);
    if (result) *result = 1;
  });
  MapCommand(kDelete, [this] { OnDelete(false); });
  MapCommand(kDeleteAll, [this] { OnDelete(true); });
  MapCommand(kCall, [this] { OnCall(); });
  MapCommand(kSendSms, [this] { OnSendSms(); });
  MapCommand(kUseNumber, [this] { OnUseNumber(); });
}

bool CCallLogDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  m_log.Load();
  ui::Rect client = GetClientRect();
  m_bar.Create(u"Bar", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, client.right, kBarHeight}, this, CCallTypeBar::kId);
  m_bar.SetFont(GetFont());
  m_list.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::LVS_REPORT | ui::LVS_SHOWSELALWAYS,
                {0, kBarHeight, client.right, client.bottom}, this, kCallList);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
  int w = client.Width();
  m_list.InsertColumn(0, LoadText(kTextName), ui::LVCFMT_LEFT, w * 25 / 100);
  m_list.InsertColumn(1, LoadText(kTextNumber), ui::LVCFMT_LEFT, w * 25 / 100);
  m_list.InsertColumn(2, u"", ui::LVCFMT_LEFT, w * 29 / 100);
  m_list.InsertColumn(3, u"", ui::LVCFMT_LEFT, w * 21 / 100 - 4);
  m_typeList.Create(ui::WS_CHILD | ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_NOCOLUMNHEADER,
                    {0, kBarHeight, 160, kBarHeight + 3 * 18 + 5}, this, kTypeList);
  m_typeList.InsertColumn(0, u"", ui::LVCFMT_LEFT, 156);
  for (int t = 0; t < 3; ++t) m_typeList.InsertItem(t, LoadText(kTitles[t]));
  // Shown first, filled next.
  ui::Window::Post(GetSafeHwnd(), kFillMessage, 0, 0);
  return true;
}

void CCallLogDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

std::vector<int> CCallLogDlg::NewestFirst(const std::vector<CallLogRecord>& list) {
  std::vector<int> order(list.size());
  for (size_t i = 0; i < list.size(); ++i) order[i] = static_cast<int>(i);
  auto key = [&](int i) {
    const auto& t = list[i].time;
    return ((t.month * 32 + t.day) * 24 + t.hour) * 60 + t.minute;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) > key(b); });
  return order;
}

void CCallLogDlg::FillList() {
  m_list.DeleteAllItems();
  const std::vector<CallLogRecord>* list = m_log.GetList(m_nType);
  m_rows = list ? NewestFirst(*list) : std::vector<int>();
  for (size_t r = 0; r < m_rows.size(); ++r) {
    const CallLogRecord& rec = (*list)[m_rows[r]];
    int row = m_list.InsertItem(static_cast<int>(r), rec.name.empty() ? rec.number : rec.name);
    m_list.SetItemText(row, 1, rec.name.empty() ? WString() : rec.number);
    m_list.SetItemText(row, 2, rec.timeText);
    m_list.SetItemText(row, 3, rec.duration);
  }
  m_list.SetFocus();
  if (!m_rows.empty()) m_list.SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
}

void CCallLogDlg::ShowTypeList() {
  if (m_typeList.IsWindowVisible()) {
    m_typeList.ShowWindow(ui::SW_HIDE);
    return;
  }
  m_typeList.SetItemState(m_nType, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  m_typeList.ShowWindow(ui::SW_SHOW);
  m_typeList.SetFocus();
}

void CCallLogDlg::ChooseType(int type) {
  if (type < 0 || type > 2 || type == m_nType) return;
  m_nType = type;
  m_bar.SetType(type);
  FillList();
}

std::vector<int> CCallLogDlg::SelectedRecords() const {
  std::vector<int> out;
  for (int row = m_list.GetNextItem(-1, ui::LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, ui::LVNI_SELECTED))
    if (static_cast<size_t>(row) < m_rows.size()) out.push_back(m_rows[row]);
  return out;
}

const CallLogRecord* CCallLogDlg::SelectedRecord() const {
  auto selected = SelectedRecords();
  const std::vector<CallLogRecord>* list = m_log.GetList(m_nType);
  return selected.empty() || !list ? nullptr : &(*list)[selected.front()];
}

void CCallLogDlg::ShowContextMenu(ui::Point screen) {
  bool rows = !SelectedRecords().empty();
  bool dataFile = !m_frame.isDataFileOpen || m_frame.isDataFileOpen();
  uint32_t on = rows ? ui::MF_STRING : ui::MF_GRAYED;
  uint32_t phone = rows && dataFile ? ui::MF_STRING : ui::MF_GRAYED;
  ui::Menu menu;
  menu.AppendMenu(on, kDelete, LoadText(kTextDelete));
  menu.AppendMenu(on, kDeleteAll, LoadText(kTextDeleteAll));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(phone, kCall, LoadText(kTextCall));
  menu.AppendMenu(phone, kSendSms, LoadText(kTextSendSms));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(on, kUseNumber, LoadText(kTextUseNumber));
  menu.TrackPopupMenu(ui::TPM_LEFTALIGN, screen.x, screen.y, this);
}

void CCallLogDlg::OnDelete(bool all) {
  auto selected = SelectedRecords();
  if (!all && selected.empty()) return;
  if (theTextStore.MessageBox(kTextDeleteQuestion, CTextStore::kMbYesNo) != static_cast<int>(ui::IDYES)) return;
  if (all) {
    m_log.DeleteAll(m_nType);
  } else {
    std::sort(selected.rbegin(), selected.rend());  // from the back, so indexes stay valid
    for (int index : selected) m_log.Delete(m_nType, index);
  }
  FillList();
}

void CCallLogDlg::OnCall() {
  const CallLogRecord* r = SelectedRecord();
  if (!r || !m_pLine) return;
  m_pLine->SetNumber(r->number);
  m_pLine->SetHandedOverName(r->name);
  m_pLine->SetState(DS_HANDED_OVER);
  EndDialog(kCallResult);
  if (m_frame.dial) m_frame.dial();
}

void CCallLogDlg::OnSendSms() {
  if (const CallLogRecord* r = SelectedRecord(); r && m_frame.sendSms) m_frame.sendSms(r->name, r->number);
}

void CCallLogDlg::OnUseNumber() {
  const std::vector<CallLogRecord>* list = m_log.GetList(m_nType);
  if (!list || !m_frame.useNumber) return;
  for (int index : SelectedRecords()) m_frame.useNumber((*list)[index].number);
}
