/*
 * Drives the edit, combo box, button, list, tree, status bar and progress bar controls on top of
 * Qt, and checks what their owner window is told and what appears on screen. Tests create their
 * windows as children of the fixture's shown parent, a probe that records commands and notices and
 * hands notices to a replaceable onNotify lambda. The driver plays the user, while direct calls
 * play the program, and several tests turn on the difference between the two. Painting is checked
 * either by reading pixels from a picture or by counting Qt paint events with a filter on the
 * application object.
 */
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QTreeView>
#include <set>

#include "platform/ui/Button.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TreeControl.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace ui;
using uitest::Probe;

namespace {

class ControlsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    ASSERT_TRUE(parent.Create(u"controls", 0, Rect{}, nullptr, 0));
    parent.ShowWindow(SW_SHOW);
  }
  // Adds one for each recorded command that matches both id and code. The record is not cleared
  // here, so the expected numbers in a test are running totals since its start.
  int Count(uint32_t id, int code) const {
    int n = 0;
    for (auto& c : parent.commands) n += c.id == id && c.code == code;
    return n;
  }
  // Outlives the controls, which are locals of the test bodies and go before the fixture does.
  Probe parent;
};

}  // namespace

TEST_F(ControlsTest, MultiLineEditCountsLineBreaksAsTwoCharacters) {
  Edit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL, Rect{0, 0, 200, 100}, &parent, 1011));
  edit.SetWindowText(u"ab\r\ncd");
  EXPECT_EQ(Count(1011, EN_CHANGE), 0);  // setting a multi-line text tells nobody
  EXPECT_EQ(edit.GetWindowText(), u"ab\r\ncd");
  EXPECT_EQ(edit.GetWindowTextLength(), 6);
  EXPECT_EQ(edit.GetLineCount(), 2);
  EXPECT_EQ(edit.LineIndex(1), 4);
  EXPECT_EQ(edit.LineFromChar(5), 1);
  EXPECT_EQ(edit.LineLength(4), 2);
  edit.SetSel(4, 5);
  EXPECT_EQ(edit.GetSel(), (std::pair<int, int>{4, 5}));
  // Replaces the c at 4 with four characters, the line break counting as two. The caret ends
  // behind them at 4 + 4 = 8, just before the d, and this edit is reported once, unlike the text
  // set above.
  edit.ReplaceSel(u"X\r\nY");
  EXPECT_EQ(edit.GetWindowText(), u"ab\r\nX\r\nYd");
  EXPECT_EQ(Count(1011, EN_CHANGE), 1);
  EXPECT_EQ(edit.GetSel(), (std::pair<int, int>{8, 8}));
  // Character positions lie where the lines are drawn.
  Point first = edit.PosFromChar(0), third = edit.PosFromChar(edit.LineIndex(2));
  EXPECT_EQ(first.x, third.x);
  EXPECT_GT(third.y, first.y);
  // One undo takes back the whole replacement, including its line break, and stops at the text
  // that was set before it.
  EXPECT_TRUE(edit.Undo());
  EXPECT_EQ(edit.GetWindowText(), u"ab\r\ncd");
}

TEST_F(ControlsTest, SingleLineEditNoticesAndClipboard) {
  Edit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, Rect{0, 0, 200, 20}, &parent, 1020));
  edit.SetWindowText(u"Anna");
  // Setting the text it already has is no change, so the two calls give one notice in a
  // single-line edit.
  edit.SetWindowText(u"Anna");
  EXPECT_EQ(Count(1020, EN_CHANGE), 1);
  edit.SetFocus();
  // Each typed character is a change of its own, which brings the total from 1 to 3. The cut and
  // the paste below add one each and make it 5.
  driver.Type(edit, u"Bo");
  EXPECT_EQ(edit.GetWindowText(), u"AnnaBo");
  EXPECT_EQ(Count(1020, EN_CHANGE), 3);
  edit.SetSel(0, 4);
  edit.SendMessage(WM_CUT);
  EXPECT_EQ(edit.GetWindowText(), u"Bo");
  EXPECT_TRUE(Clipboard::HasText());
  // An empty selection at 2 puts the caret behind "Bo", so the paste inserts there and replaces
  // nothing.
  edit.SetSel(2, 2);
  edit.SendMessage(WM_PASTE);
  EXPECT_EQ(edit.GetWindowText(), u"BoAnna");
  EXPECT_EQ(Count(1020, EN_CHANGE), 5);
  ASSERT_TRUE(Clipboard::Open(&parent));
  EXPECT_FALSE(Clipboard::Open(&parent));  // one opener at a time
  EXPECT_EQ(Clipboard::GetText(), platform::WString(u"Anna"));
  Clipboard::Close();
  edit.SetReadOnly(true);
  edit.SendMessage(WM_CLEAR);
  EXPECT_EQ(edit.GetWindowText(), u"BoAnna");
}

