/*
 * Gives the program's pages their shared behaviour: drawing and hit-testing the title area,
 * placing child panes, and copying, cutting, pasting and renaming the files of a list. Hooks that
 * a page does not override do nothing or give a neutral answer. Layout functions store the button
 * rectangles that drawing and taps read later, so a button can be hit only after its layout has
 * run. Copied paths wait in m_clipboard, and the pending flags decide how a paste into m_folder
 * treats them. The frame is reached through the attached services, which may be null.
 */
#include "app/shell/CPageView.h"

#include <algorithm>
#include <cstdlib>

#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/ShellPaths.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/DeviceFolder.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Resources.h"

using platform::WString;
using platform::WStringView;

namespace {

// Rows the free-name search tries before it gives up (the handheld's
// search never ended when copying kept failing).
constexpr int kMaxFreeNames = 999;

// The right and bottom edges lie outside, so touching buttons never both claim a point and an
// empty rectangle contains none.
bool Contains(const ui::Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Copies one cell of a horizontal strip, leaving out pixels of the key colour. With cellWidth 20,
// cell 3 starts at source column 60; a cellWidth of 0 takes the whole bitmap as one cell. A bitmap
// that does not load draws nothing.
void DrawBitmapKeyed(gdi::DC& dc, uint32_t id, int cell, int cellWidth, int x, int y) {
  auto bitmap = ui::Resources::LoadBitmap(id);
  if (!bitmap) return;
  int w = cellWidth > 0 ? cellWidth : bitmap->Width();
  dc.TransparentBlt(x, y, w, bitmap->Height(), *bitmap, cell * w, 0, w, bitmap->Height(), kIconKeyColor);
}

}  // namespace

CPageView::CPageView() { AddShellStrings(); }

CPageView::~CPageView() = default;

void CPageView::JumpToLetter(const char16_t*) {}
bool CPageView::HandleExternalRequest() { return false; }
bool CPageView::IsBusy() { return false; }
void CPageView::OnDataFileLoaded() {}
void CPageView::OnFrameActivated() {}
ui::Dialog* CPageView::CreateRecipientsDialog(CNameNumberArray*) { return nullptr; }
void CPageView::TakeQueryText() {}

// The phone link is cached from the services, so both change together; passing null clears both.
void CPageView::AttachFrameServices(IFrameServices* services) {
  m_pServices = services;
  m_pPhoneLink = services ? services->GetPhoneLink() : nullptr;
}

// A page that keeps nothing in the data file reports success, since it has nothing that could
// fail.
bool CPageView::OpenDataFile(WStringView) { return true; }
bool CPageView::SaveDataFile(WStringView) { return true; }
bool CPageView::NewDataFile(WStringView) { return true; }
bool CPageView::QuerySaveDataFile(WStringView) { return true; }
bool CPageView::HasUnsavedChanges() { return false; }
void CPageView::LoadViewSettings() {}
void CPageView::SaveViewSettings() {}
void CPageView::ShowQueryEdit(bool) {}
void CPageView::ClearList() {}
int CPageView::GetSelectedCount() { return 0; }
int CPageView::GetItemCount() { return 0; }
bool CPageView::GetReadingText(platform::WString&) { return false; }
void CPageView::ApplyFindMode() {}
// True lets OnSwitchFolders go on to refresh the view; an override returns false to stop it there.
bool CPageView::TakeFolderChange() { return true; }
void CPageView::ShowView(int, bool) {}
void CPageView::RefreshView() {}
void CPageView::GetTitleText(WString&) {}
void CPageView::DrawTitleBar(gdi::DC&, WString&, const gdi::Brush&) {}

bool CPageView::OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) {
  return ui::Window::OnNotify(wParam, lParam, result);
}

void CPageView::MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) {
  SetWindowPos(insertAfter, x, y, width, height, flags);
}

