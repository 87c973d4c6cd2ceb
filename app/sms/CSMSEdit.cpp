/*
 * Keeps blink fields as ranges [start, end) over the plain text, apart from the text the edit
 * control shows. SetText splits marked text into m_plain and m_fields, and GetText puts the
 * markers back. Each change notice compares the control's text with m_plain to shift the fields,
 * so m_plain must hold the text from before the edit until AdjustFields has run. While there are
 * fields, a timer flips the phase, and Paint covers them with solid rectangles in the "on" phase.
 */
#include "app/sms/CSMSEdit.h"

#include <algorithm>

#include "app/shell/CUiHelper.h"
#include "app/sms/SmsStrings.h"
#include "platform/gdi/Brush.h"
#include "platform/ui/InputPanel.h"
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
  // Kept so that UseFixedPitch can switch back; the fixed font takes its height and weight from
  // it.
  m_systemFont = GetFont();
  if (m_bFixedPitchAllowed) m_fixedFont = gdi::Font::Make(kFixedPitchFace, m_systemFont.height, m_systemFont.weight);
  return result;
}

void CSMSEdit::UseFixedPitch(bool on) {
  m_bFixedPitch = on && m_bFixedPitchAllowed ? 1 : 0;
  if (IsAlive()) SetFont(m_bFixedPitch ? m_fixedFont : m_systemFont);
}

void CSMSEdit::OnSetFocus(ui::Window* old) {
  ui::Edit::OnSetFocus(old);
  if (!m_bViewer) {
    if (theUiHelper)
      theUiHelper->ShowSip(this);
    else
      ui::InputPanel::Show();
  }
}

bool CSMSEdit::OnChildNotify(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) {
  // The fields follow the text before the parent hears of the change.
  if (msg == ui::WM_COMMAND && ui::HiWord(wParam) == ui::EN_CHANGE) OnTextEdited();
  return ui::Edit::OnChildNotify(msg, wParam, lParam, result);
}

void CSMSEdit::OnTextEdited() {
  WString now = GetWindowText();
  // The end of the selection serves as the caret, and m_plain is still the old text here.
  AdjustFields(m_fields, m_plain, now, GetSel().second);
  m_plain = std::move(now);
  m_nLastLength = static_cast<int>(m_plain.size());
  BlinkWhenFields();
  Invalidate();
}

void CSMSEdit::BlinkWhenFields() {
  if (m_fields.empty())
    StopBlinking();
  else
    StartBlinking();
}

bool CSMSEdit::ToggleField() {
  auto [a, b] = GetSel();
  if (a > b) std::swap(a, b);
  if (m_plain.empty() || a == b) return false;
  // The end is held to the length of m_plain, so no field reaches past the known text.
  ToggleField(m_fields, a, std::min(b, static_cast<int>(m_plain.size())));
  BlinkWhenFields();
  Invalidate();
  return true;
}

// Fields must come in sorted. With a field [2, 8), the range [2, 8) removes it, [2, 5) leaves [5,
// 8), [4, 6) leaves [2, 4) and [6, 8), and [6, 10) joins with it to [2, 10).
void CSMSEdit::ToggleField(FieldList& fields, int a, int b) {
  if (a >= b) return;
  FieldList kept;
  // Set once the range has removed or cut a field; the range itself is then not added.
  bool stopped = false;
  size_t i = 0;
  for (; i < fields.size() && !stopped; ++i) {
    auto [s, e] = fields[i];
    if (s > b || e < a) {  // neither overlaps nor touches
      kept.push_back(fields[i]);
      continue;
    }
    if (a == s && b == e) {
      stopped = true;
    } else if (a == s && b < e) {
      kept.emplace_back(b, e);
      stopped = true;
    } else if (a > s && b <= e) {
      kept.emplace_back(s, a);
      if (b < e) kept.emplace_back(b, e);
      stopped = true;
    } else {
      // Contained, overlapping or touching: one field covers both.
      a = std::min(a, s);
      b = std::max(b, e);
    }
  }
  for (; i < fields.size(); ++i) kept.push_back(fields[i]);
  if (!stopped) kept.emplace_back(a, b);
  // A joined or new range was appended last and has to move to its place; GetText skips fields out
  // of order.
  std::sort(kept.begin(), kept.end());
  fields = std::move(kept);
}

