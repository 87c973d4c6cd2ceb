#include "app/dialer/CInfoPanel.h"

#include <algorithm>

#include "app/dialer/CDialerLine.h"
#include "app/dialer/CDialerSkin.h"
#include "app/dialer/DialerBitmaps.h"
#include "app/dialer/DialerStrings.h"
#include "app/dialer/DisplayStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/ui/Resources.h"

using platform::WString;
using platform::WStringView;

CPanelFont::CPanelFont(gdi::DC& dc, int kind)
    : m_dc(dc), m_old(dc.SelectFont(gdi::Font::Make(u"Arial", kind == 2 ? -11 : -14, gdi::FW_BOLD))) {}

CPanelFont::~CPanelFont() { m_dc.SelectFont(m_old); }

CInfoPanel::CInfoPanel() {
  AddDialerStrings();
  AddDisplayStrings();
  RegisterDialerBitmaps();
  MapMessage(kMsgLevel, [this](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    TakeLevel(w != 0, static_cast<int>(l));
    return 0;
  });
}

CInfoPanel::~CInfoPanel() = default;

bool CInfoPanel::Create(const ui::Rect& rect, ui::Window* parent) {
  static const bool registered = [] {
    ui::WindowClass cls;
    cls.name = u"InfoPanel";
    cls.background = gdi::GetSysColor(gdi::COLOR_WINDOW);
    return ui::RegisterWindowClass(cls);
  }();
  (void)registered;
  return CreateEx(0, u"InfoPanel", u"InfoPanel", ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, kId);
}

void CInfoPanel::SetRects(const ui::Rect& c) {
  m_iconStrip = {c.left, c.top, c.right, c.top + 8};
  m_line1 = {c.left, c.top + 6, c.right, c.top + 24};
  m_row1 = {c.left, c.top + 24, c.right, c.top + 36};
  m_row2 = {c.left, c.top + 36, c.right, c.top + 48};
  m_row3 = {c.left, c.top + 48, c.right, c.bottom};
  m_line2 = {c.left, c.top + 24, c.right, c.top + 40};
  m_line3 = {c.left, c.top + 40, c.right, c.top + 56};
}

int CInfoPanel::OnCreate(ui::CreateStruct& cs) {
  const int result = ui::Window::OnCreate(cs);
  SetRects(GetClientRect());
  m_nSignalTimer = SetTimer(kSignalTimer, 5000);
  m_nBatteryTimer = SetTimer(kBatteryTimer, 6000);
  return result;
}

bool CInfoPanel::OnEraseBkgnd(gdi::DC&) { return true; }

void CInfoPanel::StartTalkTimer() {
  m_nTalkTimer = SetTimer(kTalkTimer, 1000);
  m_nTalkSeconds = 0;
  m_talkTimeText = FormatTalkTime(0);
}

void CInfoPanel::StopTalkTimer() { KillTimer(kTalkTimer); }

WString CInfoPanel::TakeTalkTime() {
  WString text = std::move(m_talkTimeText);
  m_talkTimeText.clear();
  return text;
}

WString CInfoPanel::FormatTalkTime(int32_t seconds) {
  const int h = (seconds / 3600) % 24, m = (seconds / 60) % 60, s = seconds % 60;
  return h == 0 ? platform::FormatText(u"%d:%02d", m, s) : platform::FormatText(u"%d:%02d:%02d", h, m, s);
}

void CInfoPanel::OnTimer(uint32_t id) {
  if (id == kTalkTimer) {
    m_nTalkSeconds += m_nTalkStep;
    m_talkTimeText = FormatTalkTime(m_nTalkSeconds);
    InvalidateRect(&m_line3);
    return;
  }
  if ((id != kSignalTimer && id != kBatteryTimer) || !m_pLine) return ui::Window::OnTimer(id);
  if (CDialerLine::IsInfraredLink() || !IsPageShown()) return;
  const bool signal = id == kSignalTimer;
  // The phone is not asked while a call is being set up or rings.
  const int state = m_pLine->GetState();
  if (signal && (state == DS_CALLING || state == DS_RINGING)) return;
  // Asked beside the window; the level comes back as a message, which a
  // panel that is gone meanwhile does not get.
  const ui::Handle self = GetSafeHwnd();
  m_pLine->PollLevelBeside(signal, [self, signal](int level) {
    ui::Window::Post(self, kMsgLevel, signal ? 1 : 0, static_cast<ui::LPARAM>(level));
  });
}

void CInfoPanel::TakeLevel(bool signal, int level) {
  int32_t& shown = signal ? m_nSignalLevel : m_nBatteryLevel;
  if (level == shown) return;
  shown = level;
  InvalidateRect(&m_iconStrip);
}

