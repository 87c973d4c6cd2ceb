/*
 * Emulates the report view of the Windows list control on top of a Qt tree view. ListState holds
 * rows, columns, images and flags; the model reads them for the view, and the public methods
 * change them and tell the model. A virtual list stores no rows and asks its parent for texts and
 * images instead. Selection and focus live in Qt's selection model, and ReportStateChanges
 * compares them with lastStates to notify the parent; Batch and quiet hold those reports back. A
 * parent's handler can change the list during a notification, so several methods fetch the state
 * again afterwards.
 */
#include "platform/ui/ListControl.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <numeric>

#include "platform/gdi/QtBridge.h"
#include "platform/ui/detail/Core.h"
#include "platform/ui/detail/Images.h"

namespace ui {
namespace {

// Longest text taken from the owner of a virtual list, in characters without the terminating null;
// the buffer in AskOwner has one more.
constexpr size_t kDispTextMax = 260;

struct Column {
  platform::WString text;
  int format = LVCFMT_LEFT;
  int image = -1;
};

// One stored row. Its texts may be fewer than the columns, and a missing entry reads as empty
// text. An image of -1 means none.
struct Row {
  std::vector<platform::WString> texts;
  int image = -1;
  uintptr_t data = 0;
  uint32_t stateImage = 0;  // LVIS_STATEIMAGEMASK bits
};

class ListModel;
class ListView;

struct ListState : detail::ControlState {
  std::vector<Column> columns;
  std::vector<Row> rows;
  // Row count of a virtual list, whose rows vector stays empty. Use Count() wherever either kind
  // of list may be meant.
  int virtualCount = 0;
  bool ownerData = false;
  bool ownerDraw = false;
  bool editLabels = false;
  uint32_t exStyle = 0;
  gdi::ImageList small, state, header;
  // The image lists converted once when they are set, so that painting only has to look up a
  // pixmap by index.
  std::vector<QPixmap> smallPixmaps, statePixmaps, headerPixmaps;
  // Row index or -1 for none. It belongs to a row rather than a position, so inserting, deleting
  // and reordering rows move it along.
  int selectionMark = -1;
  std::vector<uint8_t> lastStates;  // LVIS_SELECTED | LVIS_FOCUSED as last told
  bool quiet = false;               // no notifications (sorting, resets)
  // Counts nested Batch objects; while it is above zero, ReportStateChanges returns at once.
  int batch = 0;                    // inside one change of several steps
  // The row whose label is being edited, or -1. It is cleared before the end of the edit is
  // notified, which keeps one edit from being reported as ended twice.
  int editingRow = -1;
  ListModel* model = nullptr;
  ListView* view = nullptr;
  // A weak reference, because the window owns this state: a shared one would keep both alive.
  // Impl() also gives null once the window is no longer alive.
  std::weak_ptr<detail::WindowImpl> weak;
  // The widget goes later than this state: the model must not read it then.
  QPointer<ListModel> modelGuard;
  ~ListState() override;

  int Count() const { return ownerData ? virtualCount : static_cast<int>(rows.size()); }
  detail::WindowImpl* Impl() const {
    auto p = weak.lock();
    return p && p->alive ? p.get() : nullptr;
  }
};

// Null for a window that has no Impl, which is why the public methods test the result first and
// then answer with a neutral value such as 0, -1 or false.
ListState* StateOf(const Window* w) { return w->Impl() ? w->Impl()->Control<ListState>() : nullptr; }

// Texts and images of a virtual list come from its owner.
bool AskOwner(ListState* st, int row, int column, uint32_t mask, platform::WString* text, int* image) {
  detail::WindowImpl* impl = st->Impl();
  if (!impl) return false;
  char16_t buffer[kDispTextMax + 1] = {};
  NMLVDISPINFO info;
  info.hdr.code = LVN_GETDISPINFO;
  info.item.mask = mask;
  info.item.iItem = row;
  info.item.iSubItem = column;
  info.item.pszText = buffer;
  info.item.cchTextMax = static_cast<int>(kDispTextMax);
  // Set before asking, so an owner that leaves the image alone gives a row without one.
  info.item.iImage = -1;
  detail::NotifyParent(impl, info.hdr);
  if (text) {
    // The owner may write into the buffer or point pszText at a text of its own. Either way the
    // text is copied here, before the local buffer goes away, and cut at kDispTextMax characters.
    const char16_t* t = info.item.pszText ? info.item.pszText : u"";
    *text = platform::WString(t, platform::TextLength(t, kDispTextMax));
  }
  if (image) *image = info.item.iImage;
  return true;
}

class ListModel : public QAbstractTableModel {
 public:
  explicit ListModel(ListState* st) : st_(st) {}
  // The control is gone while its widget waits for deletion: no rows.
  void Detach() {
    // Shared by the detached models and without rows or columns, so a late call from a view still
    // waiting for deletion finds a valid state. The reset around the switch makes the view drop
    // the indexes it took from the old rows.
    static ListState empty;
    beginResetModel();
    st_ = &empty;
    endResetModel();
  }
  void Reset() {
    beginResetModel();
    endResetModel();
  }
  void RowsInserted(int first, int last) {
    beginInsertRows({}, first, last);
    endInsertRows();
  }
  void BeginRemove(int first, int last) { beginRemoveRows({}, first, last); }
  void EndRemove() { endRemoveRows(); }
  void Changed(int first, int last) {
    // Callers pass Count() - 1 as the last row, which is -1 for an empty list; such a range ends
    // here instead of giving the view invalid indexes.
    if (first > last || st_->Count() == 0) return;
    emit dataChanged(index(first, 0), index(last, std::max(0, columnCount() - 1)));
  }
  void HeaderChanged() { emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1)); }

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : st_->Count(); }
  int columnCount(const QModelIndex& parent = {}) const override {
    // At least one column is reported even before InsertColumn, so a list without columns still
    // shows the first text of each row.
    return parent.isValid() ? 0 : std::max<int>(1, static_cast<int>(st_->columns.size()));
  }
  // The view lays out every row on each reset and asks these for each: they
  // answer without the model's virtual round trips (a flat list).
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    // A place outside the rows or columns gives an invalid index, which is also what callers
    // receive for a row that no longer exists. The index carries just row and column, since a flat
    // list needs no pointer to a parent.
    if (parent.isValid() || row < 0 || column < 0 || row >= st_->Count() || column >= columnCount()) return {};
    return createIndex(row, column);
  }
  bool hasChildren(const QModelIndex& parent) const override { return !parent.isValid() && st_->Count() > 0; }

  QVariant data(const QModelIndex& index, int role) const override {
    int row = index.row(), col = index.column();
    if (row < 0 || row >= st_->Count()) return {};
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: {
        // An owner-drawn row has no text for the view to paint, but the edit role below still gets
        // it, so a label editor starts with the present text.
        if (st_->ownerDraw && role == Qt::DisplayRole) return {};
        platform::WString text;
        if (st_->ownerData) AskOwner(st_, row, col, LVIF_TEXT, &text, nullptr);
        else if (col < static_cast<int>(st_->rows[row].texts.size())) text = st_->rows[row].texts[col];
        return gdi::detail::ToQString(text);
      }
      case Qt::DecorationRole: {
        if (col != 0 || st_->ownerDraw) return {};
        int image = -1;
        if (st_->ownerData) AskOwner(st_, row, 0, LVIF_IMAGE, nullptr, &image);
        else image = st_->rows[row].image;
        // State image numbers start at 1 and 0 means none, so number 2 draws statePixmaps[1]. A
        // virtual list keeps no state images and gets 0.
        int stateIndex = st_->ownerData ? 0 : StateImageIndex(st_->rows[row].stateImage);
        QPixmap icon = image >= 0 && image < static_cast<int>(st_->smallPixmaps.size()) ? st_->smallPixmaps[image] : QPixmap();
        if (!(st_->exStyle & LVS_EX_CHECKBOXES) && stateIndex > 0 &&
            stateIndex - 1 < static_cast<int>(st_->statePixmaps.size())) {
          // The state image stands left of the item's image.
          const QPixmap& s = st_->statePixmaps[stateIndex - 1];
          // A state image 16 wide beside an icon 16 wide makes one picture 32 wide, as high as the
          // higher of the two. Without an icon the null pixmap adds no width, and the state image
          // stands alone.
          QPixmap both(s.width() + icon.width(), std::max(s.height(), icon.height()));
          both.fill(Qt::transparent);
          QPainter p(&both);
          p.drawPixmap(0, 0, s);
          if (!icon.isNull()) p.drawPixmap(s.width(), 0, icon);
          return both;
        }
        if (icon.isNull()) return {};
        return icon;
      }
      case Qt::CheckStateRole:
        if (col != 0 || !(st_->exStyle & LVS_EX_CHECKBOXES) || st_->ownerData) return {};
        // The check mark is kept as a state image: 2 is checked, and any other number, also 0 for
        // a row never set, shows as unchecked.
        return StateImageIndex(st_->rows[row].stateImage) == 2 ? Qt::Checked : Qt::Unchecked;
      case Qt::TextAlignmentRole: {
        int format = col < static_cast<int>(st_->columns.size()) ? st_->columns[col].format : LVCFMT_LEFT;
        Qt::Alignment a = Qt::AlignVCenter;
        a |= format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        return QVariant::fromValue(a);
      }
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    // The placeholder column of a list without columns gets no heading, because there is no Column
    // to read.
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section >= static_cast<int>(st_->columns.size())) return {};
    return gdi::detail::ToQString(st_->columns[section].text);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && st_->editLabels) f |= Qt::ItemIsEditable;
    if (index.column() == 0 && (st_->exStyle & LVS_EX_CHECKBOXES)) f |= Qt::ItemIsUserCheckable;
    return f;
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  ListState* st_;
};