void CSMSEdit::AdjustFields(FieldList& fields, platform::WStringView before, platform::WStringView after, int caret) {
  const int oldLen = static_cast<int>(before.size()), newLen = static_cast<int>(after.size());
  int prefix = 0;
  while (prefix < oldLen && prefix < newLen && before[prefix] == after[prefix]) ++prefix;
  // The edit replaced [p, q) of the old text by n characters. The caret
  // ends what was typed, which tells "aa" -> "aaa" at the front from one at
  // the end; without it the longest common ends decide.
  int p, q, n;
  const int c = std::clamp(caret, 0, newLen);
  const int tail = newLen - c;
  // If the text after the caret also ends the old text, the caret marks the end of the edit. For
  // "aa" to "aaa" with the caret at 1, q = 0, p = 0, n = 1, an insertion at the front; with the
  // caret at 3, q = 2, p = 2, n = 1, one at the end.
  if (tail <= oldLen && after.substr(static_cast<size_t>(c)) == before.substr(static_cast<size_t>(oldLen - tail))) {
    q = oldLen - tail;
    p = std::min({prefix, c, q});
    n = c - p;
  } else {
    int suffix = 0;
    // The limit keeps the common end from overlapping the common start, which repeated letters
    // would otherwise allow.
    while (suffix < std::min(oldLen, newLen) - prefix && before[oldLen - 1 - suffix] == after[newLen - 1 - suffix])
      ++suffix;
    p = prefix;
    q = oldLen - suffix;
    n = newLen - suffix - p;
  }
  const int removed = q - p;
  if (removed == 0 && n == 0) return;
  FieldList out;
  for (auto [s, e] : fields) {
    if (removed == 0) {
      // Typing inside a field or right after it stretches it; typing at its
      // start moves it.
      if (s >= p) s += n;
      if (e >= p) e += n;
    } else {
      // What replaces a field's start stays outside it, what replaces its
      // end joins it.
      s = s < p ? s : (s >= q ? s - removed + n : p + n);
      e = e <= p ? e : (e >= q ? e - removed + n : p + n);
    }
    s = std::clamp(s, 0, newLen);
    e = std::clamp(e, 0, newLen);
    if (s < e) out.emplace_back(s, e);
  }
  fields = std::move(out);
}

void CSMSEdit::OnDestroy() {
  // The timer is stopped while the window still exists, as KillTimer needs it.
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
    // Positions count plain characters only: "ab", marker, "cd", marker, "e" gives "abcde" with
    // the field [2, 4). Two markers in a row give no field.
    int at = static_cast<int>(plain.size());
    if (open < 0) {
      open = at;
    } else {
      if (at > open) fields.emplace_back(open, at);
      open = -1;
    }
  }
  if (open >= 0) {
    // The plain text stays complete and free of markers even when the fields are dropped.
    fields.clear();
    return false;
  }
  return true;
}

void CSMSEdit::SetText(platform::WStringView text) {
  ParseFields(text, m_plain, m_fields);
  m_nLastLength = static_cast<int>(m_plain.size());
  // m_plain already equals the new text, so a change notice raised by this call finds no
  // difference and leaves the fields alone.
  if (IsAlive()) SetWindowText(m_plain);
  BlinkWhenFields();
  if (IsAlive()) Invalidate();
}

WString CSMSEdit::GetText() const {
  WString out;
  size_t at = 0;
  for (const auto& [start, end] : m_fields) {
    // Fields are kept in order inside the text; one that is not never
    // puts a marker out of place.
    if (start < static_cast<int>(at) || end > static_cast<int>(m_plain.size()) || start >= end) continue;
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
  // Each start returns to the "on" phase, but a running timer is not set again.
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
      // LineIndex gives -1 past the last line, so the field's end is used then. The result is
      // always above a, which keeps the loop moving.
      int stop = next > a ? std::min(b, next) : b;
      ui::Point from = PosFromChar(a);
      int right;
      if (stop < b || stop == next) {
        // The position at stop would lie on the next line, so the right edge comes from the last
        // character on this one. Its width is estimated as half the line height, at least 4 (8 for
        // a height of 16), unless a following character on the line gives the exact edge.
        int last = std::max(a, stop - 1);
        ui::Point lastPos = PosFromChar(last);
        right = lastPos.x + std::max(4, height / 2);
        if (last + 1 < length && LineFromChar(last + 1) == line) right = PosFromChar(last + 1).x;
      } else {
        right = PosFromChar(stop).x;
        // At the end of the text there may be no usable position to the right, so the same
        // estimate applies.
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
  // The menu wants screen coordinates, and its command goes to the parent when no menu owner was
  // set.
  menu.TrackPopupMenu(ui::TPM_LEFTALIGN, screen.x, screen.y, m_pMenuOwner ? m_pMenuOwner : GetParent());
}