void CInfoPanel::ContactRows(int n, int i, int p, int rows[3], int* highlight) {
  rows[0] = rows[1] = rows[2] = -1;
  *highlight = 0;
  if (n <= 0) return;
  // Indexes wrap within the numbers, never below zero.
  auto at = [n](int k) { return ((k % n) + n) % n; };
  if (n == 1) {
    rows[0] = at(i);
  } else if (n == 2) {
    if (p >= 2) {
      rows[0] = at(i + 1);
      rows[1] = at(i);
      *highlight = 1;
    } else {
      rows[0] = at(i);
      rows[1] = at(i + 1);
    }
  } else {
    const int row = std::clamp(p, 1, 3) - 1;
    for (int r = 0; r < 3; ++r) rows[r] = at(i - row + r);
    *highlight = row;
  }
}

uint32_t CInfoPanel::SignalIcon(int level) {
  static const uint32_t kIcons[] = {291, 285, 283, 284, 282};
  return level >= 1 && level <= 4 ? kIcons[level] : kIcons[0];
}

uint32_t CInfoPanel::BatteryIcon(int level) { return level >= 1 && level <= 4 ? 313 + level : 313; }

InfoPanelContent CInfoPanel::Gather() const {
  InfoPanelContent c;
  c.talkTime = m_talkTimeText;
  c.signalLevel = m_nSignalLevel;
  c.batteryLevel = m_nBatteryLevel;
  if (!m_pLine) return c;
  CDialerLine& line = *m_pLine;
  c.state = line.GetState();
  c.operatorName = line.GetOperatorName();
  c.number = line.GetNumber();
  c.callerName = line.GetCallerName();
  c.callerNumber = line.GetCallerNumber();
  c.connecting = line.IsConnecting();
  c.answering = line.IsAnswering();
  c.hangingUp = line.IsHangingUp();
  CContactNumbers& numbers = line.ContactNumbers();
  c.contactName = numbers.GetDisplayName();
  for (int k = 0; k < numbers.GetCount() && k < static_cast<int>(numbers.Entries().size()); ++k)
    c.contactNumbers.push_back(numbers.Entries()[static_cast<size_t>(k)].labelledNumber);
  c.chosen = numbers.GetChosen();
  c.position = numbers.GetPosition();
  if (const CSpeedDialList::Entry* e = line.SpeedDial().GetCurrent()) c.speedDialName = e->name;
  CLastUsedNumbers& lastUsed = line.LastUsedNumbers();
  const int current = lastUsed.GetCurrent();
  if (current >= 0 && current < lastUsed.GetCount())
    c.lastUsedText = lastUsed.GetName(current).empty() ? lastUsed.GetNumber(current) : lastUsed.GetName(current);
  c.showIcons = !CDialerLine::IsInfraredLink();
  // Without a link and a known network the level means nothing.
  if (!line.IsLinkReady() || !line.IsOperatorKnown()) c.signalLevel = -1;
  return c;
}

