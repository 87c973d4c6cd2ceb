/*
 * Shows a text or a picture in a QLabel, set up from the window's style bits. BuildWidget turns
 * the style into alignment, wrapping and frame, and the message handler keeps the label's text and
 * font in step with the window's own. Texts pass through one function that takes out the "&"
 * marks, both at creation and on later changes. Picture controls may also resize themselves to the
 * picture they are given.
 */
#include "platform/ui/Static.h"

#include <QLabel>

#include "platform/gdi/QtBridge.h"
#include "platform/ui/Resources.h"
#include "platform/ui/detail/Core.h"
#include "platform/ui/detail/Images.h"

namespace ui {
namespace {

using LabelHost = detail::Host<QLabel>;

// Shown text of a control: "&x" shows x, "&&" an "&".
QString ShownText(platform::WStringView text, bool prefix) {
  if (!prefix) return gdi::detail::ToQString(text);
  platform::WString out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      // Takes the next character whatever it is, so the second "&" of a pair is not read as a new
      // mark: "Save && &Quit" shows "Save & Quit". A single "&" at the very end is dropped.
      if (i + 1 < text.size()) out += text[++i];
    } else {
      out += text[i];
    }
  }
  return gdi::detail::ToQString(out);
}

QLabel* LabelOf(Window* w) { return w->Impl() ? static_cast<QLabel*>(w->Impl()->Widget()) : nullptr; }

}  // namespace

int Static::ControlKind() const { return detail::kStaticKind; }

bool Static::Create(platform::WStringView text, uint32_t style, const Rect& rect, Window* parent, uint32_t id) {
  return CreateEx(0, u"", text, style | WS_CHILD, rect, parent, id);
}

void Static::BuildWidget(detail::WidgetBuilder& b) {
  auto* label = new LabelHost(b.impl, b.parentWidget);
  uint32_t style = b.cs->style;
  // The low bits hold one type number, not flags, so they are masked out and compared whole.
  uint32_t type = style & SS_TYPEMASK;
  Qt::Alignment align = Qt::AlignTop;
  if (style & SS_CENTERIMAGE) align = Qt::AlignVCenter;
  if (type == SS_CENTER) align |= Qt::AlignHCenter;
  else if (type == SS_RIGHT) align |= Qt::AlignRight;
  else align |= Qt::AlignLeft;
  if (type == SS_ICON || type == SS_BITMAP) align = Qt::AlignLeft | Qt::AlignTop;
  label->setAlignment(align);
  // SS_LEFTNOWORDWRAP is left out on purpose of its type: such a text breaks only at its own line
  // ends.
  label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
  // QLabel would otherwise guess the format and could show a text with tags in it as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(ShownText(b.cs->text, !(style & SS_NOPREFIX)));
  if (b.cs->exStyle & WS_EX_STATICEDGE) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Comes after the sunken edge, so with both styles set the plain box is what shows.
  if (style & WS_BORDER) label->setFrameStyle(QFrame::Box | QFrame::Plain);
  b.widget = label;
  b.impl->plain = false;
}

void Static::SetBitmap(const gdi::Bitmap& bitmap, gdi::Color transparent) {
  QLabel* l = LabelOf(this);
  // Without a widget there is nowhere to put the picture, so the control must be created first.
  if (!l) return;
  l->setPixmap(detail::PixmapOf(bitmap, transparent));
  // A picture control takes its picture's size (a template gives it none),
  // unless it centres the picture in its own rectangle.
  uint32_t type = GetStyle() & SS_TYPEMASK;
  if ((type == SS_ICON || type == SS_BITMAP) && !(GetStyle() & SS_CENTERIMAGE) && !bitmap.IsEmpty()) {
    Rect r = GetWindowRect();
    // The window's rectangle is in screen coordinates, but a child is moved in its parent's. A 0
    // by 0 control at (10, 20) given a 32 by 32 picture stays at (10, 20) and becomes 32 by 32.
    if (Window* parent = GetParent()) r = parent->ScreenToClient(r);
    MoveWindow(r.left, r.top, bitmap.Width(), bitmap.Height());
  }
}

bool Static::SetBitmapResource(uint32_t bitmapId) {
  auto b = Resources::LoadBitmap(bitmapId);
  // When the id is unknown or its data cannot be decoded, the current picture stays.
  if (!b) return false;
  SetBitmap(*b);
  return true;
}

LRESULT Static::DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  detail::WindowImpl* im = Impl();
  switch (msg) {
    case WM_SETTEXT:
      // The base handles the message first; the label is then filled from the window's stored text
      // and style.
      Window::DefWindowProc(msg, w, l);
      if (QLabel* label = LabelOf(this); label && im)
        label->setText(ShownText(im->text, !(im->style & SS_NOPREFIX)));
      return 1;
    case WM_SETFONT:
      Window::DefWindowProc(msg, w, l);
      if (QLabel* label = LabelOf(this); label && im) detail::ApplyFont(label, im->font);
      return 0;
    case WM_LBUTTONDOWN: {
      LRESULT r = Window::DefWindowProc(msg, w, l);
      return r;
    }
    case WM_LBUTTONUP: {
      LRESULT r = Window::DefWindowProc(msg, w, l);
      // The parent hears of the click on release, after the base has handled it, and only with
      // SS_NOTIFY.
      if (im && (im->style & SS_NOTIFY)) detail::NotifyParentCommand(im, STN_CLICKED);
      return r;
    }
    default:
      return Window::DefWindowProc(msg, w, l);
  }
}

}  // namespace ui