// Text can only be measured through a device context, so a one-pixel bitmap kept between calls
// backs a temporary one. Layout can therefore run without a drawing context from the caller.
int CPageView::TitleTextWidth(WStringView text) {
  static gdi::Bitmap scratch(1, 1, 24);
  gdi::DC dc(&scratch);
  return dc.GetTextExtent(text).cx;
}

// Sets the title button from the text width, and on page 0 the find button beside it. With a 50
// pixel title the button spans 4 to 106: DrawTitle puts the text at 32 to 82 and the arrow at 86.
// The find button then spans 110 to 130.
void CPageView::LayoutTitleBar(WStringView title) {
  int w = TitleTextWidth(title);
  m_titleButton = {4, 0, 0, kTitleBarHeight};
  if (m_nPageIndex == 0) {
    m_findButton.top = 0;
    m_findButton.bottom = kTitleBarHeight;
    if (m_bFindMode) {
      // In find mode the title button shrinks to its icon and the find button has a fixed place,
      // so neither depends on the title's width.
      m_titleButton.right = 28;
      m_findButton.left = 137;
      m_findButton.right = 157;
    } else {
      m_titleButton.right = w + 56;
      m_findButton.left = w + 60;
      m_findButton.right = w + 80;
    }
  } else {
    // An empty rectangle keeps a find button position from being left behind on the other pages.
    m_findButton = {};
    m_titleButton.right = w + 56;
  }
}

// Builds the button leftwards from rightEdge. For an edge of 240 and a 60 pixel text it spans 148
// to 236, with the text from 152 and the arrow at 216. ShowPanes also uses this rectangle to place
// drop-down panes.
void CPageView::LayoutListTitle(WStringView text, int rightEdge) {
  int w = TitleTextWidth(text);
  m_listTitleButton = {rightEdge - 4 - w - 28, 0, rightEdge - 4, kTitleBarHeight};
}

void CPageView::HighlightRect(const ui::Rect& rect, gdi::DC& dc) {
  ui::Rect inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  dc.FrameRect(inner, gdi::Brush::Solid(gdi::Rgb(0, 0, 0)));
}

void CPageView::DrawTitle(gdi::DC& dc) {
  gdi::Color background = gdi::GetSysColor(0);
  // The old rectangle is cleared before the layout replaces it; otherwise a shorter new title
  // would leave the end of the longer one on screen.
  dc.FillSolidRect(m_titleButton, background);
  LayoutTitleBar(m_title);
  dc.FillSolidRect(m_titleButton, background);
  DrawBitmapKeyed(dc, kPageIconsBitmap, m_nPageIndex, 20, m_titleButton.left + 4, 2);
  DrawTitleIcon(dc);
  // The find-mode button is only 24 pixels wide, which leaves room for the icon but not for text
  // or arrow.
  if (m_nPageIndex == 0 && m_bFindMode) return;
  dc.SetBkMode(gdi::OPAQUE);
  dc.SetBkColor(background);
  dc.TextOut(m_titleButton.left + 28, 4, m_title);
  // 5 is the value the frame starts with; once it holds another page number, the title is drawn
  // without its arrow.
  if (m_pServices && m_pServices->GetCommandLinePage() == 5) {
    if (auto arrow = ui::Resources::LoadBitmap(kDropArrowBitmap))
      dc.BitBlt(m_titleButton.right - 20, 7, arrow->Width(), arrow->Height(), *arrow, 0, 0, gdi::SRCAND);
  }
}

void CPageView::DrawTitleIcon(gdi::DC& dc) {
  if (m_nPageIndex != 0) return;
  DrawBitmapKeyed(dc, m_bFindMode ? kFindButtonActiveBitmap : kFindButtonBitmap, 0, 0, m_findButton.left, 2);
}