TEST_F(ControlsTest, ComboBoxSortsAndTellsOnlyUserChoices) {
  ComboBox combo;
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, Rect{0, 0, 150, 100}, &parent, 1003));
  // Sorting ignores case: all, Contacts, Phone, SIM Card. By character code the lower-case "all"
  // would come last instead of at index 0.
  for (const char16_t* t : {u"Phone", u"all", u"SIM Card", u"Contacts"}) combo.AddString(t);
  EXPECT_EQ(combo.GetLBText(0), u"all");
  EXPECT_EQ(combo.GetLBText(3), u"SIM Card");
  // The height given included the dropped list; the control is one line.
  EXPECT_LT(combo.GetWindowRect().Height(), 40);
  // The exact search ignores case too and finds "SIM Card" at index 3. Its data is read back after
  // the user's choice below, which ties the selected index to the right item.
  combo.SetItemData(combo.FindStringExact(-1, u"sim card"), 200);
  EXPECT_EQ(combo.SetCurSel(2), 2);
  // Four items make 3 the last valid index, so 9 is refused with CB_ERR. Neither this call nor the
  // valid one before it may send the parent a command.
  EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
  EXPECT_TRUE(parent.commands.empty());
  // The same kind of selection made by the user is told twice, and the order matters: first the
  // change, then the confirmed choice.
  driver.SelectComboItem(combo, 3);
  ASSERT_EQ(parent.commands.size(), 2u);
  EXPECT_EQ(parent.commands[0].code, static_cast<int>(CBN_SELCHANGE));
  EXPECT_EQ(parent.commands[1].code, static_cast<int>(CBN_SELENDOK));
  EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 200u);
  EXPECT_EQ(combo.GetWindowText(), u"SIM Card");

  ComboBox editable;
  ASSERT_TRUE(editable.Create(WS_VISIBLE | CBS_DROPDOWN, Rect{0, 40, 150, 140}, &parent, 1207));
  ASSERT_NE(editable.GetEditControl(), nullptr);
  // The inner edit has a fixed id of its own, not the combo box's 1207, so code that looks the
  // edit up by id must use 1001.
  EXPECT_EQ(editable.GetEditControl()->GetDlgCtrlID(), 1001u);
  editable.AddString(u"Anna (0171)");
  driver.SetText(editable, u"0172; 0173");
  EXPECT_EQ(editable.GetWindowText(), u"0172; 0173");
  EXPECT_GE(Count(1207, CBN_EDITCHANGE), 1);
  // Typed text that was not picked from the list leaves no selected item, although the control has
  // a text.
  EXPECT_EQ(editable.GetCurSel(), -1);
  // A chosen item is the selection until the user types over it.
  for (bool byUser : {false, true}) {
    if (byUser) driver.SelectComboItem(editable, 0);
    else editable.SetCurSel(0);
    // Both ways of choosing must end in the same state. The second pass starts from "0174" with
    // nothing selected, so it does not profit from the first pass's selection.
    EXPECT_EQ(editable.GetCurSel(), 0);
    EXPECT_EQ(editable.GetWindowText(), u"Anna (0171)");
    driver.SetText(editable, u"0174");
    EXPECT_EQ(editable.GetCurSel(), -1);
    EXPECT_EQ(editable.GetWindowText(), u"0174");
  }
}

