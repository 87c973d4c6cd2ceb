#include "platform/ui/TreeControl.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "platform/gdi/QtBridge.h"
#include "platform/ui/detail/Core.h"
#include "platform/ui/detail/Images.h"

namespace ui {
namespace {

constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kSelectedImageRole = Qt::UserRole + 3;

struct TreeState : detail::ControlState {
  QTreeWidget* tree = nullptr;
  gdi::ImageList images;
  std::vector<QPixmap> pixmaps;
  bool quiet = false;
  bool byMouse = false;
};

TreeState* StateOf(const Window* w) { return w->Impl() ? w->Impl()->Control<TreeState>() : nullptr; }
QTreeWidgetItem* Q(TreeItem i) { return reinterpret_cast<QTreeWidgetItem*>(i); }
TreeItem T(QTreeWidgetItem* i) { return reinterpret_cast<TreeItem>(i); }
bool IsSpecial(TreeItem i) {
  auto v = reinterpret_cast<intptr_t>(i);
  return v >= -0x10000 && v <= -0x0FFFD;
}

void ApplyIcon(TreeState* st, QTreeWidgetItem* item) {
  int image = item->data(0, kImageRole).toInt();
  int selected = item->data(0, kSelectedImageRole).toInt();
  int use = item->isSelected() && selected >= 0 ? selected : image;
  item->setIcon(0, use >= 0 && use < static_cast<int>(st->pixmaps.size()) ? QIcon(st->pixmaps[use]) : QIcon());
}

void Notify(detail::WindowImpl* impl, int code, QTreeWidgetItem* oldItem, QTreeWidgetItem* newItem, uint32_t action) {
  NMTREEVIEW nm;
  nm.hdr.code = code;
  nm.action = action;
  nm.itemOld = T(oldItem);
  nm.itemNew = T(newItem);
  nm.lParamNew = newItem ? static_cast<uintptr_t>(newItem->data(0, kDataRole).toULongLong()) : 0;
  detail::NotifyParent(impl, nm.hdr);
}

}  // namespace

int TreeControl::ControlKind() const { return detail::kTreeKind; }

bool TreeControl::Create(uint32_t style, const Rect& rect, Window* parent, uint32_t id) {
  return CreateEx(0, u"", u"", style | WS_CHILD, rect, parent, id);
}

void TreeControl::BuildWidget(detail::WidgetBuilder& b) {
  auto state = std::make_unique<TreeState>();
  TreeState* st = state.get();
  auto* tree = new detail::Host<QTreeWidget>(b.impl, b.parentWidget);
  st->tree = tree;
  uint32_t style = b.cs->style;
  tree->setColumnCount(1);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated((style & TVS_LINESATROOT) || (style & TVS_HASBUTTONS));
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setFocusPolicy(Qt::StrongFocus);
  tree->setExpandsOnDoubleClick(true);
  if (!(style & WS_BORDER)) tree->setFrameStyle(QFrame::NoFrame);
  std::weak_ptr<detail::WindowImpl> weak = b.impl;
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                   [weak, st](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                     auto impl = weak.lock();
                     if (before) ApplyIcon(st, before);
                     if (now) ApplyIcon(st, now);
                     if (!impl || !impl->alive || st->quiet) return;
                     Notify(impl.get(), TVN_SELCHANGED, before, now, st->byMouse ? TVC_BYMOUSE : TVC_UNKNOWN);
                   });
  QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [weak](QTreeWidgetItem* item) {
    if (auto impl = weak.lock(); impl && impl->alive) Notify(impl.get(), TVN_ITEMEXPANDED, nullptr, item, TVE_EXPAND);
  });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [weak](QTreeWidgetItem* item) {
    if (auto impl = weak.lock(); impl && impl->alive) Notify(impl.get(), TVN_ITEMEXPANDED, nullptr, item, TVE_COLLAPSE);
  });
  b.widget = tree;
  b.impl->control = std::move(state);
  b.impl->plain = false;
}

