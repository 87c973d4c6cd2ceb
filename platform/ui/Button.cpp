#include "platform/ui/Button.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "platform/gdi/QtBridge.h"
#include "platform/ui/detail/Core.h"

namespace ui {

struct ButtonAccess {
  static void Uncheck(Button* b) { b->UncheckGroupMates(); }
};

namespace {

bool IsAuto(uint32_t type) { return type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_AUTO3STATE; }

template <class Base>
class ButtonHost : public detail::Host<Base> {
 public:
  using detail::Host<Base>::Host;
  uint32_t type = 0;

 protected:
  // The whole control takes taps, not only its box and text.
  bool hitButton(const QPoint& pos) const override { return this->rect().contains(pos); }
  // The handheld's rules: only automatic buttons change state by a tap; a
  // checked radio stays checked.
  void nextCheckState() override {
    if (!IsAuto(type)) return;
    if (type == BS_AUTORADIOBUTTON) {
      this->setChecked(true);
      if (auto impl = this->weak.lock(); impl && impl->alive) ButtonAccess::Uncheck(static_cast<Button*>(impl->self));
      return;
    }
    detail::Host<Base>::nextCheckState();
  }
};

QColor QColorOf(gdi::Color c) { return QColor(gdi::RedOf(c), gdi::GreenOf(c), gdi::BlueOf(c)); }

// The handheld's group box: the caption sits on the frame's top edge,
// which runs through the middle of the caption's line.
class GroupHost : public detail::Host<QGroupBox> {
 public:
  using detail::Host<QGroupBox>::Host;
  // Left of the caption, and around it on the line.
  static constexpr int kCaptionIndent = 6;
  static constexpr int kCaptionGap = 2;

 protected:
  void paintEvent(QPaintEvent* e) override {
    auto keep = weak.lock();
    detail::RoutePaint(keep.get(), this, e, [this] { PaintFrame(); });
  }

 private:
  void PaintFrame() {
    QPainter p(this);
    QFontMetrics metrics(font());
    int edge = metrics.height() / 2;
    p.setPen(QColorOf(gdi::GetSysColor(gdi::COLOR_BTNSHADOW)));
    p.drawRect(QRect(0, edge, width() - 1, height() - 1 - edge));
    if (title().isEmpty()) return;
    int room = width() - 2 * (kCaptionIndent + kCaptionGap);
    QString caption = metrics.elidedText(title(), Qt::ElideRight, std::max(room, 0));
    QRect band(kCaptionIndent, 0, metrics.horizontalAdvance(caption) + 2 * kCaptionGap, metrics.height());
    p.fillRect(band, QColorOf(gdi::GetSysColor(gdi::COLOR_STATIC)));
    p.setPen(QColorOf(gdi::GetSysColor(isEnabled() ? gdi::COLOR_WINDOWTEXT : gdi::COLOR_GRAYTEXT)));
    p.drawText(band, Qt::AlignCenter, caption);
  }
};

QAbstractButton* AbstractOf(const Window* w) {
  return w->Impl() ? qobject_cast<QAbstractButton*>(w->Impl()->Widget()) : nullptr;
}

}  // namespace

int Button::ControlKind() const { return detail::kButtonKind; }

bool Button::Create(platform::WStringView text, uint32_t style, const Rect& rect, Window* parent, uint32_t id) {
  return CreateEx(0, u"", text, style | WS_CHILD, rect, parent, id);
}

void Button::BuildWidget(detail::WidgetBuilder& b) {
  uint32_t type = b.cs->style & BS_TYPEMASK;
  QString text = gdi::detail::ToQString(b.cs->text);
  QWidget* widget = nullptr;
  QAbstractButton* button = nullptr;
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
      auto* c = new ButtonHost<QCheckBox>(b.impl, text, b.parentWidget);
      c->type = type;
      c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
      button = c;
      break;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      auto* r = new ButtonHost<QRadioButton>(b.impl, text, b.parentWidget);
      r->type = type;
      r->setAutoExclusive(false);
      button = r;
      break;
    }
    case BS_GROUPBOX: {
      auto* g = new GroupHost(b.impl, text, b.parentWidget);
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      widget = g;
      break;
    }
    default: {
      auto* p = new ButtonHost<QPushButton>(b.impl, text, b.parentWidget);
      p->type = type;
      p->setAutoDefault(false);
      p->setDefault(type == BS_DEFPUSHBUTTON);
      button = p;
      break;
    }
  }
  if (button) {
    widget = button;
    std::weak_ptr<detail::WindowImpl> weak = b.impl;
    QObject::connect(button, &QAbstractButton::clicked, button, [weak] {
      if (auto impl = weak.lock(); impl && impl->alive) detail::NotifyParentCommand(impl.get(), BN_CLICKED);
    });
  }
  b.widget = widget;
  b.impl->plain = false;
}