// The passed title is not used: the text comes from GetTitleText, so a page changes it by
// overriding that. The layout is redone at each drawing because text and frame width may have
// changed.
void CPageView::DrawListTitle(gdi::DC& dc, WStringView, const gdi::Brush& background) {
  ui::Rect client;
  if (m_pServices) m_pServices->GetFrameClientRect(&client);
  WString text;
  GetTitleText(text);
  LayoutListTitle(text, client.right);
  dc.FillRect(m_listTitleButton, background);
  dc.SetBkMode(gdi::OPAQUE);
  dc.SetBkColor(background.color);
  dc.TextOut(m_listTitleButton.left + 4, 4, text);
  if (auto arrow = ui::Resources::LoadBitmap(kDropArrowBitmap))
    dc.BitBlt(m_listTitleButton.right - 20, 7, arrow->Width(), arrow->Height(), *arrow, 0, 0, gdi::SRCAND);
}

// Only gives visible feedback on the press; a release draws nothing. The find button is repainted
// in its current state, and the find mode itself is not changed here.
void CPageView::HitTestTitle(int x, int y, gdi::DC& dc, bool released) {
  if (Contains(m_titleButton, x, y) && !released) {
    HighlightRect(m_titleButton, dc);
  } else if (m_nPageIndex == 0 && !released && Contains(m_findButton, x, y)) {
    DrawTitle(dc);
  }
}

// Highlights the button of a drop-down pane only while that pane is hidden; opening it is not done
// here.
void CPageView::HitTestPanes(int x, int y, gdi::DC& dc, bool released) {
  for (int i = 0; i < m_nPaneCount && i < kMaxPanes; ++i) {
    PaneSlot& pane = m_panes[static_cast<size_t>(i)];
    if (!pane.window) continue;
    if (pane.dropDown && !pane.shown && Contains(pane.button, x, y) && !released) HighlightRect(pane.button, dc);
  }
}

int CPageView::OnTitleBarTap(int x, int y, gdi::DC& dc, bool released) {
  HitTestTitle(x, y, dc, released);
  HitTestPanes(x, y, dc, released);
  return 0;
}

// The slot is copied, so later changes to the caller's slot have no effect. The order of adding
// matters, because LayoutPanes hands out space in that order.
bool CPageView::AddPane(const PaneSlot& pane) {
  if (m_nPaneCount >= kMaxPanes) return false;
  m_panes[static_cast<size_t>(m_nPaneCount++)] = pane;
  return true;
}

// Answers for the first drop-down pane that has a window, whatever its shown flag says. Without
// such a pane, or when its handle finds no window, out keeps the caller's value.
void CPageView::GetVisiblePaneRect(ui::Rect* out) {
  if (!out) return;
  for (int i = 0; i < m_nPaneCount && i < kMaxPanes; ++i) {
    const PaneSlot& pane = m_panes[static_cast<size_t>(i)];
    if (pane.dropDown && pane.window) {
      if (ui::Window* w = ui::Window::FromHandle(pane.window)) *out = w->GetWindowRect();
      return;
    }
  }
}

// Only the first drop-down pane with a window decides; later ones are not looked at.
bool CPageView::GetVisiblePane() {
  for (int i = 0; i < m_nPaneCount && i < kMaxPanes; ++i) {
    const PaneSlot& pane = m_panes[static_cast<size_t>(i)];
    if (pane.dropDown && pane.window) return pane.shown != 0;
  }
  return false;
}