TEST_F(ControlsTest, RadioGroupsEndAtTheNextGroupAndOnlyAutomaticButtonsToggle) {
  Button r1, r2, r3, check, manual;
  r1.Create(u"A", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, Rect::FromSize(0, 0, 80, 16), &parent, 1);
  r2.Create(u"B", WS_VISIBLE | BS_AUTORADIOBUTTON, Rect::FromSize(0, 20, 80, 16), &parent, 2);
  r3.Create(u"C", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, Rect::FromSize(0, 40, 80, 16), &parent, 3);
  check.Create(u"D", WS_VISIBLE | BS_AUTOCHECKBOX, Rect::FromSize(0, 60, 80, 16), &parent, 4);
  manual.Create(u"E", WS_VISIBLE | BS_CHECKBOX, Rect::FromSize(0, 80, 80, 16), &parent, 5);
  // Checked before the other group is clicked: if the group did not end at this button's WS_GROUP,
  // the clicks on the first two would clear it.
  r3.SetCheck(BST_CHECKED);
  driver.Click(r1);
  driver.Click(r2);
  // A second click on a checked radio button does not clear it but is still reported, hence two
  // BN_CLICKED for id 2 at the end.
  driver.Click(r2);
  EXPECT_EQ(r1.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(r2.GetCheck(), BST_CHECKED);
  EXPECT_EQ(r3.GetCheck(), BST_CHECKED);  // another group
  check.Click();
  // A plain BS_CHECKBOX reports the click and leaves its mark alone; the program has to call
  // SetCheck itself. The automatic one above changes by itself.
  manual.Click();
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  EXPECT_EQ(manual.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(Count(5, BN_CLICKED), 1);
  EXPECT_EQ(Count(2, BN_CLICKED), 2);
}

TEST_F(ControlsTest, GroupBoxCaptionSitsOnTheFramesTopEdge) {
  Button group;
  ASSERT_TRUE(group.Create(u"Connection", WS_VISIBLE | BS_GROUPBOX, Rect::FromSize(0, 0, 160, 60), &parent, 7));
  gdi::Bitmap picture = uitest::PictureOf(driver, group, "group_box");
  ASSERT_EQ(picture.Width(), 160);
  const gdi::Color white = gdi::Rgb(255, 255, 255);
  // The frame's top line, right of the caption.
  int edge = -1;
  // Column 150 lies between the caption and the right side of the 160 wide box. The scan runs
  // downwards and stops at the first marked row, so it finds the top line and not the bottom one.
  for (int y = 0; y < picture.Height() && edge < 0; ++y)
    if (uitest::PixelsUnlike(picture, {150, y, 151, y + 1}, white, 24) > 0) edge = y;
  // The caption's rows, left of the frame's right side.
  int top = -1, bottom = -1;
  // The row of the top line is left out, since its pixels would otherwise count as caption. The
  // first marked row is kept in top, while bottom moves on with each later one.
  for (int y = 0; y < picture.Height(); ++y)
    if (y != edge && uitest::PixelsUnlike(picture, {10, y, 100, y + 1}, white) > 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  ASSERT_GE(edge, 0);
  ASSERT_GE(top, 0);
  EXPECT_LT(top, edge);  // the line runs through the caption, not under it
  EXPECT_GT(bottom, edge);
  // The caption interrupts the line.
  EXPECT_EQ(uitest::PixelsUnlike(picture, {6, edge, 8, edge + 1}, white, 24), 0);
  EXPECT_GT(uitest::PixelsUnlike(picture, {0, edge, 5, edge + 1}, white, 24), 0);
}

TEST_F(ControlsTest, ListNotifiesSelectionClicksActivationAndHold) {
  ListControl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, Rect{0, 0, 230, 200}, &parent, 200));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 110);
  list.InsertColumn(1, u"Number", LVCFMT_LEFT, 115);
  for (int i = 0; i < 5; ++i) {
    int row = list.InsertItem(i, platform::FormatText(u"Name %d", i));
    list.SetItemText(row, 1, platform::FormatText(u"017%d", i));
    // The data is the row number plus 100, so the notice for row 3 can be recognised by 103.
    list.SetItemData(row, 100 + i);
  }
  // The second argument gives the new bits and the third says which bits to touch. Selection and
  // focus change in one call and are told in one notice.
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(NoticesOf(parent, LVN_ITEMCHANGED).size(), 1u);
  parent.notices.clear();
  std::vector<NMLISTVIEW> items;
  std::vector<NMITEMACTIVATE> clicks;
  // The code tells which larger structure starts with this header, so it is tested before the
  // cast. Copies are stored, so the checks after the tap do not depend on the sender's structure.
  parent.onNotify = [&](NMHDR* h) {
    if (h->code == LVN_ITEMCHANGED) items.push_back(*reinterpret_cast<NMLISTVIEW*>(h));
    if (h->code == NM_CLICK || h->code == LVN_ITEMACTIVATE) clicks.push_back(*reinterpret_cast<NMITEMACTIVATE*>(h));
  };
  driver.TapListItem(list, 3, 1);
  // Row 1 loses its selection and focus first, then row 3 gains both.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].iItem, 1);
  EXPECT_EQ(items[0].uOldState, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(items[0].uNewState, 0u);
  EXPECT_EQ(items[1].iItem, 3);
  EXPECT_EQ(items[1].uNewState, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(items[1].lParam, 103u);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].hdr.code, NM_CLICK);
  EXPECT_EQ(clicks[0].iItem, 3);
  EXPECT_EQ(clicks[0].iSubItem, 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 3);
  EXPECT_EQ(list.GetSelectedCount(), 1);
  // The program's Enter key activates the focused row.
  list.SendMessage(WM_KEYDOWN, VK_RETURN);
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1].hdr.code, LVN_ITEMACTIVATE);
  EXPECT_EQ(clicks[1].iItem, 3);
  // Tap and hold reports the row and no click.
  std::vector<NMRGINFO> holds;
  // Replaces the earlier lambda but goes on adding to the same clicks, so a count that stays at 2
  // proves that the hold made no click.
  parent.onNotify = [&](NMHDR* h) {
    if (h->code == GN_CONTEXTMENU) holds.push_back(*reinterpret_cast<NMRGINFO*>(h));
    if (h->code == NM_CLICK) clicks.push_back(*reinterpret_cast<NMITEMACTIVATE*>(h));
  };
  Rect r = list.GetItemRect(2, LVIR_LABEL);
  driver.LongPress(list, r.Center());
  ASSERT_EQ(holds.size(), 1u);
  EXPECT_EQ(holds[0].dwItemSpec, 2);
  EXPECT_EQ(holds[0].ptAction, list.ClientToScreen(r.Center()));
  EXPECT_EQ(clicks.size(), 2u);
  // A right click takes the same way as tap and hold: a second GN_CONTEXTMENU, this time for row
  // 4.
  driver.RightClick(list, list.GetItemRect(4, LVIR_LABEL).Center());
  EXPECT_EQ(holds.size(), 2u);
  EXPECT_EQ(holds[1].dwItemSpec, 4);
  uint32_t flags = 0;
  EXPECT_EQ(list.HitTest(list.GetItemRect(0, LVIR_LABEL).Center(), &flags), 0);
  EXPECT_EQ(flags, LVHT_ONITEMLABEL);
  // Five rows do not reach down to 195 in this list, so the point hits none and the answer is -1.
  EXPECT_EQ(list.HitTest({5, 195}, &flags), -1);
}

TEST_F(ControlsTest, ListSortsKeepingSelectionAndReportsHeaderTaps) {
  ListControl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, Rect{0, 0, 230, 200}, &parent, 201));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
  // An index past the end appends, so the rows stand as 30, 10, 20. The number is also stored as
  // item data, because that is what the sort callback receives, not the text.
  for (int v : {30, 10, 20}) list.SetItemData(list.InsertItem(99, platform::FormatText(u"%d", v)), v);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetSelectionMark(0);
  // A negative result puts the first value ahead: 10 - 30 = -20 moves 10 before 30. The selected
  // row 30 goes from index 0 to 2, and both the selection and the mark must go with it.
  list.SortItems([](uintptr_t a, uintptr_t b) { return static_cast<int>(a) - static_cast<int>(b); });
  EXPECT_EQ(list.GetItemText(0, 0), u"10");
  EXPECT_EQ(list.GetItemText(2, 0), u"30");
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(list.GetSelectionMark(), 2);
  int column = -1;
  parent.onNotify = [&](NMHDR* h) {
    if (h->code == LVN_COLUMNCLICK) column = reinterpret_cast<NMLISTVIEW*>(h)->iSubItem;
  };
  driver.TapHeader(list, 0);
  EXPECT_EQ(column, 0);
  // Removes the 20 in the middle; the parent hears of one deleted row.
  EXPECT_TRUE(list.DeleteItem(1));
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(NoticesOf(parent, LVN_DELETEITEM).size(), 1u);
}

