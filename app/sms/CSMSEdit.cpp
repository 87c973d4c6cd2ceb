#include "app/sms/CSMSEdit.h"

#include "app/shell/CUiHelper.h"
#include "app/sms/SmsStrings.h"
#include "platform/gdi/Brush.h"
#include "platform/ui/Menu.h"

using platform::WString;

namespace {

constexpr uint32_t kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637, kClear = 57632, kSelectAll = 57642;
constexpr int kViewerColour = 0, kEditorColour = 25;

}  // namespace

CSMSEdit::CSMSEdit() { AddSmsStrings(); }

CSMSEdit::~CSMSEdit() = default;

int CSMSEdit::OnCreate(ui::CreateStruct& cs) {
  int result = ui::Edit::OnCreate(cs);
  SetPaintOver([this](gdi::DC& dc) { Paint(dc); });
  return result;
}

void CSMSEdit::OnDestroy() {
  StopBlinking();
  ui::Edit::OnDestroy();
}

void CSMSEdit::SetViewerMode(ui::Window* owner, ui::Window* menuOwner) {
  m_bViewer = 1;
  m_pOwner = owner;
  m_pMenuOwner = menuOwner;
}

bool CSMSEdit::ParseFields(platform::WStringView text, WString& plain, std::vector<std::pair<int, int>>& fields) {
  plain.clear();
  fields.clear();
  int open = -1;
  for (char16_t c : text) {
    if (c != kMarker) {
      plain.push_back(c);
      continue;
    }
    int at = static_cast<int>(plain.size());
    if (open < 0) {
      open = at;
    } else {
      if (at > open) fields.emplace_back(open, at);
      open = -1;
    }
  }
  if (open >= 0) {
    fields.clear();
    return false;
  }
  return true;
}

void CSMSEdit::SetText(platform::WStringView text) {
  ParseFields(text, m_plain, m_fields);
  m_nLastLength = static_cast<int>(m_plain.size());
  if (IsAlive()) SetWindowText(m_plain);
  if (m_fields.empty())
    StopBlinking();
  else
    StartBlinking();
  if (IsAlive()) Invalidate();
}

WString CSMSEdit::GetText() const {
  WString out;
  size_t at = 0;
  for (const auto& [start, end] : m_fields) {
    out.append(m_plain, at, static_cast<size_t>(start) - at);
    out.push_back(kMarker);
    out.append(m_plain, static_cast<size_t>(start), static_cast<size_t>(end - start));
    out.push_back(kMarker);
    at = static_cast<size_t>(end);
  }
  out.append(m_plain, at, WString::npos);
  return out;
}

void CSMSEdit::StartBlinking() {
  m_nPhase = 1;
  if (!m_nTimer && IsAlive()) m_nTimer = SetTimer(kBlinkTimer, kBlinkMs) ? kBlinkTimer : 0;
}

void CSMSEdit::StopBlinking() {
  if (m_nTimer && IsAlive()) KillTimer(m_nTimer);
  m_nTimer = 0;
  m_nPhase = 1;
}

void CSMSEdit::SetBlinkPhase(int phase) {
  m_nPhase = phase ? 1 : 0;
  if (IsAlive()) Invalidate();
}

void CSMSEdit::OnTimer(uint32_t id) {
  if (id != kBlinkTimer) {
    ui::Edit::OnTimer(id);
    return;
  }
  SetBlinkPhase(!m_nPhase);
}

std::vector<ui::Rect> CSMSEdit::FieldRects() const {
  std::vector<ui::Rect> out;
  if (!IsAlive()) return out;
  const int height = GetLineHeight();
  const int length = GetWindowTextLength();
  for (const auto& [start, end] : m_fields) {
    int a = std::min(start, length), b = std::min(end, length);
    while (a < b) {
      // One rectangle per shown line the field covers.
      int line = LineFromChar(a);
      int next = LineIndex(line + 1);
      int stop = next > a ? std::min(b, next) : b;
      ui::Point from = PosFromChar(a);
      int right;
      if (stop < b || stop == next) {
        int last = std::max(a, stop - 1);
        ui::Point lastPos = PosFromChar(last);
        right = lastPos.x + std::max(4, height / 2);
        if (last + 1 < length && LineFromChar(last + 1) == line) right = PosFromChar(last + 1).x;
      } else {
        right = PosFromChar(stop).x;
        if (right <= from.x) right = from.x + std::max(4, height / 2);
      }
      out.push_back(ui::Rect{from.x, from.y, right, from.y + height});
      a = stop;
    }
  }
  return out;
}

void CSMSEdit::Paint(gdi::DC& dc) {
  if (m_fields.empty() || !m_nPhase) return;
  gdi::Brush brush = gdi::Brush::Solid(gdi::GetSysColor(m_bViewer ? kViewerColour : kEditorColour));
  for (const ui::Rect& r : FieldRects()) dc.FillRect(r, brush);
}

void CSMSEdit::OnLButtonDblClk(uint32_t flags, ui::Point point) {
  if (m_bViewer && m_pOwner) {
    m_pOwner->SendMessage(ui::WM_COMMAND, kForwardCommand, 0);
    return;
  }
  ui::Edit::OnLButtonDblClk(flags, point);
}

void CSMSEdit::OnTapAndHold(ui::Point point) {
  if (!m_bViewer) {
    ui::Edit::OnTapAndHold(point);
    return;
  }
  ui::Menu menu;
  menu.AppendMenu(ui::MF_STRING, kUndo, LoadText(kTextUndo));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kCut, LoadText(kTextCut));
  menu.AppendMenu(ui::MF_STRING, kCopy, LoadText(kTextCopy));
  menu.AppendMenu(ui::MF_STRING, kPaste, LoadText(kTextPaste));
  menu.AppendMenu(ui::MF_STRING, kClear, LoadText(kTextClear));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kSelectAll, LoadText(kTextSelectAll));
  ui::Point screen = ClientToScreen(point);
  menu.TrackPopupMenu(ui::TPM_LEFTALIGN, screen.x, screen.y, m_pMenuOwner ? m_pMenuOwner : GetParent());
}