ListState::~ListState() {
  if (modelGuard) modelGuard->Detach();
}

// The header draws a column's image right of its text.
class HeaderView : public QHeaderView {
 public:
  HeaderView(ListState* st, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), st_(st) {}

 protected:
  void paintSection(QPainter* p, const QRect& rect, int section) const override {
    QHeaderView::paintSection(p, rect, section);
    if (section >= static_cast<int>(st_->columns.size())) return;
    int image = st_->columns[section].image;
    if (image < 0 || image >= static_cast<int>(st_->headerPixmaps.size())) return;
    const QPixmap& pm = st_->headerPixmaps[image];
    QString text = gdi::detail::ToQString(st_->columns[section].text);
    // The image starts 4 pixels after the text, which is itself taken to start 4 pixels in. With
    // the section at 0 to 49, a text 30 wide and an image 16 wide this gives 38; the next line
    // then pulls it back to 49 - 16 - 2 = 31, so that the image stays inside a narrow section,
    // over the text if need be.
    int x = rect.left() + 4 + fontMetrics().horizontalAdvance(text) + 4;
    x = std::min(x, rect.right() - pm.width() - 2);
    p->drawPixmap(x, rect.top() + (rect.height() - pm.height()) / 2, pm);
  }

 private:
  ListState* st_;
};

class RowDelegate : public QStyledItemDelegate {
 public:
  RowDelegate(ListState* st, QObject* parent) : QStyledItemDelegate(parent), st_(st) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The width stays the one Qt measured, which fitting a column to its contents needs. The
    // height is the same for each row, as the view's uniform row heights require.
    s.setHeight(RowHeight(option.fontMetrics.height()));
    return s;
  }
  // As high as the text or the images, whichever is higher.
  int RowHeight(int fontHeight) const {
    // A font 13 high gives a row of 16; with small images 20 high the row becomes 20.
    int h = fontHeight + 3;
    if (!st_->small.IsEmpty()) h = std::max(h, st_->small.ImageSize().cy);
    if (!st_->state.IsEmpty()) h = std::max(h, st_->state.ImageSize().cy);
    return h;
  }

 private:
  ListState* st_;
};

class ListView : public detail::Host<QTreeView> {
 public:
  ListView(const std::shared_ptr<detail::WindowImpl>& impl, QWidget* parent, ListState* st)
      : detail::Host<QTreeView>(impl, parent), st_(st) {}

  // In place of the tree's own handling, which repaints a resized column
  // on a timer of its own: a width set with a refill would paint the list
  // a second time after the refill's paint. Here it joins the update that
  // is pending.
  void ColumnResized(int column) {
    updateGeometries();
    int x = columnViewportPosition(column), w = viewport()->width(), h = viewport()->height();
    // A new width moves all columns after this one, so the repaint covers the area from the
    // column's left edge to the right end. In a right-to-left layout those columns lie to the
    // left, and the area runs from 0 to the column's right edge.
    QRect rect = isRightToLeft() ? QRect(0, 0, x + columnWidth(column), h) : QRect(x, 0, w - x, h);
    viewport()->update(rect.normalized());
  }

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!st_->ownerDraw) {
      QTreeView::drawRow(painter, option, index);
      return;
    }
    detail::WindowImpl* impl = st_->Impl();
    if (!impl) return;
    QRect r = option.rect;
    // Rows are laid out in viewport coordinates, while the owner is given coordinates of the whole
    // control, in which the viewport begins below the header and inside the frame.
    QPoint offset = viewport()->mapTo(const_cast<ListView*>(this), QPoint(0, 0));
    Rect item{r.left() + offset.x(), r.top() + offset.y(), r.right() + 1 + offset.x(), r.bottom() + 1 + offset.y()};
    // The row is drawn into a bitmap of its own. The negative height asks for rows stored from the
    // top down, the order in which QImage reads them below, and the size is at least 1 by 1 even
    // for an empty rectangle.
    gdi::Bitmap picture(std::max(1, r.width()), -std::max(1, r.height()), 32);
    picture.Fill(gdi::Rgb(255, 255, 255));
    gdi::DC dc(&picture);
    // Shifts control coordinates to the bitmap: for a row that starts at y 40, something the owner
    // draws at y 40 lands in the bitmap's first line.
    dc.SetViewportOrg(-item.left, -item.top);
    dc.SelectFont(impl->font);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = impl->id;
    dis.itemID = index.row();
    dis.itemAction = ODA_DRAWENTIRE;
    if (selectionModel() && selectionModel()->isRowSelected(index.row(), {})) dis.itemState |= ODS_SELECTED;
    if (currentIndex().row() == index.row() && hasFocus()) dis.itemState |= ODS_FOCUS;
    dis.hwndItem = impl->handle;
    dis.dc = &dc;
    dis.rcItem = item;
    dis.itemData = st_->ownerData || index.row() >= static_cast<int>(st_->rows.size()) ? 0 : st_->rows[index.row()].data;
    // Goes to the list itself, not to the parent: DefWindowProc answers it by calling DrawItem.
    // The call is synchronous, so the DC and the structure on the stack outlive the drawing.
    impl->self->SendMessage(WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    // This QImage uses the bitmap's memory without copying it, so picture must live until
    // drawImage is done.
    QImage view(picture.Bits(), picture.Width(), picture.Height(), picture.Stride(), QImage::Format_RGB32);
    painter->drawImage(r.topLeft(), view);
  }

 private:
  ListState* st_;
};