TEST_F(ControlsTest, VirtualListAsksItsOwnerForTexts) {
  ListControl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, Rect{0, 0, 230, 200}, &parent, 202));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 110);
  list.InsertColumn(1, u"Number", LVCFMT_LEFT, 110);
  int asked = 0;
  parent.onNotify = [&](NMHDR* h) {
    if (h->code != LVN_GETDISPINFO) return;
    ++asked;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
    if (info->item.mask & LVIF_TEXT) {
      platform::WString t = platform::FormatText(u"row %d col %d", info->item.iItem, info->item.iSubItem);
      // The buffer belongs to the asking list, so the owner copies into it and keeps to the size
      // the request gives.
      platform::CopyText(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), t);
    }
  };
  list.SetItemCount(1000);
  EXPECT_EQ(list.GetItemCount(), 1000);
  // An owner-data list holds a count and states but no rows of its own, so there is nothing to
  // insert into and the call is refused.
  EXPECT_EQ(list.InsertItem(0, u"no"), -1);
  EXPECT_EQ(list.GetItemText(999, 1), u"row 999 col 1");
  list.SetItemState(500, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.EnsureVisible(500);
  driver.Pump();
  // Reading the text of row 999 already asks the owner, so more than one request is needed to show
  // that painting asks as well.
  EXPECT_GT(asked, 1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 500);
  // Row 500 may end up anywhere on the page. With ten rows to a page, the top row would have to be
  // 490 or later.
  EXPECT_GE(list.GetTopIndex(), 500 - list.GetCountPerPage());
  list.SetItemCount(0);
  EXPECT_EQ(list.GetSelectedCount(), 0);
}

// A refill that keeps the number of rows leaves the list as a refill that
// changes it does: no selection, no focus, nothing told, the owner's new
// texts painted, the same scroll position.
TEST_F(ControlsTest, VirtualListGivenTheSameCountIsRefilled) {
  // What a refill leaves behind, taken the same way for both kinds of refill so that the two can
  // be compared field by field.
  struct After {
    int selected, focused, top;
    size_t notices;
    platform::WString text;
    bool askedNew;
  };
  auto refill = [&](bool throughEmpty) {
    ListControl list;
    EXPECT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, Rect{0, 0, 230, 200}, &parent, 204));
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 110);
    // Stands for the state of the owner's data. Its number is part of the text, so a text kept
    // from before the refill shows as "g1".
    int generation = 1;
    std::set<int> askedNew;
    parent.onNotify = [&](NMHDR* h) {
      if (h->code != LVN_GETDISPINFO) return;
      auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
      if (!(info->item.mask & LVIF_TEXT)) return;
      if (generation == 2) askedNew.insert(info->item.iItem);
      platform::WString t = platform::FormatText(u"g%d row %d", generation, info->item.iItem);
      platform::CopyText(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), t);
    };
    list.SetItemCount(100);
    list.SetItemState(40, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.EnsureVisible(40);
    driver.Pump();
    EXPECT_GT(list.GetTopIndex(), 0);
    // Creating the selection above was told to the parent; clearing the record leaves the notices
    // of the refill alone to be counted.
    parent.notices.clear();
    generation = 2;
    if (throughEmpty) list.SetItemCount(0);
    list.SetItemCount(100);
    // Drops the rows asked for while the count was being set, so that what is in the set after the
    // pump comes from the paint.
    askedNew.clear();
    driver.Pump();
    // The paint asked for the new texts of every row shown, not only of the
    // rows whose states went (before the text read below asks).
    const bool painted = askedNew.count(list.GetTopIndex()) > 0;
    After a{list.GetSelectedCount(), list.GetNextItem(-1, LVNI_FOCUSED), list.GetTopIndex(),
            NoticesOf(parent, LVN_ITEMCHANGED).size(), list.GetItemText(40, 0), painted};
    // The lambda refers to this call's locals, so it is taken off the longer-lived parent before
    // they go.
    parent.onNotify = nullptr;
    return a;
  };
  // The refill through an empty list is the yardstick for the one that sets the same count again.
  // The fixed values below make sure the two do not agree on a wrong result.
  After changed = refill(true), same = refill(false);
  EXPECT_EQ(same.selected, 0);
  EXPECT_EQ(same.focused, -1);
  EXPECT_EQ(same.notices, 0u);
  EXPECT_EQ(same.text, u"g2 row 40");
  EXPECT_TRUE(same.askedNew);
  EXPECT_EQ(same.top, changed.top);
  EXPECT_EQ(same.selected, changed.selected);
  EXPECT_EQ(same.focused, changed.focused);
  EXPECT_EQ(same.notices, changed.notices);
}

namespace {

// Counts the paints of list rows (a tree view's viewport) in the process.
class RowPaintCounter : public QObject {
 public:
  // A filter on the application object sees events before their receivers do, so paints are
  // counted without touching the list. It stays installed as long as the counter lives.
  RowPaintCounter() { qApp->installEventFilter(this); }
  ~RowPaintCounter() override { qApp->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* view = qobject_cast<QTreeView*>(o->parent());
    // Rows are painted on the viewport, a child of the tree view. Comparing it with the receiver
    // leaves out the view's other children, such as header and scroll bars.
    if (e->type() == QEvent::Paint && view && view->viewport() == o) ++paints;
    // False lets the event go on to its widget; true would swallow the paint being counted.
    return false;
  }
};

}  // namespace

