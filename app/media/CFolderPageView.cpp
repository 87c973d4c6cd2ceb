/*
 * Common part of the pages that list the files of one folder, with a drop-down folder tree beside
 * the list. m_folder is the shown folder, kept without its closing backslash; it is read from the
 * registry or taken from the tree, and the title and the saved setting come from it. Commands are
 * mapped once in the constructor and serve the context menu by the same ids. Copying, pasting and
 * renaming act on the list that FileList() gives, then bring its rows or the shown count up to
 * date.
 */
#include "app/media/CFolderPageView.h"

#include "app/shell/CPhoneLink.h"
#include "app/shell/CStylusListCtrl.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/Registry.h"
#include "platform/ui/Menu.h"

using platform::WString;

namespace {

constexpr const char16_t* kMainKey = u"SOFTWARE\\Kelto\\Kalumo";

// Texts of the list's context menu; both pages' string tables hold them.
constexpr int kTextCopy = 65054;
constexpr int kTextEdit = 65130;
constexpr int kTextSend = 65131;
constexpr int kTextUpload = 65132;
constexpr int kTextNew = 65150;
constexpr int kTextDelete = 65151;
constexpr int kTextPaste = 65175;
constexpr int kTextCut = 65176;
constexpr int kTextRename = 65177;

WString WithoutTrailingSlash(WString folder) {
  while (folder.size() > 1 && folder.back() == u'\\') folder.pop_back();
  return folder;
}

}  // namespace

CFolderPageView::CFolderPageView(uint32_t treeId, uint32_t listId) : m_treeId(treeId), m_listId(listId) {
  m_folder = WithoutTrailingSlash(kStartFolder);
  m_folderTree.SetOwner(this);
  MapCommand(kNew, [this] { OnNew(); });
  MapCommand(kEdit, [this] { OnEdit(); });
  MapCommand(kDelete, [this] { OnDelete(); });
  MapCommand(kSendTo, [this] { OnSendTo(); });
  MapCommand(kUpload, [this] { OnUpload(); });
  MapCommand(kDownload, [this] { OnDownload(); });
  MapCommand(kCopy, [this] { OnCopy(false); });
  MapCommand(kCut, [this] { OnCopy(true); });
  MapCommand(kPaste, [this] { OnPaste(); });
  MapCommand(kRename, [this] { OnRename(); });
  MapCommand(cmd::kSwitchFolders, [this] { OnSwitchFolders(); });
  MapUpdateUI(kNew, [this](ui::CmdUI& ui) { ui.Enable(DataFileOpen()); });
  // These four act on selected files, so they are enabled only while the list has a selected row.
  for (uint32_t id : {kDelete, kCopy, kCut, kRename}) MapUpdateUI(id, [this](ui::CmdUI& ui) { ui.Enable(HasRow()); });
  // OnCopy sets one of the two flags, and either one makes pasting possible.
  MapUpdateUI(kPaste, [this](ui::CmdUI& ui) { ui.Enable(m_bCopyPending || m_bCutPending); });
}

CFolderPageView::~CFolderPageView() = default;

void CFolderPageView::SetCommandBar(uint32_t menuId, uint32_t bitmapId, int firstTipText) {
  m_barSpec.firstTipSlot = 4;
  m_barSpec.menuId = static_cast<int32_t>(menuId);
  m_barSpec.bitmapId = static_cast<int32_t>(bitmapId);
  m_barSpec.tipTextIds[0] = firstTipText;
  m_barSpec.buttonCommands[0] = kSendTo;
  m_barSpec.buttonImages[0] = kSendImage;
}

void CFolderPageView::CreateFolderTree(const ui::Rect& client) {
  m_folderTree.Create(ui::WS_CHILD | ui::WS_BORDER | ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT |
                          ui::TVS_SHOWSELALWAYS,
                      {0, 0, client.right, client.bottom / 2}, this, m_treeId);
  PaneSlot tree;
  tree.window = m_folderTree.GetSafeHwnd();
  tree.dropDown = 1;
  // Multiplied before dividing, so that whole numbers lose little: a height of 200 gives 133.
  tree.place = {0, 0, client.right, client.bottom * 2 / 3};
  AddPane(tree);
}

void CFolderPageView::AddListPane(const ui::Rect& client) {
  PaneSlot list;
  list.window = FileList().GetSafeHwnd();
  // The list starts out shown and has the whole client area; the tree is marked as a drop-down
  // instead.
  list.shown = 1;
  list.place = client;
  AddPane(list);
}

void CFolderPageView::OnSize(uint32_t type, int cx, int cy) {
  CPageView::OnSize(type, cx, cy);
  LayoutPanes();
}

void CFolderPageView::MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) {
  CPageView::MoveView(insertAfter, x, y, width, height, flags);
  // The panes are placed from the view's size, so they are laid out after the base class has moved
  // it, as in OnSize.
  LayoutPanes();
}