void RebuildPixmaps(const gdi::ImageList& list, std::vector<QPixmap>& out) {
  out.clear();
  for (int i = 0; i < list.Count(); ++i) out.push_back(detail::PixmapOf(list, i));
}

uint8_t StatesNow(ListState* st, int row) {
  uint8_t s = 0;
  if (!st->view || !st->view->selectionModel()) return 0;
  if (st->view->selectionModel()->isRowSelected(row, {})) s |= LVIS_SELECTED;
  if (st->view->currentIndex().isValid() && st->view->currentIndex().row() == row) s |= LVIS_FOCUSED;
  return s;
}

// Every row's states at once: the selection's ranges are walked once
// rather than the selection model asked row by row, which costs a
// thousands-row list milliseconds on each change.
std::vector<uint8_t> AllStatesNow(ListState* st) {
  const int n = st->Count();
  std::vector<uint8_t> states(static_cast<size_t>(n), 0);
  if (!st->view || !st->view->selectionModel()) return states;
  QItemSelectionModel* sel = st->view->selectionModel();
  const int lastColumn = st->model->columnCount() - 1;
  for (const QItemSelectionRange& r : sel->selection()) {
    // A range over all columns settles its rows at once. For a narrower range the selection model
    // is asked row by row, as only a row selected in full counts. The loop is clamped to the
    // present rows, so no range can index past the end of states.
    const bool wholeRows = r.left() <= 0 && r.right() >= lastColumn;
    for (int row = std::max(0, r.top()); row <= std::min(n - 1, r.bottom()); ++row)
      if (wholeRows || sel->isRowSelected(row, {})) states[static_cast<size_t>(row)] |= LVIS_SELECTED;
  }
  const QModelIndex current = st->view->currentIndex();
  if (current.isValid() && current.row() < n) states[static_cast<size_t>(current.row())] |= LVIS_FOCUSED;
  return states;
}

// Tells the owner about every row whose selection or focus changed.
void ReportStateChanges(ListState* st) {
  // The signals of a change still in progress end here; the outermost Batch calls again when the
  // change is complete.
  if (st->batch > 0) return;
  int n = st->Count();
  // One entry per row; a row without an earlier entry counts as neither selected nor focused.
  st->lastStates.resize(static_cast<size_t>(n), 0);
  std::vector<uint8_t> states = AllStatesNow(st);
  // While quiet, the present states are recorded as already told, so the next report does not
  // bring up the changes made in between.
  if (st->quiet) {
    st->lastStates = std::move(states);
    return;
  }
  // The changed rows are collected before anyone is told, because a handler may alter the
  // selection during the loop below. When a tap moves the selection from row 3 to row 5, row 3
  // goes into deselected and row 5 into selected. A row that only gains or loses the focus keeps
  // its selection bit and goes into selected.
  std::vector<int> deselected, selected;
  for (int i = 0; i < n; ++i) {
    uint8_t now = states[static_cast<size_t>(i)];
    if (now == st->lastStates[i]) continue;
    (now & LVIS_SELECTED) >= (st->lastStates[i] & LVIS_SELECTED) ? selected.push_back(i) : deselected.push_back(i);
  }
  // Rows that lose their state are told first, as the handheld does.
  for (const std::vector<int>* group : {&deselected, &selected})
    for (int i : *group) {
      detail::WindowImpl* impl = st->Impl();
      // An earlier handler may have removed rows, so the index is checked again for each
      // notification.
      if (!impl || i >= st->Count()) return;
      // The state is read afresh instead of taken from states, so the owner hears what holds now.
      // It is stored before the notification goes out, so a report started inside the handler does
      // not tell the same change again.
      uint8_t old = st->lastStates[i], now = StatesNow(st, i);
      st->lastStates[i] = now;
      NMLISTVIEW nm;
      nm.hdr.code = LVN_ITEMCHANGED;
      nm.iItem = i;
      nm.uOldState = old;
      nm.uNewState = now;
      nm.uChanged = LVIF_STATE;
      nm.lParam = st->ownerData || i >= static_cast<int>(st->rows.size()) ? 0 : st->rows[i].data;
      detail::NotifyParent(impl, nm.hdr);
    }
}

bool ListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  int row = index.row();
  if (row < 0 || row >= st_->Count()) return false;
  detail::WindowImpl* impl = st_->Impl();
  if (role == Qt::CheckStateRole && !st_->ownerData) {
    uint32_t old = st_->rows[row].stateImage;
    st_->rows[row].stateImage = IndexToStateImageMask(value.toInt() == Qt::Checked ? 2 : 1);
    Changed(row, row);
    // The owner is told only if the state image really changed; setting the same check again just
    // repaints the row. The old and new values hold state image bits here, not selection bits.
    if (impl && old != st_->rows[row].stateImage) {
      NMLISTVIEW nm;
      nm.hdr.code = LVN_ITEMCHANGED;
      nm.iItem = row;
      nm.uOldState = old;
      nm.uNewState = st_->rows[row].stateImage;
      nm.uChanged = LVIF_STATE;
      nm.lParam = st_->rows[row].data;
      detail::NotifyParent(impl, nm.hdr);
    }
    return true;
  }
  if (role != Qt::EditRole || !impl) return false;
  // The owner decides whether the row takes the new text.
  platform::WString text = gdi::detail::FromQString(value.toString());
  NMLVDISPINFO info;
  info.hdr.code = LVN_ENDLABELEDIT;
  info.item.iItem = row;
  info.item.mask = LVIF_TEXT;
  // Points into the local string, so the owner must copy the text if it wants to keep it after the
  // call.
  info.item.pszText = text.data();
  info.item.cchTextMax = static_cast<int>(text.size());
  // Cleared before the owner is asked: the editor closes after this commit, and the closeEditor
  // handler would otherwise report the same edit once more as ended without a text.
  st_->editingRow = -1;
  LRESULT accept = detail::NotifyParent(impl, info.hdr);
  // The owner's handler may have removed rows, so the index is checked again before the text is
  // stored. A virtual list stores nothing: its owner keeps the new text itself.
  if (accept && !st_->ownerData && row < static_cast<int>(st_->rows.size())) {
    if (st_->rows[row].texts.empty()) st_->rows[row].texts.resize(1);
    st_->rows[row].texts[0] = text;
    Changed(row, row);
  }
  return accept != 0;
}

QModelIndex IndexOf(ListState* st, int row, int col = 0) { return st->model->index(row, col); }

// A change of focus and selection together (a tap, a key, the program's
// SetItemState) is told once per row when it is complete.
class Batch {
 public:
  // Batches nest by counting. If SetItemState runs while a mouse message holds a batch, the count
  // goes from 1 to 2 and back to 1, and the report waits for the outer one.
  explicit Batch(ListState* st) : st_(st) { ++st_->batch; }
  ~Batch() {
    if (--st_->batch == 0) ReportStateChanges(st_);
  }

 private:
  ListState* st_;
};

}  // namespace

int ListControl::ControlKind() const { return detail::kListKind; }