// A refill that changes a column's width too (a scroll bar came or went)
// is one repaint of the rows, not the refill's and then the column's.
TEST_F(ControlsTest, VirtualListRefilledWithANewColumnWidthPaintsItsRowsOnce) {
  ListControl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, Rect{0, 0, 230, 200}, &parent, 203));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 110);
  list.InsertColumn(1, u"Number", LVCFMT_LEFT, 100);
  parent.onNotify = [&](NMHDR* h) {
    if (h->code != LVN_GETDISPINFO) return;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
    if (info->item.mask & LVIF_TEXT) platform::CopyText(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), u"x");
  };
  list.SetItemCount(100);
  // The first paint and whatever is still queued behind it must be over before the counter exists,
  // or they would count as paints of the refill.
  ASSERT_TRUE(driver.RunUntil([&] { return driver.Paint(list); }, 10000));
  driver.Pump();
  RowPaintCounter counter;
  // The first pass goes from 100 rows to 3 and widens the column, the second goes back. So the
  // scroll bar's going and its coming are both covered.
  for (int widthNow : {120, 100}) {
    counter.paints = 0;
    list.SetItemCount(0);
    list.SetItemCount(widthNow == 120 ? 3 : 100);
    list.SetColumnWidth(1, widthNow);
    // The fourth call in a row that affects the rows. The repaints they ask for must merge into
    // one when the queue runs.
    list.Invalidate();
    // The framework's own pump: posted events (the repaint) before timers.
    for (int i = 0; i < 5; ++i) driver.Pump();
    // Read after several pumps, so that a second repaint arriving late is counted too.
    EXPECT_EQ(counter.paints, 1) << "width " << widthNow;
    EXPECT_EQ(list.GetColumnWidth(1), widthNow);
  }
}

namespace {

// Every paint in the process: the widget and the area it painted.
class PaintRecorder : public QObject {
 public:
  PaintRecorder() { qApp->installEventFilter(this); }
  ~PaintRecorder() override { qApp->removeEventFilter(this); }
  std::vector<std::pair<QObject*, QRect>> paints;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The type is tested first, since the cast to QPaintEvent holds for paint events alone. The
    // area is in the receiving widget's own coordinates.
    if (e->type() == QEvent::Paint) paints.emplace_back(o, static_cast<QPaintEvent*>(e)->rect());
    return false;
  }
};

}  // namespace

// Invalidating a scrolled control repaints its content alone: neither its
// frame, header and scroll bar nor the parent's picture under the frame,
// which a typed key's refill of a long list would otherwise paint again.
TEST_F(ControlsTest, InvalidatingAScrolledControlRepaintsOnlyItsContent) {
  ListControl list;
  TreeControl tree;
  Edit edit;
  ASSERT_TRUE(list.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDATA, Rect{0, 0, 200, 100}, &parent, 203));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
  // Fifty rows, twenty tree items and eight lines of text are more than the small heights given
  // here can show, so the three controls have something to scroll.
  list.SetItemCount(50);
  ASSERT_TRUE(tree.Create(WS_VISIBLE | WS_BORDER, Rect{0, 105, 200, 165}, &parent, 204));
  for (int i = 0; i < 20; ++i) tree.InsertItem(platform::FormatText(u"item %d", i));
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER | ES_MULTILINE | WS_VSCROLL, Rect{0, 170, 200, 230}, &parent, 1011));
  edit.SetWindowText(u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
  struct Case {
    const char* name;
    ui::Window* control;
  } cases[] = {{"list", &list}, {"tree", &tree}, {"multi-line edit", &edit}};
  for (const Case& c : cases) {
    ASSERT_TRUE(driver.RunUntil([&] { return driver.Paint(*c.control); }, 10000)) << c.name;
    driver.Pump();
    // The toolkit's scroll area that stands where the control does.
    QAbstractScrollArea* area = nullptr;
    const ui::Point at = c.control->ClientToScreen(ui::Point{0, 0});
    for (QWidget* w : QApplication::allWidgets())
      if (auto* a = qobject_cast<QAbstractScrollArea*>(w);
          a && a->isVisible() && a->mapTo(a->window(), QPoint(0, 0)) == QPoint(at.x, at.y))
        area = a;
    // The widget was looked up by its place: a visible scroll area whose corner in its window
    // equals the control's client origin. If none stands there, the case ends here before the
    // pointer is used.
    ASSERT_NE(area, nullptr) << c.name;
    QWidget* view = area->viewport();
    // A whole invalidation, then a part in client coordinates (the list's
    // rows start under its header).
    const ui::Rect part{20, 30, 60, 40};
    for (const ui::Rect* rect : {static_cast<const ui::Rect*>(nullptr), &part}) {
      // A new recorder for each invalidation starts with an empty list, and its filter is gone
      // before the next one begins.
      PaintRecorder recorder;
      c.control->InvalidateRect(rect);
      driver.Pump();
      const QRect asked(part.left, part.top, part.Width(), part.Height());
      // The part is given from the control's corner, but Qt reports the area from the viewport's
      // corner. With a viewport at (1, 20), the part at (20, 30) would become (19, 10), still 40
      // by 10; whatever falls outside the viewport is cut off.
      const QRect expected = rect ? asked.translated(-view->pos()) & view->rect() : view->rect();
      ASSERT_EQ(recorder.paints.size(), 1u) << c.name << (rect ? " part" : " whole");
      EXPECT_EQ(recorder.paints[0].first, view) << c.name;
      // The painted area may be somewhat larger than asked, so it has to contain the part, not
      // equal it. The height check after it rules out a full repaint passing as a partial one.
      EXPECT_TRUE(recorder.paints[0].second.contains(expected)) << c.name;
      if (rect) EXPECT_LT(recorder.paints[0].second.height(), view->height()) << c.name;
    }
  }
}