// Shows or hides all drop-down panes and leaves the docked ones to LayoutPanes. Any value but
// SW_SHOW hides. When several are shown, the last one ends up asked to take the focus.
void CPageView::ShowPanes(int show) {
  for (int i = 0; i < m_nPaneCount && i < kMaxPanes; ++i) {
    PaneSlot& pane = m_panes[static_cast<size_t>(i)];
    if (!pane.dropDown || !pane.window) continue;
    ui::Window* w = ui::Window::FromHandle(pane.window);
    if (!w) continue;
    ui::Rect at = pane.place;
    // A pane narrower than the page drops down under the list title that
    // opens it (the title bar and the page share their left edge), inside
    // the page.
    if (!m_listTitleButton.IsEmpty()) {
      int width = at.Width();
      // With a page 240 wide, a pane of 100 and a list title at 148, the pane starts at 140 so
      // that it ends at the page's edge. The inner max keeps the upper bound from falling below 0
      // for a pane wider than the page, which std::clamp does not allow.
      int left = std::clamp(m_listTitleButton.left, 0, std::max(0, GetClientRect().right - width));
      at = ui::Rect::FromSize(left, at.top, width, at.Height());
    }
    w->MoveWindow(at);
    w->ShowWindow(show == ui::SW_SHOW ? ui::SW_SHOW : ui::SW_HIDE);
    if (show == ui::SW_SHOW) {
      pane.shown = 1;
      w->SetFocus();
    } else {
      pane.shown = 0;
    }
  }
}

// Docks the shown panes one after another: a pane takes its strip from the free rectangle and the
// next one gets what is left. A full-width pane 24 high at the top, followed by a full-height one,
// makes the second start at 24. Adding them the other way round would give the second pane the
// whole height.
void CPageView::LayoutPanes() {
  ui::Rect free = GetClientRect();
  // The free area reaches one pixel past the page on both sides, so a full-width pane on a page
  // 240 wide runs from -1 to 241.
  free.left -= 1;
  free.right += 1;
  for (int i = 0; i < m_nPaneCount && i < kMaxPanes; ++i) {
    PaneSlot& pane = m_panes[static_cast<size_t>(i)];
    ui::Window* w = ui::Window::FromHandle(pane.window);
    if (!w) continue;
    // A hidden pane goes back to its stored place and uses up no free space, so its neighbours
    // grow into it.
    if (!pane.shown) {
      w->MoveWindow(pane.place);
      w->ShowWindow(ui::SW_HIDE);
      continue;
    }
    // An open drop-down floats over the others: it stays where ShowPanes put it and takes no space
    // from them.
    if (pane.dropDown) continue;
    ui::Rect at;
    int width = pane.place.Width(), height = pane.place.Height();
    if (pane.fullWidth) {
      at.left = free.left;
      at.right = free.right;
    } else if (pane.atLeft) {
      at.left = free.left;
      at.right = free.left + width;
      free.left += width;
    } else {
      at.right = free.right;
      at.left = free.right - width;
      free.right -= width;
    }
    if (pane.fullHeight) {
      at.top = free.top;
      at.bottom = free.bottom;
    } else if (pane.atTop) {
      at.top = free.top;
      at.bottom = free.top + height;
      free.top += height;
    } else {
      at.bottom = free.bottom;
      at.top = free.bottom - height;
      free.bottom -= height;
    }
    w->MoveWindow(at);
    w->ShowWindow(ui::SW_SHOW);
  }
}

bool CPageView::UpdateCommandBar() {
  return m_pServices && m_pServices->SetPageCommandBar(&m_barSpec, m_tips);
}

// Asks only when the link reports capability 1, and then returns true for OK alone. Without a link
// or that capability the answer is true with no question.
bool CPageView::PromptPhoneReady(int textId) {
  if (m_pPhoneLink && m_pPhoneLink->HasCapability(1))
    return theTextStore.MessageBox(textId, CTextStore::kMbOkCancel) == ui::IDOK;
  return true;
}

// The drop-down panes close even when the folder stays the same. The count comes last because
// GetItemCount has to see the refreshed list.
void CPageView::OnSwitchFolders() {
  ShowPanes(0);
  if (!TakeFolderChange()) return;
  if (m_pServices) m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kRedrawBar, 0);
  RefreshView();
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

// Row data on page 3 points to a WString, on the other pages to plain characters. A page that
// stores the other kind would have its memory misread here. A null pointer gives an empty path.
WString CPageView::RowPath(ui::ListControl& list, int row) {
  uintptr_t data = list.GetItemData(row);
  if (m_nPageIndex == 3) {
    auto* text = reinterpret_cast<const WString*>(data);
    return text ? *text : WString();
  }
  auto* text = reinterpret_cast<const char16_t*>(data);
  return text ? WString(text) : WString();
}