TreeItem TreeControl::InsertItem(platform::WStringView text, int image, int selectedImage, TreeItem parent,
                                 TreeItem after) {
  TreeState* st = StateOf(this);
  if (!st) return nullptr;
  QTreeWidgetItem* p = (parent == TVI_ROOT || !parent) ? nullptr : Q(parent);
  auto* item = new QTreeWidgetItem();
  item->setText(0, gdi::detail::ToQString(text));
  item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
  item->setData(0, kImageRole, image);
  item->setData(0, kSelectedImageRole, selectedImage);
  int count = p ? p->childCount() : st->tree->topLevelItemCount();
  int at = count;
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    at = 0;
    while (at < count &&
           platform::CompareNoCase(gdi::detail::FromQString((p ? p->child(at) : st->tree->topLevelItem(at))->text(0)),
                                   text) <= 0)
      ++at;
  } else if (after && !IsSpecial(after)) {
    int i = p ? p->indexOfChild(Q(after)) : st->tree->indexOfTopLevelItem(Q(after));
    if (i >= 0) at = i + 1;
  }
  st->quiet = true;
  if (p) p->insertChild(at, item);
  else st->tree->insertTopLevelItem(at, item);
  st->quiet = false;
  ApplyIcon(st, item);
  return T(item);
}

bool TreeControl::DeleteItem(TreeItem item) {
  TreeState* st = StateOf(this);
  if (!st || !item || IsSpecial(item)) return item == TVI_ROOT ? DeleteAllItems() : false;
  delete Q(item);
  return true;
}

bool TreeControl::DeleteAllItems() {
  TreeState* st = StateOf(this);
  if (!st) return false;
  st->quiet = true;
  st->tree->clear();
  st->quiet = false;
  return true;
}

int TreeControl::GetCount() const {
  TreeState* st = StateOf(this);
  if (!st) return 0;
  int n = 0;
  for (QTreeWidgetItemIterator it(st->tree); *it; ++it) ++n;
  return n;
}

TreeItem TreeControl::GetRootItem() const {
  TreeState* st = StateOf(this);
  return st && st->tree->topLevelItemCount() ? T(st->tree->topLevelItem(0)) : nullptr;
}

TreeItem TreeControl::GetChildItem(TreeItem item) const {
  TreeState* st = StateOf(this);
  if (!st) return nullptr;
  if (!item || item == TVI_ROOT) return GetRootItem();
  return Q(item)->childCount() ? T(Q(item)->child(0)) : nullptr;
}

TreeItem TreeControl::GetNextSiblingItem(TreeItem item) const {
  TreeState* st = StateOf(this);
  if (!st || !item || IsSpecial(item)) return nullptr;
  QTreeWidgetItem* q = Q(item);
  QTreeWidgetItem* p = q->parent();
  int i = p ? p->indexOfChild(q) : st->tree->indexOfTopLevelItem(q);
  int n = p ? p->childCount() : st->tree->topLevelItemCount();
  if (i < 0 || i + 1 >= n) return nullptr;
  return T(p ? p->child(i + 1) : st->tree->topLevelItem(i + 1));
}

TreeItem TreeControl::GetParentItem(TreeItem item) const {
  if (!item || IsSpecial(item)) return nullptr;
  return T(Q(item)->parent());
}

TreeItem TreeControl::GetSelectedItem() const {
  TreeState* st = StateOf(this);
  return st ? T(st->tree->currentItem()) : nullptr;
}

bool TreeControl::SelectItem(TreeItem item) {
  TreeState* st = StateOf(this);
  if (!st) return false;
  QTreeWidgetItem* q = item && !IsSpecial(item) ? Q(item) : nullptr;
  st->byMouse = false;
  st->tree->setCurrentItem(q);
  if (q) q->setSelected(true);
  return true;
}

bool TreeControl::Expand(TreeItem item, uint32_t code) {
  if (!item || IsSpecial(item)) return false;
  QTreeWidgetItem* q = Q(item);
  bool expand = code == TVE_EXPAND || (code == TVE_TOGGLE && !q->isExpanded());
  q->setExpanded(expand);
  return true;
}

bool TreeControl::IsExpanded(TreeItem item) const { return item && !IsSpecial(item) && Q(item)->isExpanded(); }

bool TreeControl::EnsureVisible(TreeItem item) {
  TreeState* st = StateOf(this);
  if (!st || !item || IsSpecial(item)) return false;
  st->tree->scrollToItem(Q(item));
  return true;
}

bool TreeControl::SortChildren(TreeItem item) {
  TreeState* st = StateOf(this);
  if (!st) return false;
  QTreeWidgetItem* p = (!item || item == TVI_ROOT) ? nullptr : Q(item);
  QList<QTreeWidgetItem*> kids = p ? p->takeChildren() : QList<QTreeWidgetItem*>();
  if (!p)
    while (st->tree->topLevelItemCount()) kids.push_back(st->tree->takeTopLevelItem(0));
  std::stable_sort(kids.begin(), kids.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return platform::CompareNoCase(gdi::detail::FromQString(a->text(0)), gdi::detail::FromQString(b->text(0))) < 0;
  });
  st->quiet = true;
  if (p) p->addChildren(kids);
  else st->tree->addTopLevelItems(kids);
  st->quiet = false;
  return true;
}

