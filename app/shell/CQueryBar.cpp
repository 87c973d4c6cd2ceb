#include "app/shell/CQueryBar.h"

#include "app/shell/CPageView.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/IFrameServices.h"
#include "platform/ui/Edit.h"

namespace {

constexpr const char16_t* kClassName = u"yq_made_bar";

bool Contains(const ui::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

CQueryBar::CQueryBar() {
  MapControl(ui::EN_CHANGE, kFindEditId, [this] { OnEditChange(); });
  MapControl(ui::EN_SETFOCUS, kFindEditId, [this] { OnEditSetFocus(); });
  MapControl(ui::EN_KILLFOCUS, kFindEditId, [this] { OnEditKillFocus(); });
}

bool CQueryBar::Create(IFrameServices* services, const ui::Rect& rect, ui::Window* parent, uint32_t id) {
  m_pServices = services;
  return CreateEx(0, kClassName, u"", ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, id);
}

bool CQueryBar::PreCreateWindow(ui::CreateStruct& cs) {
  static bool registered = [] {
    ui::WindowClass cls;
    cls.name = kClassName;
    cls.style = ui::CS_HREDRAW | ui::CS_VREDRAW | ui::CS_DBLCLKS;
    cls.background = gdi::StockBrush(gdi::LTGRAY_BRUSH).color;
    return ui::RegisterWindowClass(cls);
  }();
  if (!registered) return false;
  cs.className = kClassName;
  return ui::Window::PreCreateWindow(cs);
}

int CQueryBar::OnCreate(ui::CreateStruct& cs) {
  if (ui::Window::OnCreate(cs) < 0) return -1;
  if (m_pFindEdit && !m_pFindEdit->IsAlive())
    m_pFindEdit->Create(ui::WS_CHILD | ui::WS_BORDER | ui::ES_AUTOHSCROLL, ui::Rect{30, 2, 135, 20}, this,
                        kFindEditId);
  return 0;
}

void CQueryBar::OnPaint() {
  ui::PaintDC dc(this);
  gdi::Brush background = gdi::Brush::SysColor(0);
  dc.FillRect(GetClientRect(), background);
  if (!m_pServices) return;
  m_pServices->DrawTitleBar(dc, background);
  m_pServices->OnTitleBarTap(m_nLastX, m_nLastY, dc, m_bReleased != 0, m_pFindEdit);
}

void CQueryBar::OnLButtonDown(uint32_t, ui::Point point) {
  SetCapture();
  m_nLastX = point.x;
  m_nLastY = point.y;
  m_bReleased = 0;
  HitTestButtons(point.x, point.y);
  HitTestFindButton(point.x, point.y);
}

void CQueryBar::HitTestButtons(int x, int y) {
  CPageView* page = m_pServices ? m_pServices->GetCurrentPage() : nullptr;
  if (!page) return;
  if (Contains(page->m_titleButton, x, y)) {
    m_bTitlePressed = 1;
  } else {
    m_bTitlePressed = 0;
    if (Contains(page->m_listTitleButton, x, y)) {
      m_bListTitlePressed = 1;
    } else {
      m_bListTitlePressed = 0;
      return;
    }
  }
  SetCapture();
  RedrawWindow();
}

void CQueryBar::HitTestFindButton(int x, int y) {
  CPageView* page = m_pServices ? m_pServices->GetCurrentPage() : nullptr;
  if (!page || !Contains(page->m_findButton, x, y)) return;
  page->m_bFindMode = page->m_bFindMode ? 0 : 1;
  if (!page->m_bFindMode) {
    if (m_pFindEdit && m_pFindEdit->IsAlive()) {
      m_pFindEdit->ShowWindow(ui::SW_HIDE);
      m_pFindEdit->SetWindowText(u"");
    }
    m_pServices->SetFrameFocus();
    m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kFind, 0);
    RedrawWindow();
  } else {
    if (m_pFindEdit && m_pFindEdit->IsAlive()) m_pFindEdit->ShowWindow(ui::SW_SHOW);
    RedrawWindow();
    if (m_pFindEdit && m_pFindEdit->IsAlive()) m_pFindEdit->SetFocus();
    m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kFind, 0);
  }
}

void CQueryBar::OnLButtonUp(uint32_t, ui::Point point) {
  ReleaseCapture();
  m_bReleased = 1;
  m_nLastX = point.x;
  m_nLastY = point.y;
  CPageView* page = m_pServices ? m_pServices->GetCurrentPage() : nullptr;
  if (page) {
    if (m_bTitlePressed) {
      m_bTitlePressed = 0;
      if (!page->IsBusy() && Contains(page->m_titleButton, point.x, point.y))
        m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kShowFunctionList, 0);
    } else if (m_bListTitlePressed) {
      m_bListTitlePressed = 0;
      if (!page->IsBusy() && Contains(page->m_listTitleButton, point.x, point.y)) page->ShowPanes(ui::SW_SHOW);
    }
  }
  RedrawWindow();
}

void CQueryBar::OnEditChange() {
  CPageView* page = m_pServices ? m_pServices->GetCurrentPage() : nullptr;
  if (page) {
    page->TakeQueryText();
    page->RefreshView();
  }
  if (m_pFindEdit && m_pFindEdit->IsAlive()) m_pFindEdit->SetFocus();
}

void CQueryBar::OnEditSetFocus() {
  CPageView* page = m_pServices ? m_pServices->GetCurrentPage() : nullptr;
  if (page && page->m_bFindMode && theUiHelper) theUiHelper->ShowSip(this);
}

void CQueryBar::OnEditKillFocus() {
  if (theUiHelper) theUiHelper->HideSip(this);
  // The focus may be on its way to the find edit itself (a find-mode tap).
  if (m_pServices && ui::Window::GetFocus() != m_pFindEdit) m_pServices->SetFrameFocus();
}