void CFolderPageView::LoadViewSettings() {
  auto& registry = platform::Registry::Instance();
  WString folder;
  // Missing, the folder stays the default one.
  if (auto key = registry.OpenKey(kMainKey)) (void)registry.GetString(*key, kFolderValue, &folder);
  // An empty stored value counts as a missing one.
  if (!folder.empty()) m_folder = WithoutTrailingSlash(folder);
}

void CFolderPageView::SaveViewSettings() {
  auto& registry = platform::Registry::Instance();
  // A view choice: a start without it shows the default folder.
  if (auto key = registry.CreateKey(kMainKey)) (void)registry.SetString(*key, kFolderValue, m_folder);
}

// The list window may not exist yet or may be gone; the count is then 0.
int CFolderPageView::GetSelectedCount() { return FileList().IsAlive() ? FileList().GetSelectedCount() : 0; }
int CFolderPageView::GetItemCount() { return FileList().IsAlive() ? FileList().GetItemCount() : 0; }

bool CFolderPageView::TakeFolderChange() {
  m_chosenFolder = m_folderTree.SelectedPath();
  WString chosen = WithoutTrailingSlash(m_chosenFolder);
  if (chosen.empty() || platform::EqualsNoCase(chosen, m_folder)) return false;
  m_folder = chosen;
  return true;
}

void CFolderPageView::ShowPanes(int show) {
  // The tree is filled before the panes show, so it opens on the present folder.
  if (show == ui::SW_SHOW && m_folderTree.IsAlive()) m_folderTree.Fill(m_folder);
  CPageView::ShowPanes(show);
}

void CFolderPageView::ShowView(int show, bool refresh) {
  ShowWindow(show == ui::SW_SHOW ? ui::SW_SHOW : ui::SW_HIDE);
  // Hiding needs no more than this; the command bar, the layout and the refresh concern a view on
  // screen.
  if (show != ui::SW_SHOW) return;
  UpdateCommandBar();
  LayoutPanes();
  if (refresh) RefreshView();
}

void CFolderPageView::GetTitleText(WString& out) {
  out = m_folder;
  CUiHelper::StripFolder(out);
}

void CFolderPageView::DrawTitleBar(gdi::DC& dc, WString& text, const gdi::Brush& background) {
  DrawTitle(dc);
  DrawListTitle(dc, text, background);
}

bool CFolderPageView::HasRow() { return FileList().IsAlive() && FileList().GetSelectedCount() > 0; }

bool CFolderPageView::PhoneCan(int capability) const {
  // Without a phone link no capability is there.
  return m_pPhoneLink && m_pPhoneLink->HasCapability(capability);
}

void CFolderPageView::ShowCount() {
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

bool CFolderPageView::OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) {
  auto* hdr = reinterpret_cast<ui::NMHDR*>(lParam);
  // Only the gesture from this page's own list is taken; the result of 1 and the return of true
  // mark it as handled, and other notices go to the base class.
  if (hdr && hdr->code == ui::GN_CONTEXTMENU && hdr->idFrom == m_listId) {
    ShowContextMenu(reinterpret_cast<ui::NMRGINFO*>(hdr)->ptAction);
    if (result) *result = 1;
    return true;
  }
  return CPageView::OnNotify(wParam, lParam, result);
}

void CFolderPageView::ShowContextMenu(ui::Point screen) {
  // The entries carry the ids mapped in the constructor, so a choice here runs the same handlers.
  ui::Menu menu;
  menu.AppendMenu(ui::MF_STRING, kNew, LoadText(kTextNew));
  menu.AppendMenu(ui::MF_STRING, kDelete, LoadText(kTextDelete));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kCopy, LoadText(kTextCopy));
  menu.AppendMenu(ui::MF_STRING, kCut, LoadText(kTextCut));
  menu.AppendMenu(ui::MF_STRING, kPaste, LoadText(kTextPaste));
  menu.AppendMenu(ui::MF_STRING, kRename, LoadText(kTextRename));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kEdit, LoadText(kTextEdit));
  menu.AppendMenu(ui::MF_STRING, kSendTo, LoadText(kTextSend));
  menu.AppendMenu(ui::MF_STRING, kUpload, LoadText(kTextUpload));
  TrackContextMenu(menu, screen);
}

void CFolderPageView::OnCopy(bool cut) {
  // The flags exclude each other and are set before the call below, which gets no argument telling
  // a cut from a copy.
  m_bCutPending = cut ? 1 : 0;
  m_bCopyPending = cut ? 0 : 1;
  int last = -1;
  CopySelectedFiles(FileList(), &last);
  // A cut can take rows out of the list, so the count is shown again; a copy leaves it alone.
  if (cut) ShowCount();
}

void CFolderPageView::OnPaste() {
  bool changed = false;
  std::vector<WString> added;
  PasteFiles(&changed, &added);
  // Pasting reports either a change that needs the whole folder read again or just the files to
  // add as rows.
  if (changed) {
    RefreshView();
  } else {
    AddPastedFiles(added);
  }
  ShowCount();
}

void CFolderPageView::OnRename() {
  WString old;
  bool done = false;
  RenameFile(FileList(), &old, &done);
  // A rename that did not happen leaves done false, and the list keeps its rows and selection.
  if (done) RefreshView();
}