TEST_F(ControlsTest, VirtualListRowsReorderedByTheirOwnerKeepTheirStates) {
  ListControl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, Rect{0, 0, 230, 200}, &parent, 203));
  list.InsertColumn(0, u"Name", LVCFMT_LEFT, 110);
  list.InsertColumn(1, u"Number", LVCFMT_LEFT, 110);
  std::vector<int> owned = {10, 11, 12, 13, 14};
  parent.onNotify = [&](NMHDR* h) {
    if (h->code != LVN_GETDISPINFO) return;
    // A reference into the list's own structure, so the image number written here reaches the
    // list. The mask says which fields are wanted.
    LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(h)->item;
    if (item.mask & LVIF_IMAGE) item.iImage = owned[item.iItem] % 2;
    if (item.mask & LVIF_TEXT)
      platform::CopyText(item.pszText, static_cast<size_t>(item.cchTextMax),
                         platform::FormatText(u"%d/%d", owned[item.iItem], item.iSubItem));
  };
  list.SetItemCount(5);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.SetSelectionMark(3);
  parent.notices.clear();

  // The owner turns its data round first and then tells the list, which moves its states to match.
  // Row 3 goes to 4 - 3 = 1 and takes focus and selection mark along; the selected rows 1 and 3
  // change places.
  owned = {14, 13, 12, 11, 10};
  ASSERT_TRUE(list.ReorderItems({4, 3, 2, 1, 0}));
  EXPECT_TRUE(NoticesOf(parent, LVN_ITEMCHANGED).empty());
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // The search starts behind the given row, so the walk from -1 to 1, to 3 and back to -1 proves
  // that exactly two rows are selected.
  EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), 3);
  EXPECT_EQ(list.GetNextItem(3, LVNI_SELECTED), -1);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 1);
  EXPECT_EQ(list.GetSelectionMark(), 1);
  // Later changes are told from the new places.
  list.SetItemState(3, 0, LVIS_SELECTED);
  auto changed = NoticesOf(parent, LVN_ITEMCHANGED);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(list.GetSelectedCount(), 1);

  // A valid order names each of the five rows once. These are too short, name 3 twice and leave
  // out 4, or name a row 5 that does not exist; a refused order leaves the states as they were.
  for (const std::vector<int>& wrong : std::vector<std::vector<int>>{{0, 1, 2, 3}, {0, 1, 2, 3, 3}, {0, 1, 2, 3, 5}})
    EXPECT_FALSE(list.ReorderItems(wrong));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);

  // Reading a row of a virtual list asks its owner.
  char16_t text[16] = {};
  LVITEM item;
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = 1;
  item.iSubItem = 1;
  item.pszText = text;
  item.cchTextMax = 16;
  // The caller supplies the buffer and its size. Row 1 now shows the owner's 13, so column 1 reads
  // "13/1" and the image is 13 % 2 = 1.
  ASSERT_TRUE(list.GetItem(item));
  EXPECT_EQ(platform::WString(text), u"13/1");
  EXPECT_EQ(item.iImage, 1);
}

TEST_F(ControlsTest, TreeSelectsAndWalksItems) {
  TreeControl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, Rect{0, 0, 200, 200}, &parent, 1008));
  TreeItem root = tree.InsertItem(u"My Documents");
  tree.SetItemData(root, 1);
  TreeItem b = tree.InsertItem(u"Pictures", -1, -1, root, TVI_SORT);
  // Inserted second but sorted first, because the order ignores case; by character code the
  // capital P would come before the l.
  TreeItem a = tree.InsertItem(u"logos", -1, -1, root, TVI_SORT);
  tree.SetItemData(a, 2);
  // The children must be showing before the driver can tap one and before their rectangles can be
  // hit-tested.
  tree.Expand(root, TVE_EXPAND);
  EXPECT_EQ(tree.GetChildItem(root), a);
  EXPECT_EQ(tree.GetNextSiblingItem(a), b);
  EXPECT_EQ(tree.GetParentItem(b), root);
  EXPECT_EQ(tree.GetCount(), 3);
  int changes = 0;
  parent.onNotify = [&](NMHDR* h) {
    if (h->code == TVN_SELCHANGED) {
      ++changes;
      // The notice carries the data of the newly selected item; 2 was given to "logos", while the
      // root has 1.
      EXPECT_EQ(reinterpret_cast<NMTREEVIEW*>(h)->lParamNew, 2u);
    }
  };
  driver.TapTreeItem(tree, a);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tree.GetSelectedItem(), a);
  EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), u"logos");
  uint32_t flags = 0;
  EXPECT_EQ(tree.HitTest(tree.GetItemRect(b).Center(), &flags), b);
  EXPECT_NE(flags & TVHT_ONITEM, 0u);
  EXPECT_FALSE(NoticesOf(parent, NM_CLICK).empty());
}

namespace {

// A program window that paints itself and follows the stylus with capture.
class Canvas : public Window {
 public:
  // Down, move and up messages in the order they came, with their positions in the canvas.
  std::vector<std::pair<uint32_t, Point>> moves;

 protected:
  void OnPaint() override {
    PaintDC dc(this);
    dc.FillSolidRect({10, 10, 30, 20}, gdi::Rgb(255, 0, 0));
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.TextOut(10, 30, u"Talking");
  }
  void OnLButtonDown(uint32_t, Point p) override {
    // With the capture held, moves and the release come here even when the stylus leaves the
    // window. The button-up handler has to give it back, which the test checks last.
    SetCapture();
    moves.emplace_back(WM_LBUTTONDOWN, p);
  }
  void OnMouseMove(uint32_t flags, Point p) override {
    // Moves without the button held are left out, so the record holds the drag alone.
    if (flags & MK_LBUTTON) moves.emplace_back(WM_MOUSEMOVE, p);
  }
  void OnLButtonUp(uint32_t, Point p) override {
    moves.emplace_back(WM_LBUTTONUP, p);
    ReleaseCapture();
  }
};

}  // namespace