bool ListControl::Create(uint32_t style, const Rect& rect, Window* parent, uint32_t id) {
  return CreateEx(0, u"", u"", style | WS_CHILD, rect, parent, id);
}

void ListControl::BuildWidget(detail::WidgetBuilder& b) {
  auto state = std::make_unique<ListState>();
  ListState* st = state.get();
  uint32_t style = b.cs->style;
  st->ownerData = style & LVS_OWNERDATA;
  st->ownerDraw = style & LVS_OWNERDRAWFIXED;
  st->editLabels = style & LVS_EDITLABELS;
  st->weak = b.impl;
  auto* view = new ListView(b.impl, b.parentWidget, st);
  st->view = view;
  // The view becomes the model's parent and deletes it, while the state goes with the window,
  // possibly earlier. The guarded pointer lets the state's destructor detach the model if it still
  // exists.
  st->model = new ListModel(st);
  st->model->setParent(view);
  st->modelGuard = st->model;
  auto* header = new HeaderView(st, view);
  view->setHeader(header);
  // setHeader connected the tree's own slot, so this has to come after it; ColumnResized takes the
  // slot's place.
  QObject::disconnect(header, SIGNAL(sectionResized(int,int,int)), view, SLOT(columnResized(int,int,int)));
  QObject::connect(header, &QHeaderView::sectionResized, view, [view](int column, int, int) { view->ColumnResized(column); });
  view->setModel(st->model);
  view->setItemDelegate(new RowDelegate(st, view));
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  // Lets the view measure one row instead of all of them, which holds because RowDelegate gives
  // each row the same height.
  view->setUniformRowHeights(true);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                 : QAbstractItemView::ExtendedSelection);
  // A tap or key never opens an editor by itself. Editing starts in EditLabel, which asks the
  // owner first.
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setFocusPolicy(Qt::StrongFocus);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionsClickable(!(style & LVS_NOSORTHEADER));
  header->setHighlightSections(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Allows a column of width 0, which a program can use to hide it.
  header->setMinimumSectionSize(0);
  view->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
  if (style & LVS_NOSCROLL) {
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (!(style & WS_BORDER)) view->setFrameStyle(QFrame::NoFrame);
  QPalette pal = view->palette();
  // Without the focus, the selection keeps the colours it has with it, so the chosen rows stay as
  // clear when the user moves to another control.
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  view->setPalette(pal);

  std::weak_ptr<detail::WindowImpl> weak = b.impl;
  // setModel created the selection model, so these connections must follow it; a later setModel
  // would bring a new selection model without them. One tap can raise both signals, and a Batch
  // merges the two into a single report.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                   [st](const QItemSelection&, const QItemSelection&) { ReportStateChanges(st); });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, view,
                   [st](const QModelIndex&, const QModelIndex&) { ReportStateChanges(st); });
  QObject::connect(header, &QHeaderView::sectionClicked, view, [st](int section) {
    detail::WindowImpl* impl = st->Impl();
    if (!impl) return;
    NMLISTVIEW nm;
    nm.hdr.code = LVN_COLUMNCLICK;
    // No row is meant here; the column is in iSubItem.
    nm.iItem = -1;
    nm.iSubItem = section;
    detail::NotifyParent(impl, nm.hdr);
  });
  QObject::connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, view,
                   [st](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                     detail::WindowImpl* impl = st->Impl();
                     // SubmitModelCache means the text was committed and setData has reported it.
                     // A negative editingRow means the end was told already, as when the editor
                     // closes with another hint after its commit.
                     if (!impl || st->editingRow < 0 || hint == QAbstractItemDelegate::SubmitModelCache) return;
                     // Editing ended without a new text.
                     NMLVDISPINFO info;
                     info.hdr.code = LVN_ENDLABELEDIT;
                     info.item.iItem = st->editingRow;
                     // A null text tells the owner that the edit was cancelled.
                     info.item.pszText = nullptr;
                     st->editingRow = -1;
                     detail::NotifyParent(impl, info.hdr);
                   });
  b.widget = view;
  // From here the window owns the state. The raw st pointers in the view, header, delegate and
  // handlers stay valid because the state itself does not move, only its ownership.
  b.impl->control = std::move(state);
  b.impl->plain = false;
}

uint32_t ListControl::GetExtendedStyle() const {
  ListState* st = StateOf(this);
  return st ? st->exStyle : 0;
}

void ListControl::SetExtendedStyle(uint32_t exStyle) {
  ListState* st = StateOf(this);
  if (!st) return;
  st->exStyle = exStyle;
  // Makes the view ask again for the check boxes, which data() shows or leaves out by this style.
  st->model->Changed(0, st->Count() - 1);
}

int ListControl::InsertColumn(int column, platform::WStringView heading, int format, int width) {
  ListState* st = StateOf(this);
  if (!st) return -1;
  // A position outside the present columns appends: with 3 columns, both -1 and 9 become 3. The
  // position really used is returned.
  if (column < 0 || column > static_cast<int>(st->columns.size())) column = static_cast<int>(st->columns.size());
  bool first = st->columns.empty();
  st->columns.insert(st->columns.begin() + column, Column{platform::WString(heading), format, -1});
  for (Row& r : st->rows)
    if (static_cast<int>(r.texts.size()) > column) r.texts.insert(r.texts.begin() + column, platform::WString());
  if (first) {
    // The placeholder column the model had becomes this one.
    st->model->HeaderChanged();
  } else {
    // A reset also clears Qt's selection, and does so without signals, hence the explicit report
    // below, which tells the owner of the rows that lost their state.
    st->model->Reset();
  }
  ReportStateChanges(st);
  // A negative width keeps the width the view gave the column; passed to SetColumnWidth it would
  // mean fitting the contents.
  if (width >= 0) SetColumnWidth(column, width);
  return column;
}

bool ListControl::DeleteColumn(int column) {
  ListState* st = StateOf(this);
  if (!st || column < 0 || column >= static_cast<int>(st->columns.size())) return false;
  st->columns.erase(st->columns.begin() + column);
  // Later texts move one place left with their columns; rows too short to have a text here are
  // left as they are.
  for (Row& r : st->rows)
    if (static_cast<int>(r.texts.size()) > column) r.texts.erase(r.texts.begin() + column);
  st->model->Reset();
  return true;
}

int ListControl::GetColumnCount() const {
  ListState* st = StateOf(this);
  return st ? static_cast<int>(st->columns.size()) : 0;
}

bool ListControl::SetColumnWidth(int column, int width) {
  ListState* st = StateOf(this);
  // Column 0 is accepted even with no columns, because the model then shows its placeholder
  // column.
  if (!st || column < 0 || column >= std::max<int>(1, static_cast<int>(st->columns.size()))) return false;
  // Any negative width fits the column to its contents.
  if (width < 0) st->view->resizeColumnToContents(column);
  else st->view->setColumnWidth(column, width);
  return true;
}

int ListControl::GetColumnWidth(int column) const {
  ListState* st = StateOf(this);
  return st ? st->view->columnWidth(column) : 0;
}

platform::WString ListControl::GetColumnText(int column) const {
  ListState* st = StateOf(this);
  if (!st || column < 0 || column >= static_cast<int>(st->columns.size())) return {};
  return st->columns[column].text;
}

bool ListControl::SetColumnText(int column, platform::WStringView text) {
  ListState* st = StateOf(this);
  if (!st || column < 0 || column >= static_cast<int>(st->columns.size())) return false;
  st->columns[column].text = platform::WString(text);
  st->model->HeaderChanged();
  return true;
}

