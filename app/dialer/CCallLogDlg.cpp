#include "app/dialer/CCallLogDlg.h"

#include <algorithm>
#include <mutex>

#include "app/dialer/CDialerLine.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Notify.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowTextSink.h"

// Generated from the PNG files.
void RegisterCallLogBitmapData();

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CCallLogDlg::kDialogId, u"Call Log", 120, 150, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

constexpr int kBarHeight = 20;
constexpr int kTypeIconSize = 20;
constexpr uint32_t kDropArrow = 130;
constexpr gdi::Color kMagenta = gdi::Rgb(255, 0, 255);
constexpr gdi::Color kRowLine = gdi::Rgb(127, 127, 127);
const int kTitles[] = {kTextDialled, kTextReceived, kTextMissed};

void RegisterCallLogResources() {
  static const ui::MenuTemplate menu{
      CCallLogDlg::kEditMenu,
      {ui::MenuPopup(u"Edit", {ui::MenuItem(CCallLogDlg::kDelete, u"Delete"),
                               ui::MenuItem(CCallLogDlg::kDeleteAll, u"Delete All"), ui::MenuSeparator(),
                               ui::MenuItem(CCallLogDlg::kCall, u"Call"),
                               ui::MenuItem(CCallLogDlg::kSendSms, u"Send SMS"), ui::MenuSeparator(),
                               ui::MenuItem(CCallLogDlg::kUseNumber, u"Use Number")})}};
  static std::once_flag once;
  std::call_once(once, [] {
    ui::Resources::AddMenu(&menu);
    RegisterCallLogBitmapData();
  });
}

gdi::ImageList IconsOf(uint32_t bitmap, int size) {
  gdi::ImageList images;
  if (auto strip = ui::Resources::LoadBitmap(bitmap)) images.Create(*strip, size, kMagenta);
  return images;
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
  // The icons' own corner pixel is their transparent colour.
  if (auto icons = ui::Resources::LoadBitmap(CCallLogDlg::kTypeIcons); icons && icons->Width() > 0)
    dc.TransparentBlt(2, 0, kTypeIconSize, kTypeIconSize, *icons, m_nType * kTypeIconSize, 0, kTypeIconSize,
                      kTypeIconSize, icons->GetPixel(0, 0));
  dc.SelectFont(GetFont());
  dc.SetBkMode(gdi::TRANSPARENT);
  dc.SetTextColor(gdi::Rgb(0, 0, 0));
  WString title = LoadText(kTitles[m_nType]);
  ui::Rect text{27, 0, client.right, client.bottom};
  dc.DrawText(title, text, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  if (auto arrow = ui::Resources::LoadBitmap(kDropArrow))
    dc.BitBlt(27 + dc.GetTextExtent(title).cx + 12, 5, arrow->Width(), arrow->Height(), *arrow, 0, 0, gdi::SRCAND);
}

void CCallTypeBar::OnLButtonUp(uint32_t, ui::Point) {
  if (ui::Window* parent = GetParent()) ui::Window::Post(parent->GetSafeHwnd(), CCallLogDlg::kBarTapped, 0, 0);
}

bool CCallTypeList::CreateList(ui::Window* parent) {
  if (!Create(ui::WS_CHILD | ui::WS_BORDER | ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_NOCOLUMNHEADER,
              {0, kBarHeight, 160, 80}, parent, kId))
    return false;
  SetImageList(IconsOf(CCallLogDlg::kTypeIcons, kTypeIconSize), ui::LVSIL_SMALL);
  ui::Size size = WantedSize();
  InsertColumn(0, u"", ui::LVCFMT_LEFT, size.cx - 4);
  for (int t = 0; t < 3; ++t) InsertItem(t, LoadText(kTitles[t]), t);
  MoveWindow({0, kBarHeight, size.cx, kBarHeight + size.cy});
  return true;
}

ui::Size CCallTypeList::WantedSize() const {
  int widest = 0;
  for (int title : kTitles) widest = std::max(widest, GetStringWidth(LoadText(title)));
  return {widest + 40, 3 * GetRowHeight() + 5};
}

void CCallTypeList::OnKillFocus(ui::Window* newWindow) {
  ui::ListControl::OnKillFocus(newWindow);
  ShowWindow(ui::SW_HIDE);
}

bool CCallListCtrl::CreateList(const ui::Rect& rect, ui::Window* parent) {
  if (!Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::LVS_REPORT | ui::LVS_NOCOLUMNHEADER | ui::LVS_OWNERDRAWFIXED |
                  ui::LVS_SHOWSELALWAYS,
              rect, parent, kId))
    return false;
  // The icons make the rows 34 pixels high.
  SetImageList(IconsOf(CCallLogDlg::kRowIcons, kRowHeight), ui::LVSIL_SMALL);
  InsertColumn(0, u"", ui::LVCFMT_LEFT, GetClientRect().Width() - ui::GetSystemMetrics(ui::SM_CXVSCROLL) - 2);
  return true;
}