// Replaces the clipboard with the selected paths. The cut flag must be set before the call, since
// it decides whether the rows also leave the list. lastRow is left alone when nothing is selected.
void CPageView::CopySelectedFiles(ui::ListControl& list, int* lastRow) {
  m_clipboard.clear();
  int row = -1;
  while ((row = list.GetNextItem(row, ui::LVNI_SELECTED)) >= 0) {
    WString path = RowPath(list, row);
    if (!path.empty()) m_clipboard.push_back(path);
    if (lastRow) *lastRow = row;
    if (m_bCutPending) {
      list.DeleteItem(row);
      // Deleting moves the following rows up by one. With rows 2 and 3 selected, row 2 goes and
      // the search resumes after 1, finding the former row 3 at position 2; without the step back
      // it would be missed.
      --row;
    }
  }
}

bool CPageView::IsCurrentFolder(WStringView path, WStringView fileName) const {
  // Room for the name and one backslash is needed, or the unsigned subtraction below would wrap
  // around.
  if (path.size() < fileName.size() + 1) return false;
  WStringView folder = path.substr(0, path.size() - fileName.size() - 1);
  return platform::EqualsNoCase(folder, m_folder);
}

// Tries the tag alone first, then numbers from 1: "[tag]a.txt", "[tag1]a.txt", "[tag2]a.txt". Only
// a name already taken leads to the next try. An empty result means that no copy was made.
WString CPageView::CopyToFreeName(WStringView path) {
  WString tag = LoadText(65180);
  WString name = FileNameOf(path);
  for (int n = 0; n <= kMaxFreeNames; ++n) {
    WString candidate = m_folder + u"\\[" + tag + (n ? platform::Utf8ToUtf16(std::to_string(n)) : WString()) +
                        u"]" + name;
    if (platform::DeviceFileExists(candidate)) continue;
    // Any other failure (an unreadable source, a full card) ends the search.
    if (platform::CopyDeviceFile(path, candidate, false)) return candidate;
    return {};
  }
  return {};
}

// Copies the clipboard's files into m_folder and, for a cut, deletes each source after its copy.
// The first failure or refusal ends the whole paste, and files already handled stay as they are.
// Both out parameters may be null; changed is written on every way out.
void CPageView::PasteFiles(bool* changed, std::vector<WString>* added) {
  bool changedLocal = false;
  if (added) added->clear();
  for (const WString& path : m_clipboard) {
    WString name = FileNameOf(path);
    WString target = m_folder + u"\\" + name;
    WString sourceFolder = FolderOf(path);
    bool copied = platform::CopyDeviceFile(path, target, false);
    if (copied) changedLocal = true;
    if (!copied) {
      if (m_bCopyPending && IsCurrentFolder(path, name)) {
        WString freeName = CopyToFreeName(path);
        if (freeName.empty()) {
          TellFileFailure(65172, path);
          if (changed) *changed = changedLocal;
          return;
        }
        if (added) added->push_back(freeName);
        copied = true;
      } else if (platform::EqualsNoCase(sourceFolder, m_folder)) {
        // A file cut and pasted back into its own folder is its own target. It is only reported as
        // added, since its row was removed by the cut; going on to the delete below would destroy
        // the file.
        if (added) added->push_back(target);
        continue;
      } else {
        // Any answer but Yes stops the remaining files too, not just this one.
        if (theTextStore.MessageBox(65171, CTextStore::kMbYesNo) != ui::IDYES) {
          if (changed) *changed = changedLocal;
          return;
        }
        copied = platform::CopyDeviceFile(path, target, true);
        if (copied) changedLocal = true;
      }
    }
    if (m_bCutPending) {
      changedLocal = true;
      // The source goes only once its copy is in place.
      if (!copied || !platform::DeleteDeviceFile(path)) {
        TellFileFailure(65172, path);
        if (changed) *changed = changedLocal;
        return;
      }
    }
  }
  // Only a paste that got through the whole list ends the pending copy or cut; the early returns
  // above leave both flags set.
  m_bCopyPending = 0;
  m_bCutPending = 0;
  if (changed) *changed = changedLocal;
}