void ListControl::SetHeaderImageList(const gdi::ImageList& images) {
  ListState* st = StateOf(this);
  if (!st) return;
  st->header = images;
  RebuildPixmaps(st->header, st->headerPixmaps);
  // The images are drawn in paintSection and are not part of the header data, so the header is
  // repainted directly.
  st->view->header()->viewport()->update();
}

bool ListControl::SetHeaderImage(int column, int image) {
  ListState* st = StateOf(this);
  if (!st || column < 0 || column >= static_cast<int>(st->columns.size())) return false;
  if (st->columns[column].image == image) return true;
  st->columns[column].image = image;
  st->view->header()->viewport()->update();
  return true;
}

int ListControl::GetHeaderImage(int column) const {
  ListState* st = StateOf(this);
  if (!st || column < 0 || column >= static_cast<int>(st->columns.size())) return -1;
  return st->columns[column].image;
}

void ListControl::SetImageList(const gdi::ImageList& images, int which) {
  ListState* st = StateOf(this);
  if (!st) return;
  if (which == LVSIL_STATE) {
    st->state = images;
    RebuildPixmaps(st->state, st->statePixmaps);
  } else {
    st->small = images;
    RebuildPixmaps(st->small, st->smallPixmaps);
    if (!images.IsEmpty()) st->view->setIconSize(QSize(images.ImageSize().cx, images.ImageSize().cy));
  }
  // The rows may change height with the new images, so the view lays them out anew. That reset
  // drops the selection silently, and the report after it tells the owner.
  st->model->Reset();
  ReportStateChanges(st);
}

const gdi::ImageList* ListControl::GetImageList(int which) const {
  ListState* st = StateOf(this);
  if (!st) return nullptr;
  const gdi::ImageList& l = which == LVSIL_STATE ? st->state : st->small;
  // The pointer leads into the control's own state: it must not be kept beyond the control's life,
  // and its contents change with the next SetImageList.
  return l.IsEmpty() ? nullptr : &l;
}

int ListControl::InsertItem(int index, platform::WStringView text, int image) {
  LVITEM item;
  // Without the image bit the row keeps its default of -1, so a negative image means no image.
  item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
  item.iItem = index;
  // LVITEM wants a writable, null-terminated text, which a view does not promise. The copy only
  // has to last for the call, as the row takes its own.
  platform::WString copy(text);
  item.pszText = copy.data();
  item.iImage = image;
  return InsertItem(item);
}

int ListControl::InsertItem(const LVITEM& item) {
  ListState* st = StateOf(this);
  if (!st || st->ownerData) return -1;
  // A negative index or one past the end appends: with 3 rows, 99 becomes 3.
  int index = item.iItem < 0 || item.iItem > static_cast<int>(st->rows.size()) ? static_cast<int>(st->rows.size())
                                                                               : item.iItem;
  Row row;
  row.texts.resize(std::max<size_t>(1, st->columns.size()));
  if ((item.mask & LVIF_TEXT) && item.pszText) row.texts[0] = item.pszText;
  if (item.mask & LVIF_IMAGE) row.image = item.iImage;
  if (item.mask & LVIF_PARAM) row.data = item.lParam;
  if (item.mask & LVIF_STATE) row.stateImage = item.state & item.stateMask & LVIS_STATEIMAGEMASK;
  // With check boxes, a row that brings no state image starts with number 1, the unchecked box.
  if (st->exStyle & LVS_EX_CHECKBOXES && !row.stateImage) row.stateImage = IndexToStateImageMask(1);
  st->rows.insert(st->rows.begin() + index, std::move(row));
  // Opens a place for the new row, so the rows after it are still compared with their own earlier
  // states and not with a neighbour's.
  st->lastStates.insert(st->lastStates.begin() + std::min<size_t>(index, st->lastStates.size()), 0);
  st->model->RowsInserted(index, index);
  // With the mark on row 5, a row inserted at 2 moves it to 6. A mark of -1 is never at or past
  // the index and stays.
  if (st->selectionMark >= index) ++st->selectionMark;
  // The other rows keep their states (shifted with them); only a new row
  // that came in selected needs the scan, which would make a fill O(n^2).
  if (StatesNow(st, index) != 0) ReportStateChanges(st);
  return index;
}

bool ListControl::SetItem(const LVITEM& item) {
  ListState* st = StateOf(this);
  if (!st || item.iItem < 0 || item.iItem >= st->Count()) return false;
  // Selection, focus and state image go through SetItemState, which batches the report to the
  // owner. For a virtual list this is all there is to set, since its texts and images are not
  // stored here.
  if (item.mask & LVIF_STATE) SetItemState(item.iItem, item.state, item.stateMask);
  if (st->ownerData) return true;
  Row& row = st->rows[item.iItem];
  if ((item.mask & LVIF_TEXT) && item.pszText) {
    // Filling a later column first leaves empty texts in between: setting sub-item 3 of a row with
    // one text makes four.
    if (static_cast<int>(row.texts.size()) <= item.iSubItem) row.texts.resize(item.iSubItem + 1);
    row.texts[item.iSubItem] = item.pszText;
  }
  if (item.mask & LVIF_IMAGE) row.image = item.iImage;
  if (item.mask & LVIF_PARAM) row.data = item.lParam;
  st->model->Changed(item.iItem, item.iItem);
  return true;
}