TEST_F(ControlsTest, ProgramWindowsPaintThroughTheirDeviceContext) {
  Canvas canvas;
  ASSERT_TRUE(canvas.Create(u"", WS_CHILD | WS_VISIBLE, Rect{5, 5, 105, 65}, &parent, 1111));
  canvas.SetBackgroundColor(gdi::Rgb(0, 0, 255));
  canvas.Invalidate();
  // Paints the pending area at once instead of waiting for the queue.
  canvas.UpdateWindow();
  std::string png = TestDriver::ArtifactPath("canvas");
  ASSERT_TRUE(driver.SavePng(canvas, png));
  gdi::Bitmap picture = *gdi::Bitmap::FromImageData(testsupport::ReadFileBytes(png));
  EXPECT_EQ(picture.Width(), 100);
  // The first point lies inside the red rectangle from (10, 10) to (30, 20), the second to the
  // right of it, where the background colour must show.
  EXPECT_EQ(picture.GetPixel(15, 15), gdi::Rgb(255, 0, 0));
  EXPECT_EQ(picture.GetPixel(50, 15), gdi::Rgb(0, 0, 255));
  // Two steps give one down, two moves and one up, four entries in all. The last move, at index 2,
  // must be at the end point.
  driver.Drag(canvas, {20, 20}, {60, 40}, 2);
  ASSERT_EQ(canvas.moves.size(), 4u);
  EXPECT_EQ(canvas.moves[0], (std::pair<uint32_t, Point>{WM_LBUTTONDOWN, {20, 20}}));
  EXPECT_EQ(canvas.moves[2], (std::pair<uint32_t, Point>{WM_MOUSEMOVE, {60, 40}}));
  EXPECT_EQ(canvas.moves[3].first, WM_LBUTTONUP);
  EXPECT_EQ(Window::GetCapture(), nullptr);
}

TEST_F(ControlsTest, LabelEditingLetsTheOwnerDecide) {
  ListControl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS | LVS_SINGLESEL, Rect{0, 0, 230, 150}, &parent, 1230));
  list.InsertColumn(0, u"", LVCFMT_LEFT, 200);
  list.InsertItem(0, u"Pictures");
  // The cases run on the same row, one after the other: the third starts from the "Logos" accepted
  // in the second and must leave it there.
  struct Case {
    bool cancel;
    LRESULT accept;
    platform::WString seen, after;
  } cases[] = {
      {false, 0, u"Logos", u"Pictures"},  // the owner refuses: the row keeps its text
      {false, 1, u"Logos", u"Logos"},
      {true, 1, u"(cancelled)", u"Logos"},
  };
  for (auto& c : cases) {
    platform::WString seen;
    parent.onNotify = [&](NMHDR* h) {
      if (h->code != LVN_ENDLABELEDIT) return;
      auto* info = reinterpret_cast<NMLVDISPINFO*>(h);
      // A cancelled edit is told with a null text pointer, so the pointer is tested before a
      // string is made from it.
      seen = info->item.pszText ? platform::WString(info->item.pszText) : u"(cancelled)";
    };
    // Two hooks share the notice: onNotify looks at the offered text, and this one sets the
    // result. A result of 0 refuses the text and 1 accepts it.
    parent.MapNotify(LVN_ENDLABELEDIT, 1230, [&c](NMHDR*, LRESULT* r) { *r = c.accept; });
    ASSERT_TRUE(list.EditLabel(0));
    driver.Pump();
    // The editor starts with the row's text, all of it selected.
    driver.TypeToFocus(u"Logos");
    list.EndLabelEdit(c.cancel);
    driver.Pump();
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(list.GetItemText(0, 0), c.after);
  }
  // Counted over the three passes, so a cancelled or refused edit has announced its start as well.
  EXPECT_EQ(NoticesOf(parent, LVN_BEGINLABELEDIT).size(), 3u);
}

TEST_F(ControlsTest, StatusBarKeepsToTheBottomEdge) {
  StatusBar status;
  ASSERT_TRUE(status.Create(WS_VISIBLE, &parent, 1005));
  Rect client = parent.GetClientRect();
  Rect r = parent.ScreenToClient(status.GetWindowRect());
  EXPECT_EQ(r.bottom, client.bottom);
  EXPECT_EQ(r.Width(), client.Width());
  parent.MoveWindow(0, 26, 240, 150);
  // The parent has just been made 150 high. On WM_SIZE the bar places itself anew along the bottom
  // edge, without being given a position.
  status.SendMessage(WM_SIZE);
  EXPECT_EQ(parent.ScreenToClient(status.GetWindowRect()).bottom, 150);
  // The height measured before the parent was resized still holds; the resize moves the bar but
  // does not stretch it.
  EXPECT_EQ(status.CalcFixedLayout(false, true).cy, r.Height());
}

TEST_F(ControlsTest, ProgressBarKeepsItsPositionInTheRange) {
  ProgressBar bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE, Rect{0, 0, 200, 12}, &parent, 1047));
  bar.SetRange(4, 5);
  // SetPos returns the position before the call, here 4, the lower end of the new range. The 9 is
  // then cut down to the upper end, 5.
  EXPECT_EQ(bar.SetPos(9), 4);
  EXPECT_EQ(bar.GetPos(), 5);
  int lo = 0, hi = 0;
  bar.GetRange(lo, hi);
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 5);
}

TEST_F(ControlsTest, HoldingTheStylusOnAWindowIsATapAndHold) {
  Probe pane;
  ASSERT_TRUE(pane.Create(u"", WS_CHILD | WS_VISIBLE, Rect{0, 0, 100, 100}, &parent, 77));
  // The hold elapses in clock time (scaled here); the stylus stays down.
  driver.Press(pane, {30, 40});
  // The stylus is down and not yet released, so the notice has to come from the hold itself. The
  // count after the release shows that letting go adds no second one.
  EXPECT_TRUE(driver.RunUntil([&] { return !NoticesOf(parent, GN_CONTEXTMENU).empty(); }, 5000));
  driver.Release(pane, {30, 40});
  auto holds = NoticesOf(parent, GN_CONTEXTMENU);
  ASSERT_EQ(holds.size(), 1u);
  EXPECT_EQ(holds[0].idFrom, 77u);
  // A short tap is none.
  driver.Tap(pane, {30, 40});
  // The condition is never true, so this simply runs the queue for the given time and gives a
  // wrong late notice the chance to arrive.
  driver.RunUntil([] { return false; }, 50);
  EXPECT_EQ(NoticesOf(parent, GN_CONTEXTMENU).size(), 1u);
}

