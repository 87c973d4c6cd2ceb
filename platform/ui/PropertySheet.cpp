/*
 * Runs a modal dialog whose pages are child dialogs, switched by a tab strip along the bottom
 * edge. A tap on a tab and a call from code both go through SetActivePage, which asks the old
 * page, makes the new page's window if it has none, and keeps the strip in step. DoModal resets
 * the active index first, and OnInitDialog then builds the strip before it shows the start page.
 * Pages are held by plain pointer and not deleted here, so they must stay alive while the sheet
 * uses them.
 */
#include "platform/ui/PropertySheet.h"

#include <QTabBar>

#include "platform/gdi/QtBridge.h"
#include "platform/ui/detail/Core.h"

namespace ui {
namespace {

constexpr uint32_t kTabsId = 0x3020;

// The sheet's tab strip.
class SheetTabs : public Window {
 public:
  explicit SheetTabs(PropertySheet* sheet) : sheet_(sheet) {}
  QTabBar* Bar() const { return Impl() ? static_cast<QTabBar*>(Impl()->Widget()) : nullptr; }
  // While set, the strip's change handler does nothing, so a tab moved by code is not taken for a
  // tap.
  bool quiet = false;

 protected:
  void BuildWidget(detail::WidgetBuilder& b) override {
    auto* bar = new detail::Host<QTabBar>(b.impl, b.parentWidget);
    bar->setShape(QTabBar::RoundedSouth);
    bar->setExpanding(false);
    bar->setDrawBase(true);
    // Without a focus policy a tap on a tab leaves the keyboard focus where it was.
    bar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int index) {
      if (quiet || index < 0) return;
      int before = sheet_->GetActiveIndex();
      // The strip has already moved when the page refuses. From page 0 with a tap on tab 2 it
      // shows 2 while the active index is still 0, so it is put back to 0, quietly.
      if (!sheet_->SetActivePage(index) && Bar()) {
        quiet = true;
        Bar()->setCurrentIndex(before);
        quiet = false;
      }
    });
    b.widget = bar;
    b.impl->plain = false;
  }

 private:
  PropertySheet* sheet_;
};

// Text height plus 10 pixels: a font 14 high gives a strip of 24. OnInitDialog, PageArea and
// OnSize must all use this, or page and strip overlap or leave a gap.
int TabHeight(const gdi::Font& f) {
  gdi::DC dc;
  dc.SelectFont(f);
  return dc.GetTextMetrics().height + 10;
}

}  // namespace

PropertyPage::PropertyPage(const DialogTemplate& tmpl) : Dialog(tmpl, nullptr) {}

bool PropertyPage::OnSetActive() { return true; }
bool PropertyPage::OnKillActive() { return UpdateData(true); }
// Runs the page's OnOK and then agrees, so a page that must be able to refuse has to override
// OnApply itself.
bool PropertyPage::OnApply() {
  OnOK();
  return true;
}
void PropertyPage::OnOK() {}
void PropertyPage::OnCancel() {}

PropertySheet::PropertySheet(platform::WStringView caption, Window* parent, int startPage)
    : Dialog(tmpl_, parent), caption_(caption), start_(startPage) {
  tmpl_.id = 0;
  // The template points into caption_'s buffer, so the pointer must be set again whenever caption_
  // changes, as SetTitle does.
  tmpl_.caption = caption_.c_str();
}

PropertySheet::~PropertySheet() {
  if (IsAlive()) DestroyWindow();
  delete tabs_;
}

void PropertySheet::AddPage(PropertyPage* page) {
  if (!page) return;
  page->sheet_ = this;
  pages_.push_back(page);
  // Pages and tab texts run in parallel by index, so each page adds exactly one text, empty when
  // its template has no caption.
  tabTexts_.push_back(page->Template() && page->Template()->caption ? page->Template()->caption : u"");
}

// An index of -1 gives null, which is how GetActivePage reports that no page is shown yet.
PropertyPage* PropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[index] : nullptr;
}

void PropertySheet::SetTitle(platform::WStringView caption) {
  caption_ = platform::WString(caption);
  tmpl_.caption = caption_.c_str();
  if (IsAlive()) SetWindowText(caption_);
}

void PropertySheet::SetTabText(int index, platform::WStringView text) {
  if (index < 0 || index >= GetPageCount()) return;
  tabTexts_[index] = platform::WString(text);
  // Before the strip exists only the stored text changes; OnInitDialog reads it from there.
  if (auto* t = static_cast<SheetTabs*>(tabs_); t && t->Bar()) t->Bar()->setTabText(index, gdi::detail::ToQString(text));
}