void CInfoPanel::DrawCentred(gdi::DC& dc, WStringView text, const ui::Rect& rect) const {
  if (text.empty()) return;
  ui::Rect r = rect;
  dc.DrawText(text, r, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
}

size_t CInfoPanel::DrawWrapped(gdi::DC& dc, WStringView text, const ui::Rect* const* lines, int count) const {
  size_t shown = 0;
  for (int k = 0; k < count && shown < text.size(); ++k) {
    WStringView rest = text.substr(shown);
    size_t fit = static_cast<size_t>(std::max(0, dc.GetTextFit(rest, kLineWidth)));
    // A character wider than the line still takes a line of its own.
    if (fit == 0) fit = 1;
    fit = std::min(fit, rest.size());
    DrawCentred(dc, rest.substr(0, fit), *lines[k]);
    shown += fit;
  }
  return shown;
}

void CInfoPanel::DrawContactRows(gdi::DC& dc, const InfoPanelContent& content) const {
  int rows[3], highlight = 0;
  ContactRows(static_cast<int>(content.contactNumbers.size()), content.chosen, content.position, rows, &highlight);
  const ui::Rect* rects[3] = {&m_row1, &m_row2, &m_row3};
  CPanelFont font(dc, 2);
  for (int r = 0; r < 3; ++r) {
    if (rows[r] < 0) continue;
    if (r == highlight) dc.FillSolidRect(*rects[r], kHighlight);
    dc.TextOut(rects[r]->left, rects[r]->top, content.contactNumbers[static_cast<size_t>(rows[r])]);
  }
}

void CInfoPanel::DrawIcons(gdi::DC& dc, const InfoPanelContent& content) const {
  if (!content.showIcons) return;
  constexpr gdi::Color kWhite = gdi::Rgb(255, 255, 255);
  if (auto signal = ui::Resources::LoadBitmap(SignalIcon(content.signalLevel)))
    dc.TransparentBlt(10, 0, signal->Width(), signal->Height(), *signal, 0, 0, signal->Width(), signal->Height(),
                      kWhite);
  if (auto battery = ui::Resources::LoadBitmap(BatteryIcon(content.batteryLevel)))
    dc.TransparentBlt(100 - battery->Width(), 0, battery->Width(), battery->Height(), *battery, 0, 0,
                      battery->Width(), battery->Height(), kWhite);
}

void CInfoPanel::Draw(gdi::DC& dc, const InfoPanelContent& c, size_t* numberFit) const {
  const ui::Rect client = GetClientRect();
  dc.FillSolidRect(client, gdi::GetSysColor(gdi::COLOR_WINDOW));
  if (m_pSkin && m_pSkin->IsLoaded()) {
    const ui::Rect& src = m_pSkin->GetInfoPanelRect();
    dc.BitBlt(0, 0, src.Width(), src.Height(), m_pSkin->GetNormalPicture(), src.left, src.top, gdi::SRCCOPY);
  }
  const int oldMode = dc.SetBkMode(gdi::TRANSPARENT);
  const ui::Rect* threeLines[] = {&m_line1, &m_line2, &m_line3};
  if (numberFit) *numberFit = c.number.size();
  switch (c.state) {
    case DS_IDLE:
    case DS_SEARCH_IDLE: {
      CPanelFont font(dc, 0);
      WStringView name = c.operatorName;
      WStringView first = name, rest;
      if (dc.GetTextExtent(name).cx > kLineWidth) {
        const size_t blank = name.find(u' ');
        if (blank != WStringView::npos) {
          first = name.substr(0, blank);
          rest = name.substr(blank + 1);
        } else {
          const size_t fit = std::clamp<size_t>(static_cast<size_t>(std::max(0, dc.GetTextFit(name, kLineWidth))), 1,
                                                name.size());
          first = name.substr(0, fit);
          rest = name.substr(fit);
        }
      }
      DrawCentred(dc, first, m_line1);
      DrawCentred(dc, rest, m_line2);
      // The link comes back after the headset had it; the call ended is
      // still being hung up.
      if (c.connecting) DrawCentred(dc, u"Connecting...", m_line3);
      else if (c.hangingUp) DrawCentred(dc, u"Hanging up...", m_line3);
      break;
    }
    case DS_TYPING: {
      CPanelFont font(dc, 1);
      const size_t shown = DrawWrapped(dc, c.number, threeLines, 3);
      if (numberFit) *numberFit = shown;
      break;
    }
    case DS_CALLING: {
      CPanelFont font(dc, 0);
      DrawCentred(dc, u"Calling", m_line1);
      // The number called, and while the phone is being linked, so.
      DrawCentred(dc, c.number, m_line2);
      if (c.connecting) DrawCentred(dc, u"Connecting...", m_line3);
      break;
    }
    case DS_RINGING: {
      CPanelFont font(dc, 1);
      if (!c.callerName.empty())
        DrawCentred(dc, c.callerName, m_line1);
      else
        DrawWrapped(dc, c.callerNumber, threeLines, 2);
      DrawCentred(dc, LoadText(kTextAccept), m_line3);
      break;
    }
    case DS_TALKING_IN:
    case DS_TALKING_OUT: {
      if (c.answering) {
        // The call was taken; the phone has not yet said it answered.
        CPanelFont font(dc, 0);
        DrawCentred(dc, u"Answering...", m_line1);
        const ui::Rect* rest[] = {&m_line2, &m_line3};
        DrawWrapped(dc, c.callerName.empty() ? c.callerNumber : c.callerName, rest, 2);
        break;
      }
      CPanelFont font(dc, 1);
      DrawCentred(dc, LoadText(kTextTalking), m_line1);
      DrawCentred(dc, c.talkTime, m_line3);
      break;
    }
    case DS_CONTACT:
    case DS_SEARCH_CONTACT: {
      {
        CPanelFont font(dc, 0);
        DrawCentred(dc, c.contactName, m_line1);
      }
      DrawContactRows(dc, c);
      break;
    }
    case DS_SPEED_DIAL: {
      CPanelFont font(dc, 1);
      DrawWrapped(dc, c.speedDialName, threeLines, 3);
      break;
    }
    case DS_LAST_USED: {
      CPanelFont font(dc, 1);
      DrawWrapped(dc, c.lastUsedText, threeLines, 3);
      break;
    }
    default:
      break;
  }
  dc.SetBkMode(oldMode);
  DrawIcons(dc, c);
}

void CInfoPanel::OnPaint() {
  ui::PaintDC dc(this);
  const InfoPanelContent content = Gather();
  size_t fit = content.number.size();
  Draw(dc, content, &fit);
  // The number grows no longer than three lines: what does not fit is
  // taken off the number itself, so what is dialled is what shows.
  if (m_pLine && content.state == DS_TYPING)
    while (m_pLine->GetNumber().size() > fit) m_pLine->EditNumber(0, 0);
}