platform::WString TreeControl::GetItemText(TreeItem item) const {
  if (!item || IsSpecial(item)) return {};
  return gdi::detail::FromQString(Q(item)->text(0));
}

bool TreeControl::SetItemText(TreeItem item, platform::WStringView text) {
  if (!item || IsSpecial(item)) return false;
  Q(item)->setText(0, gdi::detail::ToQString(text));
  return true;
}

bool TreeControl::SetItemData(TreeItem item, uintptr_t data) {
  if (!item || IsSpecial(item)) return false;
  Q(item)->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
  return true;
}

uintptr_t TreeControl::GetItemData(TreeItem item) const {
  if (!item || IsSpecial(item)) return 0;
  return static_cast<uintptr_t>(Q(item)->data(0, kDataRole).toULongLong());
}

bool TreeControl::SetItemImage(TreeItem item, int image, int selectedImage) {
  TreeState* st = StateOf(this);
  if (!st || !item || IsSpecial(item)) return false;
  Q(item)->setData(0, kImageRole, image);
  Q(item)->setData(0, kSelectedImageRole, selectedImage);
  ApplyIcon(st, Q(item));
  return true;
}

Rect TreeControl::GetItemRect(TreeItem item) const {
  TreeState* st = StateOf(this);
  if (!st || !item || IsSpecial(item)) return {};
  QRect r = st->tree->visualItemRect(Q(item));
  QPoint o = st->tree->viewport()->mapTo(st->tree, QPoint(0, 0));
  return {r.left() + o.x(), r.top() + o.y(), r.right() + 1 + o.x(), r.bottom() + 1 + o.y()};
}

TreeItem TreeControl::HitTest(Point point, uint32_t* flags) const {
  TreeState* st = StateOf(this);
  if (flags) *flags = TVHT_NOWHERE;
  if (!st) return nullptr;
  QPoint vp = st->tree->viewport()->mapFrom(st->tree, QPoint(point.x, point.y));
  QTreeWidgetItem* item = st->tree->itemAt(vp);
  if (!item) return nullptr;
  if (flags) {
    QRect r = st->tree->visualItemRect(item);
    int iconWidth = st->images.IsEmpty() ? 0 : st->images.ImageSize().cx + 4;
    if (vp.x() < r.left()) *flags = TVHT_ONITEMINDENT;
    else if (vp.x() < r.left() + iconWidth) *flags = TVHT_ONITEMICON;
    else *flags = TVHT_ONITEMLABEL;
  }
  return T(item);
}

void TreeControl::SetImageList(const gdi::ImageList& images) {
  TreeState* st = StateOf(this);
  if (!st) return;
  st->images = images;
  st->pixmaps.clear();
  for (int i = 0; i < images.Count(); ++i) st->pixmaps.push_back(detail::PixmapOf(images, i));
  if (!images.IsEmpty()) st->tree->setIconSize(QSize(images.ImageSize().cx, images.ImageSize().cy));
  for (QTreeWidgetItemIterator it(st->tree); *it; ++it) ApplyIcon(st, *it);
}

LRESULT TreeControl::DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  TreeState* st = StateOf(this);
  detail::WindowImpl* im = Impl();
  if (!st || !im) return Window::DefWindowProc(msg, w, l);
  switch (msg) {
    case WM_LBUTTONDOWN: {
      st->byMouse = true;
      LRESULT r = Window::DefWindowProc(msg, w, l);
      if (StateOf(this)) st->byMouse = false;
      return r;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
      Window::DefWindowProc(msg, w, l);
      if (!IsAlive() || (msg == WM_LBUTTONUP && im->suppressClick)) return 0;
      NMHDR h;
      h.code = msg == WM_LBUTTONUP ? NM_CLICK : NM_DBLCLK;
      detail::NotifyParent(im, h);
      return 0;
    }
    case WM_SETFONT:
      Window::DefWindowProc(msg, w, l);
      detail::ApplyFont(st->tree, im->font);
      return 0;
    default:
      return Window::DefWindowProc(msg, w, l);
  }
}

}  // namespace ui
