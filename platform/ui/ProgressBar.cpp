#include "platform/ui/ProgressBar.h"

#include <QProgressBar>

#include "platform/ui/detail/Core.h"

namespace ui {
namespace {

QProgressBar* BarOf(const Window* w) { return w->Impl() ? static_cast<QProgressBar*>(w->Impl()->Widget()) : nullptr; }

}  // namespace

int ProgressBar::ControlKind() const { return detail::kProgressKind; }

bool ProgressBar::Create(uint32_t style, const Rect& rect, Window* parent, uint32_t id) {
  return CreateEx(0, u"", u"", style | WS_CHILD, rect, parent, id);
}

void ProgressBar::BuildWidget(detail::WidgetBuilder& b) {
  auto* p = new detail::Host<QProgressBar>(b.impl, b.parentWidget);
  p->setTextVisible(false);
  p->setRange(0, 100);
  p->setValue(0);
  if (b.cs->style & PBS_VERTICAL) p->setOrientation(Qt::Vertical);
  b.widget = p;
  b.impl->plain = false;
}

void ProgressBar::SetRange(int lower, int upper) {
  if (QProgressBar* p = BarOf(this)) {
    p->setRange(lower, upper);
    p->setValue(std::clamp(p->value(), lower, std::max(lower, upper)));
  }
}

void ProgressBar::GetRange(int& lower, int& upper) const {
  QProgressBar* p = BarOf(this);
  lower = p ? p->minimum() : 0;
  upper = p ? p->maximum() : 0;
}

int ProgressBar::SetPos(int pos) {
  QProgressBar* p = BarOf(this);
  if (!p) return 0;
  int old = p->value();
  p->setValue(std::clamp(pos, p->minimum(), std::max(p->minimum(), p->maximum())));
  return old;
}

int ProgressBar::GetPos() const {
  QProgressBar* p = BarOf(this);
  return p ? p->value() : 0;
}

int ProgressBar::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

int ProgressBar::StepIt() {
  QProgressBar* p = BarOf(this);
  if (!p) return 0;
  int next = GetPos() + step_;
  // A full bar starts again from the bottom.
  if (next > p->maximum()) next = p->minimum() + (next - p->maximum());
  return SetPos(next);
}

}  // namespace ui