platform::WString PropertySheet::GetTabText(int index) const {
  return index >= 0 && index < GetPageCount() ? tabTexts_[index] : platform::WString();
}

Rect PropertySheet::GetTabRect(int index) const {
  auto* t = static_cast<SheetTabs*>(tabs_);
  if (!t || !t->Bar() || index < 0 || index >= GetPageCount()) return {};
  QRect r = t->Bar()->tabRect(index);
  // QRect's right and bottom are inclusive: a tab at 0 that is 50 wide has right 49, so 1 is added
  // to get 50.
  Rect inBar{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return ScreenToClient(t->ClientToScreen(inBar));
}

Rect PropertySheet::PageArea() const {
  Rect r = GetClientRect();
  r.bottom -= TabHeight(GetFont());
  return r;
}

intptr_t PropertySheet::DoModal() {
  for (PropertyPage* p : pages_) p->created_ = false;
  // With -1 the start page is not mistaken for one already shown, and no old page is asked to
  // leave.
  active_ = -1;
  intptr_t r = Dialog::DoModal();
  delete tabs_;
  tabs_ = nullptr;
  return r;
}

bool PropertySheet::OnInitDialog() {
  auto* tabs = new SheetTabs(this);
  Rect area = GetClientRect();
  int h = TabHeight(GetFont());
  tabs->Create(u"", WS_CHILD | WS_VISIBLE, Rect{0, area.bottom - h, area.right, area.bottom}, this, kTabsId);
  tabs_ = tabs;
  // Qt makes the first added tab current and signals it, which would show page 0 before the start
  // page is chosen.
  tabs->quiet = true;
  for (int i = 0; i < GetPageCount(); ++i) tabs->Bar()->addTab(gdi::detail::ToQString(tabTexts_[i]));
  tabs->quiet = false;
  SetDoneButton(true);
  // With three pages a start of 5 becomes 2. With no pages it becomes 0, which SetActivePage turns
  // down.
  SetActivePage(std::clamp(start_, 0, std::max(0, GetPageCount() - 1)));
  return false;
}

bool PropertySheet::SetActivePage(int index) {
  PropertyPage* next = GetPage(index);
  if (!next || !IsAlive()) return false;
  if (index == active_) return true;
  if (PropertyPage* current = GetPage(active_); current && current->IsAlive()) {
    // Asked before anything changes, so after a refusal the old page is still shown and active.
    if (!current->OnKillActive()) return false;
    current->ShowWindow(SW_HIDE);
  }
  if (!next->IsAlive()) {
    next->created_ = true;
    if (!next->CreateModeless(this, WS_CHILD)) return false;
    next->SetDoneButton(false);
  }
  Rect area = PageArea();
  next->MoveWindow(area.left, area.top, area.Width(), area.Height());
  // Set before the strip moves and OnSetActive runs, so code called from there already sees the
  // new index.
  active_ = index;
  // After a tap the strip already stands on this tab; only a call from code has to move it.
  if (auto* t = static_cast<SheetTabs*>(tabs_); t && t->Bar() && t->Bar()->currentIndex() != index) {
    t->quiet = true;
    t->Bar()->setCurrentIndex(index);
    t->quiet = false;
  }
  next->OnSetActive();
  next->ShowWindow(SW_SHOW);
  return true;
}

void PropertySheet::OnOK() {
  if (PropertyPage* current = GetActivePage(); current && current->IsAlive() && !current->OnKillActive()) return;
  // Pages are applied in the order they were added, and the first refusal keeps the sheet open.
  // Pages without a window are passed over.
  for (PropertyPage* p : pages_)
    if (p->IsAlive() && !p->OnApply()) return;
  EndDialog(IDOK);
}

void PropertySheet::OnCancel() {
  for (PropertyPage* p : pages_)
    if (p->IsAlive()) p->OnCancel();
  EndDialog(IDCANCEL);
}

void PropertySheet::OnSize(uint32_t type, int cx, int cy) {
  Dialog::OnSize(type, cx, cy);
  int h = TabHeight(GetFont());
  // The strip may not exist yet when a size arrives. With cy 320 and h 24 it starts at 296, where
  // PageArea ends.
  if (tabs_ && tabs_->IsAlive()) tabs_->MoveWindow(0, cy - h, cx, h);
  if (PropertyPage* p = GetActivePage(); p && p->IsAlive()) {
    Rect area = PageArea();
    p->MoveWindow(area.left, area.top, area.Width(), area.Height());
  }
}

}  // namespace ui