int Button::GetCheck() const {
  QAbstractButton* b = AbstractOf(this);
  if (!b || !b->isCheckable()) return BST_UNCHECKED;
  if (auto* c = qobject_cast<QCheckBox*>(b); c && c->checkState() == Qt::PartiallyChecked) return BST_INDETERMINATE;
  return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void Button::SetCheck(int check) {
  QAbstractButton* b = AbstractOf(this);
  if (!b || !b->isCheckable()) return;
  if (auto* c = qobject_cast<QCheckBox*>(b); c && check == BST_INDETERMINATE) c->setCheckState(Qt::PartiallyChecked);
  else b->setChecked(check == BST_CHECKED);
}

void Button::Click() {
  if (!IsAlive() || !IsWindowEnabled()) return;
  if (QAbstractButton* b = AbstractOf(this)) b->click();
}

void Button::UncheckGroupMates() {
  Window* parent = GetParent();
  if (!parent) return;
  std::vector<Window*> sibs = parent->GetChildren();
  auto self = std::find(sibs.begin(), sibs.end(), this);
  if (self == sibs.end()) return;
  // The group runs from the last WS_GROUP control up to this one to the next.
  auto first = self;
  while (first != sibs.begin() && !((*first)->GetStyle() & WS_GROUP)) --first;
  for (auto it = first; it != sibs.end(); ++it) {
    if (it != first && ((*it)->GetStyle() & WS_GROUP)) break;
    auto* b = dynamic_cast<Button*>(*it);
    if (b && b != this && b->GetButtonStyle() == BS_AUTORADIOBUTTON) b->SetCheck(BST_UNCHECKED);
  }
}

LRESULT Button::DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  detail::WindowImpl* im = Impl();
  switch (msg) {
    case WM_SETTEXT:
      Window::DefWindowProc(msg, w, l);
      if (im) {
        if (QAbstractButton* b = AbstractOf(this)) b->setText(gdi::detail::ToQString(im->text));
        else if (auto* g = qobject_cast<QGroupBox*>(im->Widget())) g->setTitle(gdi::detail::ToQString(im->text));
      }
      return 1;
    case WM_SETFONT:
      Window::DefWindowProc(msg, w, l);
      if (im && im->Widget()) detail::ApplyFont(im->Widget(), im->font);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT r = Window::DefWindowProc(msg, w, l);
      if (im && (im->style & BS_NOTIFY)) detail::NotifyParentCommand(im, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
      return r;
    }
    default:
      return Window::DefWindowProc(msg, w, l);
  }
}

void Button::OnPaint() {
  if (GetButtonStyle() != BS_OWNERDRAW) {
    Default();
    return;
  }
  PaintDC dc(this);
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = GetDlgCtrlID();
  dis.itemID = 0;
  dis.itemAction = ODA_DRAWENTIRE;
  QAbstractButton* b = AbstractOf(this);
  if (b && b->isDown()) dis.itemState |= ODS_SELECTED;
  if (!IsWindowEnabled()) dis.itemState |= ODS_DISABLED;
  if (b && b->hasFocus()) dis.itemState |= ODS_FOCUS;
  dis.hwndItem = GetSafeHwnd();
  dis.dc = &dc;
  dis.rcItem = GetClientRect();
  DrawItem(dis);
}

}  // namespace ui