namespace {

// Thumbnail rows as the picture lists draw them.
class PictureList : public ListControl {
 public:
  std::vector<int> drawn;

 protected:
  void DrawItem(DRAWITEMSTRUCT& dis) override {
    drawn.push_back(dis.itemID);
    // The colour stands for the selection state handed in, so a picture shows whether the list
    // passed the right state for a row.
    gdi::Color c = (dis.itemState & ODS_SELECTED) ? gdi::Rgb(0, 0, 128) : gdi::Rgb(0, 200, 0);
    dis.dc->FillSolidRect(dis.rcItem, c);
    // The bottom edge is not part of the rectangle, so bottom - 1 is the row's last pixel line.
    // Finding it grey in the picture proves that the item's rectangle reaches the full row height.
    dis.dc->FillSolidRect({dis.rcItem.left, dis.rcItem.bottom - 1, dis.rcItem.right, dis.rcItem.bottom},
                          gdi::Rgb(127, 127, 127));
  }
};

}  // namespace

TEST_F(ControlsTest, OwnerDrawnRowsPaintThemselvesAtTheImageListsHeight) {
  PictureList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS,
                          Rect{0, 0, 230, 200}, &parent, 1009));
  gdi::ImageList rows;
  // No picture is added: the 32 of the image size alone sets the row height, which is how the
  // program gets tall rows for its own drawing.
  rows.Create(12, 32);
  list.SetImageList(rows, LVSIL_SMALL);
  list.InsertColumn(0, u"0", LVCFMT_LEFT, 225);
  for (int i = 0; i < 3; ++i) list.SetItemData(list.InsertItem(i, u"\\My Documents\\a.bmp"), 1000 + i);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list.GetRowHeight(), 32);
  std::string png = TestDriver::ArtifactPath("owner_drawn_list");
  ASSERT_TRUE(driver.SavePng(list, png));
  EXPECT_FALSE(list.drawn.empty());
  gdi::Bitmap picture = *gdi::Bitmap::FromImageData(testsupport::ReadFileBytes(png));
  Rect row0 = list.GetItemRect(0), row1 = list.GetItemRect(1);
  EXPECT_EQ(row1.top - row0.top, 32);
  EXPECT_EQ(picture.GetPixel(50, row0.top + 10), gdi::Rgb(0, 200, 0));
  EXPECT_EQ(picture.GetPixel(50, row1.top + 10), gdi::Rgb(0, 0, 128));
  EXPECT_EQ(picture.GetPixel(50, row0.bottom - 1), gdi::Rgb(127, 127, 127));
}

// The owner's drawing lies over the text where PosFromChar puts the
// characters, and leaves the rest of the edit as the edit drew it.
TEST_F(ControlsTest, OwnerDrawsOverTheEditsText) {
  struct Case {
    const char* name;
    uint32_t style;
    const char16_t* text;
    int line;  // the line the drawing covers
  };
  const Case cases[] = {
      {"edit_paint_over_single", WS_BORDER | ES_AUTOHSCROLL, u"abcdefgh", 0},
      {"edit_paint_over_multi", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL, u"abcdefgh\r\nijklmnop", 1},
  };
  const gdi::Color white = gdi::Rgb(255, 255, 255), mark = gdi::Rgb(255, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Edit edit;
    ASSERT_TRUE(edit.Create(WS_VISIBLE | c.style, Rect{0, 0, 200, c.style & ES_MULTILINE ? 80 : 24}, &parent, 1030));
    edit.SetWindowText(c.text);
    int first = edit.LineIndex(c.line);
    Point from = edit.PosFromChar(first + 2), to = edit.PosFromChar(first + 5), start = edit.PosFromChar(first);
    int height = edit.GetLineHeight();
    ASSERT_GT(height, 4);
    // An empty field would let the pixel checks below pass without looking at a single pixel, so
    // its size is checked first.
    ASSERT_GT(to.x, from.x + 4);
    Rect field{from.x, from.y, to.x, from.y + height};
    int painted = 0;
    // The function draws on the edit's own device context, in the same coordinates that
    // PosFromChar returns. It refers to locals of this pass and is taken off again before the pass
    // ends.
    edit.SetPaintOver([&](gdi::DC& dc) {
      ++painted;
      dc.FillSolidRect(field, mark);
    });
    gdi::Bitmap picture = uitest::PictureOf(driver, edit, c.name);
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_GT(painted, 0);
    EXPECT_EQ(uitest::PixelsUnlike(picture, field, mark), 0);
    // The first two characters are still the edit's text on white, and the
    // line beyond the text stays white: nothing undrawn covers the edit.
    Rect before{start.x, from.y, from.x, from.y + height};
    EXPECT_GT(uitest::PixelsUnlike(picture, before, white), 0);
    // The expected number is the area of the rectangle, so not one pixel left of the field may
    // have taken the mark's colour.
    EXPECT_EQ(uitest::PixelsUnlike(picture, before, mark, 100) , before.Width() * height);
    EXPECT_EQ(uitest::PixelsUnlike(picture, Rect{150, from.y, 180, from.y + height}, white), 0);

    // An empty function turns the drawing off. The field must then differ from the mark again,
    // which shows that nothing of it stays in the edit.
    edit.SetPaintOver({});
    picture = uitest::PictureOf(driver, edit, std::string(c.name) + "_off");
    EXPECT_GT(uitest::PixelsUnlike(picture, field, mark), 0);
  }
}