// Works on the first selected row only. On success the row is removed, not relabelled, and done
// tells the caller so. oldPath is filled even when the user then cancels.
void CPageView::RenameFile(ui::ListControl& list, WString* oldPath, bool* done) {
  if (done) *done = false;
  int row = list.GetNextItem(-1, ui::LVNI_SELECTED);
  if (row < 0) return;
  WString old = RowPath(list, row);
  if (oldPath) *oldPath = old;
  // A save dialog serves as the rename prompt. It asks before an existing name is accepted, which
  // is why the target can be deleted below without another question.
  ui::FileDialog dialog(false, u"", old, ui::OFN_OVERWRITEPROMPT, u"*.*|*.*||", this);
  dialog.SetTitle(LoadText(65173));
  if (dialog.DoModal() != ui::IDOK) return;
  WString target = dialog.GetPathName();
  // This comparison is exact, so changing "a.txt" to "A.txt" still goes on to the rename.
  if (target.empty() || target == old) return;
  bool sameFile = platform::EqualsNoCase(target, old);
  // A name that differs only in case names this very file: never delete it.
  // One that stays makes the rename below fail, which is told.
  if (!sameFile && platform::DeviceFileExists(target)) (void)platform::DeleteDeviceFile(target);
  if (platform::MoveDeviceFile(old, target)) {
    list.DeleteItem(row);
    if (done) *done = true;
  } else {
    TellFileFailure(65174, old);
  }
}

// Ignores case, as the other path comparisons here do. ListedFiles uses it to keep files waiting
// to be moved out of a freshly built list.
bool CPageView::IsCutPending(WStringView path) const {
  if (!m_bCutPending) return false;
  for (const WString& entry : m_clipboard)
    if (platform::EqualsNoCase(entry, path)) return true;
  return false;
}

// Returns full paths of the files, without subfolders; a null page filters nothing out. A folder
// that cannot be listed gives an empty result, just as an empty one does.
std::vector<WString> CPageView::ListedFiles(WStringView folder, const CPageView* page) {
  std::vector<WString> out;
  WString base(folder);
  // Dropping the final backslash avoids a double one in the paths. The root "\" becomes empty, is
  // listed as "\" again, and yields paths such as "\a.txt".
  if (!base.empty() && base.back() == u'\\') base.pop_back();
  auto entries = platform::ListDeviceFolder(base.empty() ? WString(u"\\") : base);
  if (!entries) return out;
  for (const auto& entry : *entries) {
    if (entry.folder) continue;
    WString path = base + u"\\" + entry.name;
    if (!page || !page->IsCutPending(path)) out.push_back(std::move(path));
  }
  return out;
}

namespace cmd {
// Builds a new vector at each call, so a caller can add to or change its items without affecting
// other menus.
std::vector<ui::MenuItemTemplate> DataFileMenuItems() {
  return {ui::MenuItem(kNewDataFile, u"&New Data File...\tCtrl+N"),
          ui::MenuItem(kOpenDataFile, u"&Open Data File...\tCtrl+O"),
          ui::MenuItem(kSaveDataFile, u"&Save Data File\tCtrl+S"),
          ui::MenuItem(kSaveAs, u"Save As..."),
          ui::MenuSeparator(),
          ui::MenuItem(kSettings, u"Settings..."),
          ui::MenuItem(kConnect, u"Connect"),
          ui::MenuItem(kDisconnect, u"Disconnect"),
          ui::MenuSeparator(),
          ui::MenuItem(kExit, u"E&xit\tCtrl+Q")};
}
}  // namespace cmd