bool ListControl::GetItem(LVITEM& item) const {
  ListState* st = StateOf(this);
  if (!st || item.iItem < 0 || item.iItem >= st->Count()) return false;
  if (item.mask & LVIF_STATE) item.state = GetItemState(item.iItem, item.stateMask);
  if (st->ownerData) {
    const uint32_t asked = item.mask & (LVIF_TEXT | LVIF_IMAGE);
    // A virtual list asks its owner for text and image alone, so a request for just the state is
    // complete here and costs no notification.
    if (!asked) return true;
    platform::WString text;
    int image = -1;
    if (!AskOwner(st, item.iItem, item.iSubItem, asked, &text, &image)) return false;
    // Copied only if the text was asked for and the caller gave a buffer; cchTextMax is the size
    // of that buffer.
    if ((asked & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
      platform::CopyText(item.pszText, static_cast<size_t>(item.cchTextMax), text);
    if (asked & LVIF_IMAGE) item.iImage = image;
    return true;
  }
  const Row& row = st->rows[item.iItem];
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    platform::WString t = item.iSubItem < static_cast<int>(row.texts.size()) ? row.texts[item.iSubItem] : u"";
    platform::CopyText(item.pszText, static_cast<size_t>(item.cchTextMax), t);
  }
  if (item.mask & LVIF_IMAGE) item.iImage = row.image;
  if (item.mask & LVIF_PARAM) item.lParam = row.data;
  return true;
}

bool ListControl::SetItemText(int item, int subItem, platform::WStringView text) {
  ListState* st = StateOf(this);
  if (!st || st->ownerData || item < 0 || item >= st->Count() || subItem < 0) return false;
  Row& row = st->rows[item];
  if (static_cast<int>(row.texts.size()) <= subItem) row.texts.resize(subItem + 1);
  row.texts[subItem] = platform::WString(text);
  st->model->Changed(item, item);
  return true;
}

platform::WString ListControl::GetItemText(int item, int subItem) const {
  ListState* st = StateOf(this);
  if (!st || item < 0 || item >= st->Count()) return {};
  if (st->ownerData) {
    platform::WString t;
    // Each call is a round trip to the owner, and the text is cut at kDispTextMax characters.
    AskOwner(st, item, subItem, LVIF_TEXT, &t, nullptr);
    return t;
  }
  const Row& row = st->rows[item];
  return subItem >= 0 && subItem < static_cast<int>(row.texts.size()) ? row.texts[subItem] : platform::WString();
}

bool ListControl::SetItemData(int item, uintptr_t data) {
  ListState* st = StateOf(this);
  if (!st || st->ownerData || item < 0 || item >= st->Count()) return false;
  st->rows[item].data = data;
  return true;
}

uintptr_t ListControl::GetItemData(int item) const {
  ListState* st = StateOf(this);
  if (!st || st->ownerData || item < 0 || item >= st->Count()) return 0;
  return st->rows[item].data;
}

bool ListControl::DeleteItem(int item) {
  ListState* st = StateOf(this);
  if (!st || st->ownerData || item < 0 || item >= st->Count()) return false;
  // The owner is told while the row still exists and gets its data in lParam, so it can free what
  // the data refers to.
  NMLISTVIEW nm;
  nm.hdr.code = LVN_DELETEITEM;
  nm.iItem = item;
  nm.lParam = st->rows[item].data;
  detail::NotifyParent(Impl(), nm.hdr);
  // The handler may have closed the control or changed the rows, so the state and the index are
  // checked again before anything is removed.
  st = StateOf(this);
  if (!st || item >= st->Count()) return false;
  // Qt wants the removal announced before the rows change and finished after it, so the erase has
  // to stay between the two calls.
  st->model->BeginRemove(item, item);
  st->rows.erase(st->rows.begin() + item);
  if (item < static_cast<int>(st->lastStates.size())) st->lastStates.erase(st->lastStates.begin() + item);
  st->model->EndRemove();
  // With the mark on row 5, deleting row 2 moves it to 4, and deleting row 5 itself clears it.
  if (st->selectionMark == item) st->selectionMark = -1;
  else if (st->selectionMark > item) --st->selectionMark;
  ReportStateChanges(st);
  return true;
}

bool ListControl::DeleteAllItems() {
  ListState* st = StateOf(this);
  if (!st) return false;
  NMLISTVIEW nm;
  // One notification stands for the whole list; no LVN_DELETEITEM follows for the single rows, so
  // an owner that frees row data must do it for all of them here.
  nm.hdr.code = LVN_DELETEALLITEMS;
  nm.iItem = -1;
  detail::NotifyParent(Impl(), nm.hdr);
  st = StateOf(this);
  if (!st) return false;
  st->quiet = true;
  st->rows.clear();
  st->virtualCount = 0;
  st->model->Reset();
  // Emptied along with the rows, so the deleted rows are not reported later as having lost their
  // selection.
  st->lastStates.clear();
  st->selectionMark = -1;
  st->quiet = false;
  return true;
}

int ListControl::GetItemCount() const {
  ListState* st = StateOf(this);
  return st ? st->Count() : 0;
}

void ListControl::SetItemCount(int count) {
  ListState* st = StateOf(this);
  if (!st) return;
  if (!st->ownerData) return;
  count = std::max(0, count);
  st->quiet = true;
  // With an open label editor the full reset below is taken even if the count is the same.
  if (count == st->virtualCount && st->editingRow < 0) {
    // As many rows as before (a refill that keeps the count): the rows'
    // states go as with a reset, but the view keeps its layout of every row,
    // whose places and heights are the same; their texts are asked again
    // when they are painted.
    st->view->selectionModel()->clear();
    st->view->viewport()->update();
  } else {
    st->virtualCount = count;
    st->model->Reset();
  }
  // The owner is not told that the old rows lost their selection: the new rows all count as
  // unselected and already told.
  st->lastStates.assign(static_cast<size_t>(st->virtualCount), 0);
  st->quiet = false;
  if (st->selectionMark >= st->virtualCount) st->selectionMark = -1;
}

bool ListControl::SetItemState(int item, uint32_t state, uint32_t mask) {
  ListState* st = StateOf(this);
  if (!st || item >= st->Count()) return false;
  // A negative item means all rows. In an empty list that gives 0 to -1, so nothing is done and
  // the call still succeeds.
  int first = item < 0 ? 0 : item, last = item < 0 ? st->Count() - 1 : item;
  QItemSelectionModel* sel = st->view->selectionModel();
  Batch batch(st);
  // Every row's selection at once is one range: row by row it costs a
  // selection change per row.
  uint32_t rowMask = mask;
  if (item < 0 && (mask & LVIS_SELECTED) && first <= last) {
    // The selection is handled here for all rows together, so its bit is taken out and the loop
    // below deals with focus and state image alone; if neither is asked for, the loop does not
    // run.
    rowMask &= ~LVIS_SELECTED;
    if (!(state & LVIS_SELECTED))
      sel->clearSelection();
    else if (st->view->selectionMode() == QAbstractItemView::SingleSelection)
      sel->select(IndexOf(st, last), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
      sel->select(QItemSelection(IndexOf(st, first), IndexOf(st, last)),
                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  for (int i = first; rowMask && i <= last; ++i) {
    QModelIndex idx = IndexOf(st, i);
    if (rowMask & LVIS_SELECTED) {
      bool on = state & LVIS_SELECTED;
      if (on && st->view->selectionMode() == QAbstractItemView::SingleSelection)
        sel->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      else
        sel->select(idx, (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
    }
    if (rowMask & LVIS_FOCUSED) {
      // NoUpdate moves the focus without touching the selection, since the caller may have asked
      // for the focus alone. Clearing it acts only if this row has it, so another row's focus is
      // left in place.
      if (state & LVIS_FOCUSED) sel->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
      else if (st->view->currentIndex().row() == i) sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    if ((rowMask & LVIS_STATEIMAGEMASK) && !st->ownerData) {
      st->rows[i].stateImage = state & LVIS_STATEIMAGEMASK;
      st->model->Changed(i, i);
    }
  }
  return true;
}

uint32_t ListControl::GetItemState(int item, uint32_t mask) const {
  ListState* st = StateOf(this);
  if (!st || item < 0 || item >= st->Count()) return 0;
  uint32_t s = StatesNow(st, item);
  // State image bits come from the row, selection and focus from the view; a virtual list has the
  // latter two only.
  if (!st->ownerData) s |= st->rows[item].stateImage;
  return s & mask;
}

int ListControl::GetSelectedCount() const {
  ListState* st = StateOf(this);
  return st ? static_cast<int>(st->view->selectionModel()->selectedRows().size()) : 0;
}

int ListControl::GetNextItem(int start, uint32_t flags) const {
  ListState* st = StateOf(this);
  if (!st) return -1;
  // The search begins after start, so -1 includes row 0. If both flags are given a row must meet
  // both, and with neither the next row is returned.
  for (int i = start + 1; i < st->Count(); ++i) {
    uint8_t s = StatesNow(st, i);
    if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
    if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
    return i;
  }
  return -1;
}

int ListControl::GetSelectionMark() const {
  ListState* st = StateOf(this);
  return st ? st->selectionMark : -1;
}

int ListControl::SetSelectionMark(int item) {
  ListState* st = StateOf(this);
  if (!st) return -1;
  return std::exchange(st->selectionMark, item);
}

bool ListControl::GetCheck(int item) const { return StateImageIndex(GetItemState(item, LVIS_STATEIMAGEMASK)) == 2; }

bool ListControl::SetCheck(int item, bool check) {
  // Going through SetItemState means that a negative item checks or unchecks all rows.
  return SetItemState(item, IndexToStateImageMask(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

bool ListControl::EnsureVisible(int item, bool) {
  ListState* st = StateOf(this);
  if (!st || item < 0 || item >= st->Count()) return false;
  st->view->scrollTo(IndexOf(st, item), QAbstractItemView::EnsureVisible);
  return true;
}

int ListControl::GetTopIndex() const {
  ListState* st = StateOf(this);
  if (!st || st->Count() == 0) return 0;
  // Looks just inside the viewport's corner; when no row lies there, the answer is 0.
  QModelIndex i = st->view->indexAt(QPoint(2, 2));
  return i.isValid() ? i.row() : 0;
}

int ListControl::GetRowHeight() const {
  ListState* st = StateOf(this);
  if (!st) return 0;
  if (st->Count() > 0) {
    int h = st->view->visualRect(IndexOf(st, 0)).height();
    if (h > 0) return h;
  }
  // Before there are rows to measure, the delegate computes the height they would get. The cast
  // relies on BuildWidget having installed a RowDelegate.
  return static_cast<RowDelegate*>(st->view->itemDelegate())->RowHeight(st->view->fontMetrics().height());
}

int ListControl::GetCountPerPage() const {
  ListState* st = StateOf(this);
  int h = GetRowHeight();
  // Whole rows only: a viewport 100 high with rows of 16 holds 6.
  return st && h > 0 ? st->view->viewport()->height() / h : 0;
}

Rect ListControl::GetSubItemRect(int item, int subItem) const {
  ListState* st = StateOf(this);
  if (!st || item < 0 || item >= st->Count()) return {};
  QRect r = st->view->visualRect(IndexOf(st, item, subItem));
  QPoint o = st->view->viewport()->mapTo(st->view, QPoint(0, 0));
  // The right and bottom of a QRect lie on the last pixel, while Rect ends one past it: a cell
  // from 10 with a width of 50 has a QRect right of 59 and gives 60 here.
  return {r.left() + o.x(), r.top() + o.y(), r.right() + 1 + o.x(), r.bottom() + 1 + o.y()};
}

Rect ListControl::GetItemRect(int item, int code) const {
  ListState* st = StateOf(this);
  if (!st || item < 0 || item >= st->Count()) return {};
  Rect first = GetSubItemRect(item, 0);
  if (code == LVIR_BOUNDS) {
    Rect r = first;
    for (int c = 1; c < GetColumnCount(); ++c) r = r.Union(GetSubItemRect(item, c));
    return r;
  }
  // The icon part is the small image's width plus 2 pixels. For a cell from 0 to 100 with images
  // 16 wide, the icon takes 0 to 18 and the label 18 to 100. Without small images the icon part is
  // empty.
  int icon = st->small.IsEmpty() ? 0 : st->small.ImageSize().cx + 2;
  if (code == LVIR_ICON) return {first.left, first.top, first.left + icon, first.bottom};
  return {first.left + icon, first.top, first.right, first.bottom};
}

int ListControl::SubItemHitTest(LVHITTESTINFO& info) const {
  ListState* st = StateOf(this);
  info.iItem = -1;
  info.iSubItem = 0;
  info.flags = LVHT_NOWHERE;
  if (!st) return -1;
  // The caller's point counts from the control's corner, with header and frame, but indexAt wants
  // viewport coordinates.
  QPoint vp = st->view->viewport()->mapFrom(st->view, QPoint(info.pt.x, info.pt.y));
  QModelIndex idx = st->view->indexAt(vp);
  if (!idx.isValid()) return -1;
  info.iItem = idx.row();
  info.iSubItem = idx.column();
  Rect iconRect = GetItemRect(idx.row(), LVIR_ICON);
  int stateWidth = st->state.IsEmpty() || (st->exStyle & LVS_EX_CHECKBOXES) ? 0 : st->state.ImageSize().cx;
  // The state image is tested first because its area begins at the same left edge as the icon's
  // and would otherwise be reported as the icon. With check boxes no state image is drawn, so its
  // width counts as 0.
  if (idx.column() == 0 && stateWidth > 0 && info.pt.x < iconRect.left + stateWidth) info.flags = LVHT_ONITEMSTATEICON;
  else if (idx.column() == 0 && iconRect.Contains(info.pt)) info.flags = LVHT_ONITEMICON;
  else info.flags = LVHT_ONITEMLABEL;
  return info.iItem;
}

int ListControl::HitTest(Point point, uint32_t* flags) const {
  LVHITTESTINFO info;
  info.pt = point;
  int row = SubItemHitTest(info);
  if (flags) *flags = info.flags;
  return row;
}

int ListControl::GetStringWidth(platform::WStringView text) const {
  gdi::DC dc;
  dc.SelectFont(GetFont());
  return dc.GetTextExtent(text).cx;
}

namespace {

// Rows put in order (order[i]: the old index of row i), with their
// selection, focus and selection mark, without notifications.
void ApplyOrder(ListState* st, const std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  // Read before the reset, which clears the selection. For rows A, B, C and the order 2, 0, 1 the
  // result is C, A, B, and a mark on A goes from 0 to 1.
  std::vector<uint8_t> states = AllStatesNow(st);
  std::vector<uint8_t> newStates;
  newStates.reserve(static_cast<size_t>(n));
  int mark = -1;
  if (!st->ownerData) {
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(n));
    // Each old row is moved out, so order must name each index exactly once; a repeated one would
    // bring back an emptied row. In a virtual list the owner reorders its own data.
    for (int i = 0; i < n; ++i) rows.push_back(std::move(st->rows[order[i]]));
    st->rows = std::move(rows);
  }
  for (int i = 0; i < n; ++i) {
    newStates.push_back(states[order[i]]);
    if (order[i] == st->selectionMark) mark = i;
  }
  // The reset and the selections below would otherwise reach the owner as changes, although the
  // same rows are still selected, only in other places.
  st->quiet = true;
  st->model->Reset();
  QItemSelectionModel* sel = st->view->selectionModel();
  for (int i = 0; i < n; ++i) {
    if (newStates[i] & LVIS_SELECTED) sel->select(IndexOf(st, i), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (newStates[i] & LVIS_FOCUSED) sel->setCurrentIndex(IndexOf(st, i), QItemSelectionModel::NoUpdate);
  }
  st->lastStates = std::move(newStates);
  st->selectionMark = mark;
  st->quiet = false;
}

}  // namespace

bool ListControl::SortItems(const std::function<int(uintptr_t, uintptr_t)>& compare) {
  ListState* st = StateOf(this);
  if (!st || st->ownerData) return false;
  std::vector<int> order(static_cast<size_t>(st->Count()));
  std::iota(order.begin(), order.end(), 0);
  // Compares the rows' data values, not their texts. Indexes are sorted while the rows stay put,
  // so each index still leads to its row. Rows that compare equal keep their order, which lets a
  // second sort refine a first one.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(st->rows[a].data, st->rows[b].data) < 0; });
  ApplyOrder(st, order);
  return true;
}

bool ListControl::ReorderItems(const std::vector<int>& order) {
  ListState* st = StateOf(this);
  if (!st || !st->ownerData || static_cast<int>(order.size()) != st->Count()) return false;
  std::vector<bool> seen(order.size());
  for (int from : order) {
    // With the length checked above, refusing indexes out of range or repeated leaves only orders
    // that name each row once. For 3 rows, 0, 0, 2 is refused before anything has changed.
    if (from < 0 || from >= st->Count() || seen[static_cast<size_t>(from)]) return false;
    seen[static_cast<size_t>(from)] = true;
  }
  ApplyOrder(st, order);
  return true;
}

bool ListControl::RedrawItems(int first, int last) {
  ListState* st = StateOf(this);
  if (!st) return false;
  // A range that is empty after clamping does nothing in Changed; the viewport is repainted in
  // either case.
  st->model->Changed(std::max(0, first), std::min(last, st->Count() - 1));
  st->view->viewport()->update();
  return true;
}

bool ListControl::EditLabel(int item) {
  ListState* st = StateOf(this);
  if (!st || !st->editLabels || item < 0 || item >= st->Count()) return false;
  NMLVDISPINFO info;
  info.hdr.code = LVN_BEGINLABELEDIT;
  info.item.iItem = item;
  // An answer other than 0 from the owner forbids the edit.
  if (detail::NotifyParent(Impl(), info.hdr)) return false;
  st = StateOf(this);
  if (!st) return false;
  // Set before the editor opens, so that the handlers for its end know which row it belongs to.
  st->editingRow = item;
  st->view->setCurrentIndex(IndexOf(st, item));
  st->view->edit(IndexOf(st, item));
  return true;
}

void ListControl::EndLabelEdit(bool cancel) {
  ListState* st = StateOf(this);
  if (!st || st->editingRow < 0) return;
  QWidget* editor = st->view->indexWidget(IndexOf(st, st->editingRow));
  if (!editor) editor = st->view->focusWidget();
  if (!editor || editor == st->view) return;
  auto* delegate = st->view->itemDelegate();
  // Does what the editor itself would do at its end. The commit goes through setData, which asks
  // the owner about the text, and the closing hint then keeps closeEditor from reporting again. A
  // cancel skips the commit, and closeEditor tells the owner with a null text.
  if (!cancel) emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, cancel ? QAbstractItemDelegate::RevertModelCache
                                            : QAbstractItemDelegate::SubmitModelCache);
}

void ListControl::OnTapAndHold(Point point) {
  NMRGINFO info;
  info.hdr.code = GN_CONTEXTMENU;
  // In screen coordinates, unlike the click notifications, which pass the point as it came. The
  // item below is -1 when the point is on no row.
  info.ptAction = ClientToScreen(point);
  info.dwItemSpec = HitTest(point);
  detail::NotifyParent(Impl(), info.hdr);
}

LRESULT ListControl::DefWindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  ListState* st = StateOf(this);
  detail::WindowImpl* im = Impl();
  // Without its state or window the list has nothing of its own to do, and the base class takes
  // the message.
  if (!st || !im) return Window::DefWindowProc(msg, w, l);
  Point pt{XOf(l), YOf(l)};
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
      // A tap or drag can change focus and selection in separate steps; the owner hears of each
      // row once, after the base class is done.
      Batch batch(st);
      return Window::DefWindowProc(msg, w, l);
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
      {
        // This batch ends before the click is sent, so the owner gets the item changes first and
        // finds the new selection when it handles the click.
        Batch batch(st);
        Window::DefWindowProc(msg, w, l);
      }
      if (!IsAlive() || (msg == WM_LBUTTONUP && im->suppressClick)) return 0;
      LVHITTESTINFO hit;
      hit.pt = pt;
      SubItemHitTest(hit);
      NMITEMACTIVATE nm;
      nm.hdr.code = msg == WM_LBUTTONUP ? NM_CLICK : NM_DBLCLK;
      // Is -1 for a click beside the rows. The owner hears of that too, but only a double tap on a
      // row goes on to activate it.
      nm.iItem = hit.iItem;
      nm.iSubItem = hit.iSubItem;
      nm.ptAction = pt;
      detail::NotifyParent(im, nm.hdr);
      // A double tap on a row activates it.
      if (msg == WM_LBUTTONDBLCLK && IsAlive() && hit.iItem >= 0) {
        nm.hdr.code = LVN_ITEMACTIVATE;
        detail::NotifyParent(im, nm.hdr);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      NMLVKEYDOWN key;
      key.hdr.code = LVN_KEYDOWN;
      key.wVKey = static_cast<uint32_t>(w);
      // The owner hears of the key before the list acts on it, and may close the control in its
      // handler.
      detail::NotifyParent(im, key.hdr);
      if (!IsAlive()) return 0;
      detail::DispatchFrame* f = detail::Core::Get().FrameFor(this);
      // True while the toolkit's own handling of this key is still to come; the base class then
      // lets the view move. Otherwise the keys up, down, home and end are carried out here by
      // hand. Return goes to neither, as it activates a row further down.
      bool toolkit = f && f->toolkitDefault && !f->defaultRan;
      if (toolkit && w != VK_RETURN) {
        Batch batch(st);
        Window::DefWindowProc(msg, w, l);
      } else if (!toolkit && st->Count() > 0 && (w == VK_UP || w == VK_DOWN || w == VK_HOME || w == VK_END)) {
        int cur = st->view->currentIndex().isValid() ? st->view->currentIndex().row() : -1;
        // Without a current row cur is -1, so down gives 0 and up is clamped from -2 to 0. On the
        // last of 5 rows, down stays at 4.
        int next = w == VK_HOME ? 0 : w == VK_END ? st->Count() - 1 : std::clamp(cur + (w == VK_UP ? -1 : 1), 0, st->Count() - 1);
        Batch batch(st);
        st->view->selectionModel()->setCurrentIndex(IndexOf(st, next),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      }
      if (w == VK_RETURN && IsAlive()) {
        // Chosen before NM_RETURN goes out: the focused row, or else the first selected one. With
        // neither, the owner gets NM_RETURN but no activation.
        int row = st->view->currentIndex().isValid() ? st->view->currentIndex().row() : GetNextItem(-1, LVNI_SELECTED);
        NMITEMACTIVATE nm;
        nm.hdr.code = NM_RETURN;
        detail::NotifyParent(im, nm.hdr);
        if (IsAlive() && row >= 0) {
          nm.hdr.code = LVN_ITEMACTIVATE;
          nm.iItem = row;
          detail::NotifyParent(im, nm.hdr);
        }
      }
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The base class goes first, so the owner is told when the focus change has been handled,
      // and its result is what the sender gets.
      LRESULT r = Window::DefWindowProc(msg, w, l);
      if (IsAlive()) {
        NMHDR h;
        h.code = msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS;
        detail::NotifyParent(im, h);
      }
      return r;
    }
    case WM_SETFONT:
      Window::DefWindowProc(msg, w, l);
      detail::ApplyFont(st->view, im->font);
      return 0;
    case WM_DRAWITEM:
      // Arrives from drawRow for each row of an owner-drawn list.
      if (auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l)) DrawItem(*dis);
      return 1;
    case detail::kStyleChangedMessage: {
      // The message carries the new style in l. Header, selection mode, sorting clicks and label
      // editing follow it at once; whether the list is virtual or owner-drawn is read in
      // BuildWidget alone and stays as it was created.
      uint32_t style = static_cast<uint32_t>(l);
      st->view->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
      st->view->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                         : QAbstractItemView::ExtendedSelection);
      st->view->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
      st->editLabels = style & LVS_EDITLABELS;
      return 0;
    }
    default:
      return Window::DefWindowProc(msg, w, l);
  }
}

}  // namespace ui