void CCallListCtrl::SetRecords(const std::vector<CallLogRecord>* list, int type) {
  m_pList = list;
  m_nType = type;
}

WString CCallListCtrl::CutToWidth(const gdi::DC& dc, const WString& text, int width) {
  if (dc.GetTextExtent(text).cx <= width) return text;
  int fit = dc.GetTextFit(text, width);
  return text.substr(0, static_cast<size_t>(std::max(0, fit - 3))) + u"...";
}

void CCallListCtrl::DrawItem(ui::DRAWITEMSTRUCT& dis) {
  if (!dis.dc) return;
  gdi::DC& dc = *dis.dc;
  const ui::Rect row = dis.rcItem;
  if (const gdi::ImageList* icons = GetImageList(ui::LVSIL_SMALL); icons && m_nType < icons->Count()) {
    dc.FillSolidRect({row.left, row.top, row.left + kNameLeft, row.bottom}, gdi::Rgb(255, 255, 255));
    icons->Draw(dc, m_nType, row.left, row.top);
  }
  const bool selected = dis.itemState & ui::ODS_SELECTED;
  dc.FillSolidRect({row.left + kNameLeft, row.top, row.right, row.bottom - 1},
                   selected ? gdi::GetSysColor(gdi::COLOR_HIGHLIGHT) : gdi::Rgb(255, 255, 255));
  dc.FillSolidRect({row.left, row.bottom - 1, row.right, row.bottom}, kRowLine);
  if (!m_pList || dis.itemData >= m_pList->size()) return;
  const CallLogRecord& r = (*m_pList)[dis.itemData];
  dc.SetTextColor(selected ? gdi::GetSysColor(gdi::COLOR_HIGHLIGHTTEXT) : gdi::Rgb(0, 0, 0));
  dc.SetBkMode(gdi::TRANSPARENT);
  const int lower = row.top + (kRowHeight - 1) / 2;
  const int nameX = row.left + kNameLeft + kTextInset, numberX = row.left + kNumberLeft + kTextInset;
  const int nameWidth = kNameWidth - kTextInset;
  if (r.name.empty()) {
    dc.TextOut(nameX, row.top, r.number);
  } else {
    dc.TextOut(nameX, row.top, CutToWidth(dc, r.name, nameWidth));
    dc.TextOut(numberX, row.top, r.number);
  }
  dc.TextOut(nameX, lower, r.timeText);
  dc.TextOut(numberX, lower, r.duration);
}

CCallLogDlg::CCallLogDlg(CCallLog& log, CDialerLine* line, Frame frame, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_log(log), m_pLine(line), m_frame(std::move(frame)) {
  AddDialerStrings();
  RegisterCallLogResources();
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
  for (uint32_t id : {kDelete, kDeleteAll, kCall, kSendSms, kUseNumber})
    MapUpdateUI(id, [this, id](ui::CmdUI& cmdUi) { cmdUi.Enable(IsCommandEnabled(id)); });
}

bool CCallLogDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  m_log.Load();
  if (m_commandBar.CreateMenuBar(this)) m_commandBar.InsertLocalizedMenuBar(kEditMenu);
  ui::Rect client = GetClientRect();
  m_bar.Create(u"Bar", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, client.right, kBarHeight}, this, CCallTypeBar::kId);
  m_bar.SetFont(GetFont());
  m_list.CreateList({0, kBarHeight, client.right, client.bottom}, this);
  m_typeList.CreateList(this);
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
  ui::WaitCursor wait;
  m_list.SetRedraw(false);
  m_list.DeleteAllItems();
  const std::vector<CallLogRecord>* list = m_log.GetList(m_nType);
  m_list.SetRecords(list, m_nType);
  m_rows = list ? NewestFirst(*list) : std::vector<int>();
  for (size_t r = 0; r < m_rows.size(); ++r) {
    int row = m_list.InsertItem(static_cast<int>(r), u"");
    m_list.SetItemData(row, static_cast<uintptr_t>(m_rows[r]));
  }
  m_list.SetRedraw(true);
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

bool CCallLogDlg::IsCommandEnabled(uint32_t id) const {
  if (SelectedRecords().empty()) return false;
  if (id == kCall || id == kSendSms) return !m_frame.isDataFileOpen || m_frame.isDataFileOpen();
  return true;
}

void CCallLogDlg::ShowContextMenu(ui::Point screen) {
  ui::Menu menu;
  menu.AppendMenu(ui::MF_STRING, kDelete, LoadText(kTextDelete));
  menu.AppendMenu(ui::MF_STRING, kDeleteAll, LoadText(kTextDeleteAll));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kCall, LoadText(kTextCall));
  menu.AppendMenu(ui::MF_STRING, kSendSms, LoadText(kTextSendSms));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kUseNumber, LoadText(kTextUseNumber));
  // The update-UI handlers grey what cannot run, as for menu 310.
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
