/*
 * Shows the name, tempo and note count of a melody next to a play button. SetInfo builds the three
 * texts and asks for a redraw, and OnPaint draws whatever was stored last. The button is a child
 * window made in OnCreate, and BindList gives it the list it works with.
 */
#include "app/media/CRingtoneInfoWnd.h"

#include <string>

#include "app/media/CRingtoneListBase.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CUiHelper.h"

using platform::WString;

CRingtoneInfoWnd::CRingtoneInfoWnd() { AddRingtoneStrings(); }

CRingtoneInfoWnd::~CRingtoneInfoWnd() {
  // Destroyed here, while the button and the texts still exist; by the time the base class
  // destructor runs, these members are gone.
  if (IsAlive()) DestroyWindow();
}

bool CRingtoneInfoWnd::CreateStrip(const ui::Rect& rect, ui::Window* parent, uint32_t id) {
  return Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, rect, parent, id);
}

int CRingtoneInfoWnd::OnCreate(ui::CreateStruct& cs) {
  if (ui::Window::OnCreate(cs) < 0) return -1;
  // Centres the button in the height; in a strip lower than the button it starts at 0, so its top
  // is not cut off.
  int top = (cs.rect.Height() - CMelodyPlayButton::kFaceHeight) / 2;
  if (!m_button.CreateButton({0, top > 0 ? top : 0}, this, kButtonId)) return -1;
  return 0;
}

void CRingtoneInfoWnd::OnSize(uint32_t type, int cx, int cy) {
  ui::Window::OnSize(type, cx, cy);
  // A size message may arrive before OnCreate has made the button.
  if (m_button.IsAlive()) {
    int top = (cy - CMelodyPlayButton::kFaceHeight) / 2;
    m_button.MoveWindow(0, top > 0 ? top : 0, CMelodyPlayButton::kFaceWidth, CMelodyPlayButton::kFaceHeight);
  }
}

// A null name clears all three texts, and the numbers are then ignored. Without a window the texts
// are just stored and appear at the first paint.
void CRingtoneInfoWnd::SetInfo(const char16_t* name, int tempo, int count) {
  if (name) {
    m_title = LoadText(kTextTitle) + u" " + name;
    m_tempo = LoadText(kTextTempo) + u" " + platform::Utf8ToUtf16(std::to_string(tempo));
    m_notes = LoadText(kTextNotes) + u" " + platform::Utf8ToUtf16(std::to_string(count));
  } else {
    m_title.clear();
    m_tempo.clear();
    m_notes.clear();
  }
  if (IsAlive()) RedrawWindow();
}

void CRingtoneInfoWnd::BindList(CRingtoneListBase* list) { m_button.m_pBoundList = list; }

void CRingtoneInfoWnd::OnPaint() {
  ui::PaintDC dc(this);
  ui::Rect client = GetClientRect();
  dc.FillSolidRect(client, gdi::Rgb(255, 255, 255));
  dc.SelectPen(gdi::Pen::Solid(1, gdi::Rgb(128, 128, 128)));
  dc.MoveTo(0, 0);
  dc.LineTo(client.right, 0);
  dc.SelectFont(GetFont());
  dc.SetBkMode(gdi::TRANSPARENT);
  dc.SetTextColor(gdi::Rgb(0, 0, 0));
  // The title on the first line, tempo and note count side by side below.
  int line = client.Height() / 2;
  // Halves the space to the right of kTextLeft rather than the whole strip, so tempo and note
  // count get about equal room beside the button.
  int half = kTextLeft + (client.right - kTextLeft) / 2;
  ui::Rect title{kTextLeft, 1, client.right - 2, line}, tempo{kTextLeft, line, half, client.bottom},
      notes{half, line, client.right - 2, client.bottom};
  const uint32_t format = gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
  dc.DrawText(m_title, title, format);
  dc.DrawText(m_tempo, tempo, format);
  dc.DrawText(m_notes, notes, format);
}
