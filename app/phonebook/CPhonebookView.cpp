/*
 * Runs the phonebook page: it owns the document, two lists over it, the letter bar, the query edit
 * and the drop-down pane of media. Commands reach handlers through the map built at construction;
 * a typical handler asks in a modal dialog, changes the document, raises the modified flag, then
 * refreshes the list and the record count. That flag is what the save methods look at, so a change
 * made without raising it would not be written by them. The chosen medium is held both here and in
 * the pane, and the list itself changes only when RefreshView passes the medium on. Phone ranges
 * are refreshed before a free location is looked up.
 */
#include "app/phonebook/CPhonebookView.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/common/CSmsMessage.h"
#include "app/phonebook/CCopyMoveDlg.h"
#include "app/phonebook/CEntryEditDlg.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/common/COutlookContact.h"
#include "app/phonebook/COutlookImportDlg.h"
#include "app/phonebook/COutlookSyncDlg.h"
#include "app/phonebook/CPasswordDlg.h"
#include "app/phonebook/CPhoneSyncDlg.h"
#include "app/phonebook/CPhonebookOptionsDlg.h"
#include "app/phonebook/CRecipientsDlg.h"
#include "app/phonebook/PhonebookPageBitmaps.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/DialerHandOver.h"
#include "app/shell/LinkFailure.h"
#include "app/shell/PhoneCapability.h"
#include "app/common/CNameNumberArray.h"
#include "platform/core/SecretText.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/core/Clock.h"
#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "app/phonebook/PhonebookPageWords.h"

using platform::WString;
using platform::WStringView;
using namespace phonebook_page;

// Both globals point into the current page's members: the constructor sets them and the destructor
// clears them. They are null while no page exists, so a user of them has to test first.
CPhonebookDoc* g_pPhonebookDoc = nullptr;
PhonebookModes* g_pPhonebookModes = nullptr;

namespace {

const ui::MenuTemplate& PageMenu() {
  using V = CPhonebookView;
  static const ui::MenuTemplate menu{
      V::kMenuId,
      {ui::MenuPopup(u"&File", cmd::DataFileMenuItems()),
       ui::MenuPopup(u"&Phonebook",
                     {ui::MenuItem(V::kWriteSms, u"Write SMS..."), ui::MenuItem(V::kDial, u"Dial"),
                      ui::MenuSeparator(), ui::MenuItem(V::kAdd, u"Add..."), ui::MenuItem(V::kEdit, u"Edit..."),
                      ui::MenuItem(V::kDelete, u"Delete"), ui::MenuItem(V::kCopyMove, u"Copy/Move..."),
                      ui::MenuItem(V::kSelectAll, u"Select All"), ui::MenuSeparator(),
                      ui::MenuItem(V::kImportOutlook, u"Import from Outlook..."),
                      ui::MenuItem(V::kExportOutlook, u"Export to Outlook..."),
                      ui::MenuItem(V::kImportData, u"Import Kalumo Data"), ui::MenuSeparator(),
                      ui::MenuItem(V::kSyncPhone, u"Sync. with Phone..."),
                      ui::MenuItem(V::kSyncOutlook, u"Sync. with Outlook..."), ui::MenuSeparator(),
                      ui::MenuItem(V::kOptions, u"Options...")}),
       ui::MenuPopup(u"&Help", {ui::MenuItem(cmd::kHelp, u"Help"), ui::MenuItem(cmd::kAbout, u"About...")})}};
  // Resources is given the template's address, which is why the template is a static. The once
  // flag keeps a second page from adding the same menu again.
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&menu); });
  return menu;
}

// LIST_ALL has no case of its own: it and unknown values get the title for the whole book, so a
// title is always found.
int TitleOfListType(int32_t listType) {
  switch (listType) {
    case LIST_PHONE: return kTextPhone;
    case LIST_SIM: return kTextSimCard;
    case LIST_CONTACTS: return kTextContacts;
    default: return kTextAll;
  }
}

// The length test has to come first: sizes are unsigned, so a text shorter than the tail would
// wrap the subtraction. For "BOOK.PBF" and "pbf" the last three characters are compared without
// regard to case, and the answer is true.
bool EndsWithNoCase(WStringView text, WStringView tail) {
  return text.size() >= tail.size() && platform::CompareNoCase(text.substr(text.size() - tail.size()), tail) == 0;
}

// The message page writes "LastSelectedListType" too: only a medium counts.
bool IsPhonebookMedia(uint32_t value) { return value == 50 || value == 100 || value == 200 || value == 250; }

// At most six names, one a line: the question keeps its buttons on screen
// with the input panel raised.
WString NameLines(const std::vector<WString>& names) {
  // With eight names the first six are listed and a line of dots follows; with exactly six there
  // are no dots. An empty name becomes "-", so its entry still takes a visible line.
  constexpr size_t kShown = 6;
  WString lines;
  for (size_t i = 0; i < names.size() && i < kShown; ++i) lines += (names[i].empty() ? WString(u"-") : names[i]) + u"\r\n";
  if (names.size() > kShown) lines += u"...\r\n";
  return lines;
}

}  // namespace

// The page strings are added before the title is loaded from them. Both lists are bound to the one
// document, so the recipients list and the page list work on the same entries.
CPhonebookView::CPhonebookView() : m_policy(IMPACT_ASK, this) {
  AddPhonebookPageStrings();
  PageMenu();
  m_barSpec.firstTipSlot = 4;
  m_barSpec.menuId = static_cast<int32_t>(kMenuId);
  m_barSpec.bitmapId = static_cast<int32_t>(kPhonebookToolBarBitmap);
  // Tips and commands pair up by index: slot 0 of both arrays is the phone sync, slot 1 the
  // Outlook sync, slot 2 the SMS. Reorder the two together.
  m_barSpec.tipTextIds[0] = kTextTipSyncPhone;
  m_barSpec.tipTextIds[1] = kTextTipSyncOutlook;
  m_barSpec.tipTextIds[2] = kTextTipWriteSms;
  m_barSpec.buttonCommands[0] = kSyncPhone;
  m_barSpec.buttonCommands[1] = kSyncOutlook;
  m_barSpec.buttonCommands[2] = kWriteSms;
  m_title = LoadText(kTextPhonebook);
  m_nListType = LIST_ALL;
  m_bFindMode = 0;
  for (CPhonebookListCtrl* list : {&m_list, &m_recipientsList}) {
    list->SetOwnerPage(this);
    list->SetDocument(&m_doc);
  }
  m_letterBar.SetOwner(this);
  m_letterBar.SetQueryEdit(&m_queryEdit);
  m_doc.SetConflictResolver(&m_policy);
  // The question is filled with the reason, the full count and the shortened name list, in that
  // order. For nine names it says 9 but lists six, so the count is the figure to go by.
  m_policy.SetDeletionQuestion(kTextDeleteLackingQuestion, [](int32_t why, const std::vector<WString>& names) {
    WString reason = WhyNotTheSame(why);
    return platform::FormatText(LoadText(kTextDeleteLackingQuestion).c_str(), reason.c_str(),
                                static_cast<int>(names.size()), NameLines(names).c_str());
  });
  // The contact list's commit put the anchor and the LUIDs into the
  // profile: the data file follows at once, so it never lags the phone.
  m_doc.SetCommittedHandler([this] {
    // This may run in the middle of a sync, so no message is shown here: a failed write is only
    // noted in m_bSaveFailed.
    m_bCommitted = true;
    if (!m_doc.SaveDataFile(u"")) m_bSaveFailed = true;
  });
  g_pPhonebookDoc = &m_doc;
  g_pPhonebookModes = &m_modes;
  MapCommands();
}

// The window goes first, while the members its handlers use still exist. The globals are cleared
// only if they still point at this page's members, as a page made later may have put its own
// there.
CPhonebookView::~CPhonebookView() {
  if (IsAlive()) DestroyWindow();
  if (g_pPhonebookDoc == &m_doc) g_pPhonebookDoc = nullptr;
  if (g_pPhonebookModes == &m_modes) g_pPhonebookModes = nullptr;
}

// The new page is not kept here, so the caller becomes its owner.
CPageView* CPhonebookView::CreatePage() { return new CPhonebookView; }

// ---------------------------------------------------------------------------
// Window

int CPhonebookView::OnCreate(ui::CreateStruct& cs) {
  // The first page shows the book: its file is read on a worker while the
  // frame goes on with its start, and taken in when the data file opens.
  if (m_pServices && m_pServices->GetCurrentPage() == this) {
    // A protected file is left out of the read-ahead: its keys come from the password that
    // OpenDataFile asks for later. An empty path means there is nothing to read yet.
    const WString path = CMainFrame::StartDataFilePath();
    if (!path.empty() && !CPhonebookDoc::IsPasswordProtected(path, 0)) m_doc.BeginReadAhead(path);
  }
  if (CPageView::OnCreate(cs) < 0) return -1;
  ui::Rect client = GetClientRect();
  m_letterBar.Create(u"", ui::WS_CHILD, {0, 0, client.right, kLetterBarHeight}, this, kLetterBarId);
  if (!m_list.CreateCheckList(client, this, CPhonebookListCtrl::kPageListId, true, LIST_MODE_PAGE)) return -1;
  m_list.SetColumns(m_nListType);
  // Last, so the drop-down pane lies over the list.
  if (!m_mediaList.CreatePane({0, 0, CMediaListCtrl::kColumnWidth + 5, 80}, this, this)) return -1;

  PaneSlot media;
  media.window = m_mediaList.GetSafeHwnd();
  media.dropDown = 1;
  media.place = m_mediaList.GetWindowRect();
  // GetWindowRect gives the place on the screen, while the slot needs just the size, moved to the
  // origin. A pane from (10, 50) to (130, 130) becomes {0, 0, 120, 80}.
  media.place = {0, 0, media.place.Width(), media.place.Height()};
  AddPane(media);
  m_mediaList.Fill(Capability(CAP_PHONE_MEMORY) != 0, Capability(CAP_IRMC_SYNC) != 0);
  m_mediaList.ShowWindow(ui::SW_HIDE);
  Layout();
  return 0;
}

// Size and move messages can come before OnCreate has made the list, hence the early return. In
// find mode the letter bar takes the top strip and the list starts below it; otherwise the bar is
// hidden and the list fills the client area.
void CPhonebookView::Layout() {
  if (!m_list.IsAlive()) return;
  ui::Rect client = GetClientRect();
  int top = 0;
  if (m_bFindMode) {
    m_letterBar.MoveWindow(0, 0, client.Width(), kLetterBarHeight);
    m_letterBar.ShowWindow(ui::SW_SHOW);
    top = kLetterBarHeight;
  } else if (m_letterBar.IsAlive()) {
    m_letterBar.ShowWindow(ui::SW_HIDE);
  }
  // The height is held at zero when the bar is taller than the client area, as it can be with the
  // input panel up. The columns are fitted last because they depend on the new width.
  m_list.MoveWindow(0, top, client.Width(), std::max(0, client.Height() - top));
  m_list.FitColumns();
}

void CPhonebookView::OnSize(uint32_t type, int cx, int cy) {
  CPageView::OnSize(type, cx, cy);
  Layout();
}

void CPhonebookView::MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) {
  CPageView::MoveView(insertAfter, x, y, width, height, flags);
  Layout();
}

// The page has no use for the focus itself; handing it to the list lets keys move the selection at
// once.
void CPhonebookView::OnSetFocus(ui::Window*) {
  if (m_list.IsAlive()) m_list.SetFocus();
}

// The gesture opens the menu only when it comes from the page's own list; the same code from
// another control goes on to the base class, like other notifications. A result of 1 tells the
// sender that the gesture was handled.
bool CPhonebookView::OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) {
  auto* hdr = reinterpret_cast<ui::NMHDR*>(lParam);
  if (hdr && hdr->code == ui::GN_CONTEXTMENU && hdr->idFrom == CPhonebookListCtrl::kPageListId) {
    ShowContextMenu(reinterpret_cast<ui::NMRGINFO*>(hdr)->ptAction);
    if (result) *result = 1;
    return true;
  }
  return CPageView::OnNotify(wParam, lParam, result);
}

// The items carry the same command ids as the menu bar and the page is the menu's owner, so a
// choice ends in the handlers set up by MapCommands and no result is looked at here.
void CPhonebookView::ShowContextMenu(ui::Point screen) {
  ui::Menu menu;
  menu.AppendMenu(ui::MF_STRING, kWriteSms, LoadText(kTextWriteSmsItem));
  menu.AppendMenu(ui::MF_STRING, kDial, LoadText(kTextDialItem));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kAdd, LoadText(kTextAddItem));
  menu.AppendMenu(ui::MF_STRING, kDelete, LoadText(kTextDeleteItem));
  menu.AppendMenu(ui::MF_SEPARATOR);
  menu.AppendMenu(ui::MF_STRING, kCopyMove, LoadText(kTextCopyMoveItem));
  menu.TrackPopupMenu(ui::TPM_LEFTALIGN, screen.x, screen.y, this);
}

// ---------------------------------------------------------------------------
// Page operations

int CPhonebookView::Capability(int kind) const {
  // The phone link answers when there is one; otherwise the profile does, so the page can still
  // offer the right media without a link. Callers test the result against zero.
  if (m_pPhoneLink) return m_pPhoneLink->HasCapability(kind);
  return HasProfileCapability(g_pProfile, kind);
}

// The base class takes the services first, and m_pPhoneLink is looked at only after that. A null
// argument is allowed: the query edit is then not handed over.
void CPhonebookView::AttachFrameServices(IFrameServices* services) {
  CPageView::AttachFrameServices(services);
  if (m_pPhoneLink) m_pPhoneLink->AddClient(&m_doc);
  m_modes.Read();
  if (services) services->SetQueryEdit(&m_queryEdit);
}

// The jump is made by sending the list a typed character, so the list's own key handling finds the
// row. Only the first character counts: "ABC" acts like "A".
void CPhonebookView::JumpToLetter(const char16_t* text) {
  if (!text || !*text || !m_list.IsAlive()) return;
  m_list.SetFocus();
  m_list.SendMessage(ui::WM_CHAR, text[0], 1);
}

// A view need not end in a null character, which the pointer overload relies on, so the letters
// are copied into a string first.
void CPhonebookView::JumpToLetter(WStringView letters) {
  if (letters.empty()) return;
  WString text(letters);
  JumpToLetter(text.c_str());
}

// Which media the pane offers depends on the phone's capabilities, so it is filled again here.
// Filling can change the pane's size, so slot 0, where OnCreate put the pane, takes the new
// measurements.
void CPhonebookView::OnDataFileLoaded() {
  m_mediaList.Fill(Capability(CAP_PHONE_MEMORY) != 0, Capability(CAP_IRMC_SYNC) != 0);
  if (m_mediaList.IsAlive() && m_nPaneCount > 0) {
    ui::Rect r = m_mediaList.GetWindowRect();
    m_panes[0].place = {0, 0, r.Width(), r.Height()};
  }
}

// The dialog borrows the page's recipients list, so the page must outlive it. The caller owns the
// dialog. The false argument is where this use differs from the export, which passes true.
ui::Dialog* CPhonebookView::CreateRecipientsDialog(CNameNumberArray* list) {
  return new CRecipientsDlg(list, &m_recipientsList, false, m_pPhoneLink, this);
}

// Without a live query edit the filter is set to an empty text, so an older filter does not stay
// behind in the list.
void CPhonebookView::TakeQueryText() {
  WString text = m_queryEdit.IsAlive() ? m_queryEdit.GetWindowText() : WString();
  m_list.SetNameFilter(text);
}

// The empty path goes straight to the document. This differs from SaveDataFile below, which
// refuses an empty path and skips the write when nothing was modified; here the caller has to
// lower m_bModified itself.
bool CPhonebookView::SaveNow() { return m_doc.SaveDataFile(u""); }

// A key or value that is missing leaves the option as it was. Numbers are reduced to a flag, so a
// stored RemoveX of 5 is taken as 1.
void CPhonebookView::ReadPageOptions() {
  auto& reg = platform::Registry::Instance();
  uint32_t value = 0;
  if (auto key = reg.OpenKey(kMainKey)) {
    if (reg.GetDword(*key, u"RemoveX", &value) == platform::RegResult::Ok) m_bRemoveX = value ? 1 : 0;
    if (reg.GetDword(*key, u"NameOrder", &value) == platform::RegResult::Ok)
      ApplyNameOrder(static_cast<int32_t>(value));
  }
  if (auto key = reg.OpenKey(u"SOFTWARE\\Kelto\\Dorsan"))
    if (reg.GetDword(*key, u"UnicodePB", &value) == platform::RegResult::Ok) m_bUnicodePB = value ? 1 : 0;
}

// Member and global are set together, as the list and the document must agree on the order. Any
// value but zero counts as name first: 2 is stored as 1 and gives NAME_ORDER_NAME_FIRST.
void CPhonebookView::ApplyNameOrder(int32_t order) {
  m_nNameOrder = order ? 1 : 0;
  // The document's display names, its sort, name filter, initials and
  // number lookups follow the order the list shows.
  g_nNameOrder = m_nNameOrder ? NAME_ORDER_NAME_FIRST : NAME_ORDER_FIRST_NAME_FIRST;
}

// The loop goes round again only for a protected file whose password was wrong or missing, and
// only if the user says yes. A cancelled password dialog or another kind of error returns false.
// m_bProtected is cleared at the start, so it stays 0 after a failure.
bool CPhonebookView::OpenDataFile(WStringView path) {
  m_bProtected = 0;
  const bool isProtected = CPhonebookDoc::IsPasswordProtected(path, 0);
  for (;;) {
    // Only the keys of the typed password are kept, never the text.
    EncFileKeys keys;
    // An unprotected file is opened with default keys and without a question. The keys are made
    // anew in each round, so a rejected password leaves nothing behind for the next try.
    if (isProtected) {
      WString password;
      if (RunPasswordDialog(false, &password) != ui::IDOK) return false;
      keys = EncFileKeys(password);
      platform::WipeText(password);
    }
    if (m_doc.OpenDataFile(path, keys)) break;
    // A wrong or missing password is not a damaged file: the user may try again.
    DataFileError error = m_doc.LastFileError();
    // A damaged file is named as such before the frame asks for another.
    if (error == DataFileError::Damaged || error == DataFileError::LocationTooLarge) {
      const int text = error == DataFileError::Damaged ? kTextDataFileDamaged : kTextLocationTooLarge;
      ui::AppMessageBox(platform::FormatText(LoadText(text).c_str(), WString(path).c_str()),
                        ui::MB_OK | ui::MB_ICONEXCLAMATION, static_cast<uint32_t>(text));
    }
    // Two ways lead out here: the file was not protected, or it was but the password was not the
    // trouble. Damage in a protected file therefore ends the loop, as another password would not
    // mend it.
    if (!isProtected || (error != DataFileError::WrongPassword && error != DataFileError::NeedsPassword)) return false;
    WString text = platform::FormatText(LoadText(kTextWrongPassword).c_str(), WString(path).c_str());
    if (ui::AppMessageBox(text, ui::MB_YESNO | ui::MB_ICONEXCLAMATION, kTextWrongPassword) != ui::IDYES) return false;
  }
  m_bProtected = m_doc.HasPassword() ? 1 : 0;
  // A file protected with the older key counts as changed, so that the
  // next save protects it with the whole password.
  m_bModified = m_doc.OpenedWithWeakerKey() ? 1 : 0;
  if (m_doc.OpenedWithWeakerKey())
    ui::AppMessageBox(platform::FormatText(LoadText(kTextWeakerKey).c_str(), WString(path).c_str()),
                      ui::MB_OK | ui::MB_ICONINFORMATION, kTextWeakerKey);
  ReadPageOptions();
  return true;
}

// The order of the tests matters: with no changes even an empty path is a success, while with
// changes an empty path is a failure. The flag is lowered only after the document has written the
// file, so a failed save can be tried again.
bool CPhonebookView::SaveDataFile(WStringView path) {
  if (!m_bModified) return true;
  // No data file open: nothing may be written, and nothing was saved.
  if (path.empty()) return false;
  if (!m_doc.SaveDataFile(path)) return false;
  m_bModified = 0;
  return true;
}

// Cancelling the dialog does not cancel the new file: creation goes on with an empty password.
// Whether the file counts as protected is then asked of the document and not concluded from the
// dialog's answer.
bool CPhonebookView::NewDataFile(WStringView path) {
  WString password;
  if (RunPasswordDialog(true, &password) != ui::IDOK) password.clear();
  EncFileKeys keys(password);
  platform::WipeText(password);
  if (!m_doc.NewDataFile(path, keys)) return false;
  m_bProtected = m_doc.HasPassword() ? 1 : 0;
  m_bModified = 0;
  return true;
}

bool CPhonebookView::HasUnsavedChanges() { return m_bModified != 0; }

// Answering no lowers the flag too, so the question is not asked again for the same changes. False
// comes back only when the user wanted to save and the write failed; the flag then stays up and
// the caller can stop.
bool CPhonebookView::QuerySaveDataFile(WStringView path) {
  if (!m_bModified) return true;
  if (MessageBox(kTextSaveQuestion, CTextStore::kMbYesNo) == ui::IDYES && !m_doc.SaveDataFile(path))
    return false;
  m_bModified = 0;
  return true;
}

// The default stands unless a valid medium is read: a missing key, a missing value and a number
// that IsPhonebookMedia refuses, such as 0, all end in LIST_ALL.
void CPhonebookView::LoadViewSettings() {
  auto& reg = platform::Registry::Instance();
  uint32_t value = 0;
  // The message page writes this value too: only a medium is taken.
  int32_t listType = LIST_ALL;
  if (auto key = reg.OpenKey(kMainKey))
    if (reg.GetDword(*key, u"LastSelectedListType", &value) == platform::RegResult::Ok && IsPhonebookMedia(value))
      listType = static_cast<int32_t>(value);
  SetListType(listType);
}

void CPhonebookView::SaveViewSettings() {
  auto& reg = platform::Registry::Instance();
  if (auto key = reg.CreateKey(kMainKey))
    // A view choice: a start without it shows the default list.
    (void)reg.SetDword(*key, u"LastSelectedListType", static_cast<uint32_t>(m_nListType));
}

// Keeps the page and the pane on the same medium. The list is not reloaded here; RefreshView has
// to follow before the rows change.
void CPhonebookView::SetListType(int32_t listType) {
  m_nListType = listType;
  m_mediaList.SetChosen(listType);
}

// While find mode is on and the page is visible the edit is shown and clearText has no effect. In
// the other case it is hidden, and its text goes only if the caller asked for that.
void CPhonebookView::ShowQueryEdit(bool clearText) {
  if (!m_queryEdit.IsAlive()) return;
  if (m_bFindMode && IsWindowVisible()) {
    m_queryEdit.ShowWindow(ui::SW_SHOW);
    m_queryEdit.SetFocus();
    return;
  }
  m_queryEdit.ShowWindow(ui::SW_HIDE);
  if (clearText) m_queryEdit.SetWindowText(u"");
}

// Takes away the rows only; the document keeps its entries, and the next refresh brings them back.
void CPhonebookView::ClearList() {
  if (m_list.IsAlive()) m_list.SetItemCount(0);
}

int CPhonebookView::GetSelectedCount() { return m_list.IsAlive() ? m_list.GetSelectedCount() : 0; }
int CPhonebookView::GetItemCount() { return m_list.IsAlive() ? m_list.GetItemCount() : 0; }

// ModifyStyle takes the styles to remove first and those to add second. Layout has to follow,
// since the letter bar comes or goes with the mode and the list must make room for it.
void CPhonebookView::ApplyFindMode() {
  if (!m_list.IsAlive()) return;
  if (m_bFindMode)
    m_list.ModifyStyle(0, ui::LVS_NOCOLUMNHEADER);
  else
    m_list.ModifyStyle(ui::LVS_NOCOLUMNHEADER, 0);
  Layout();
}

// The pane changes its own choice without telling the page, so the change is fetched here. True
// means the medium is new and the list still shows the old one; a second call straight after
// returns false.
bool CPhonebookView::TakeFolderChange() {
  int32_t chosen = m_mediaList.GetChosen();
  if (chosen == m_nListType) return false;
  m_nListType = chosen;
  return true;
}

void CPhonebookView::ShowPanes(int show) {
  // The pane is filled and measured before it is shown, so it opens with the media the phone
  // offers now.
  if (show == ui::SW_SHOW) OnDataFileLoaded();
  CPageView::ShowPanes(show);
}

// Hiding stops after the window call. When showing, the pane gets the page's medium before the
// refresh; if RefreshView then falls back to LIST_ALL, it corrects the pane through SetListType.
void CPhonebookView::ShowView(int show, bool refresh) {
  ShowWindow(show == ui::SW_SHOW ? ui::SW_SHOW : ui::SW_HIDE);
  if (show != ui::SW_SHOW) return;
  UpdateCommandBar();
  m_mediaList.SetChosen(m_nListType);
  m_mediaList.SelectChosen();
  if (refresh) RefreshView();
}

void CPhonebookView::RefreshView() {
  // The remembered medium may be one that this phone lacks, for instance a contact list chosen
  // with another phone. The page then shows everything instead. Without an open data file the
  // choice is left alone.
  if (DataFileOpen() && ((m_nListType == LIST_PHONE && !Capability(CAP_PHONE_MEMORY)) ||
                         (m_nListType == LIST_CONTACTS && !Capability(CAP_IRMC_SYNC))))
    SetListType(LIST_ALL);
  if (!m_list.IsAlive()) return;
  // The list needs the medium and its columns before Refresh fills the rows for them.
  m_list.SetListType(m_nListType);
  m_list.SetColumns(m_nListType);
  m_list.Refresh();
}

void CPhonebookView::GetTitleText(WString& out) { out = LoadText(TitleOfListType(m_nListType)); }

void CPhonebookView::DrawTitleBar(gdi::DC& dc, WString& text, const gdi::Brush& background) {
  DrawTitle(dc);
  DrawListTitle(dc, text, background);
}

// The count is that of the rows in the list, not of the entries in the document, so it follows the
// medium and whatever else limits the rows.
void CPhonebookView::ShowCount() {
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

// ---------------------------------------------------------------------------
// Commands

void CPhonebookView::MapCommands() {
  MapCommand(kWriteSms, [this] { OnWriteSms(); });
  MapCommand(kDial, [this] { OnDial(); });
  MapCommand(kAdd, [this] { OnAdd(); });
  MapCommand(kEdit, [this] { OnEdit(); });
  MapCommand(kDelete, [this] { OnDelete(); });
  MapCommand(kCopyMove, [this] { OnCopyMove(); });
  MapCommand(kSelectAll, [this] { OnSelectAll(); });
  MapCommand(kImportOutlook, [this] { OnImportOutlook(); });
  MapCommand(kExportOutlook, [this] { OnExportOutlook(); });
  MapCommand(kImportData, [this] { OnImportData(); });
  MapCommand(kSyncPhone, [this] { OnSyncPhone(); });
  MapCommand(kSyncOutlook, [this] { OnSyncOutlook(); });
  MapCommand(kOptions, [this] { OnOptions(); });
  MapCommand(cmd::kUseNumber, [this] { OnUseNumber(); });
  MapCommand(cmd::kShowQueryEdit, [this] { ShowQueryEdit(false); });
  MapCommand(cmd::kHasDataFile, [this] { OnHasDataFile(); });
  MapCommand(cmd::kSwitchFolders, [this] { OnSwitchFolders(); });
  MapCommand(cmd::kRedrawPhoneList, [this] {
    if (m_list.IsAlive()) m_list.Redraw();
  });
  MapCommand(cmd::kFind, [this] { ApplyFindMode(); });

  auto rows = [this] { return m_list.IsAlive() && m_list.GetItemCount() > 0; };
  // The rule is copied into the update handler and evaluated at each update, so a menu item
  // follows the selection and the data file without being told of changes.
  auto enable = [this](uint32_t id, std::function<bool()> rule) {
    MapUpdateUI(id, [rule](ui::CmdUI& ui) { ui.Enable(rule()); });
  };
  enable(kWriteSms, [] { return true; });
  enable(kDial, [this, rows] { return DataFileOpen() && rows() && HasSelection(); });
  // A new entry goes into the memory of the medium shown, and LIST_ALL names no single one, so
  // adding is off there.
  enable(kAdd, [this] { return DataFileOpen() && m_nListType != LIST_ALL; });
  // Entries left from a file that failed to open belong to no file.
  enable(kEdit, [this] { return DataFileOpen() && HasSelection(); });
  enable(kDelete, [this] { return DataFileOpen() && HasSelection(); });
  // The phone must offer its own memory or a contact list: with neither, only the SIM is left and
  // an entry has nowhere else to go.
  enable(kCopyMove, [this] {
    return DataFileOpen() && HasSelection() && m_nListType != LIST_ALL &&
           (Capability(CAP_PHONE_MEMORY) || Capability(CAP_IRMC_SYNC));
  });
  enable(kSelectAll, rows);
  for (uint32_t id : {kImportOutlook, kExportOutlook, kSyncPhone, kSyncOutlook})
    enable(id, [this] { return DataFileOpen(); });
  enable(kImportData, [this] { return DataFileOpen(); });
  enable(kOptions, [] { return true; });
}

// With live set, entries marked as deleted are left out; without it they are included and the
// caller has to test them. The pointers still belong to the document and may not be used after an
// entry is deleted.
std::vector<CPhonebookItem*> CPhonebookView::SelectedItems(bool live) {
  std::vector<CPhonebookItem*> out;
  if (!m_list.IsAlive()) return out;
  int row = -1;
  // Each search starts after the row given, so -1 begins at the top. With rows 2 and 5 selected
  // the calls return 2, 5 and then -1, which ends the loop.
  while ((row = m_list.GetNextItem(row, ui::LVNI_SELECTED)) >= 0) {
    CPhonebookItem* item = m_list.GetRowItem(row);
    if (!item || (live && item->GetFlag(ITEM_DELETED))) continue;
    out.push_back(item);
  }
  return out;
}

// No selection is needed: the message page then gets an empty recipient list. Missing names and
// numbers become empty texts, as null may not be put into a string.
void CPhonebookView::OnWriteSms() {
  CNameNumberArray recipients;
  for (CPhonebookItem* item : SelectedItems(true)) {
    const char16_t* name = item->m_entry.GetDisplayName(NAME_ORDER_CURRENT);
    const char16_t* number = item->GetShownNumber();
    recipients.Add({name ? name : u"", number ? number : u""});
  }
  if (!m_pServices) return;
  m_pServices->SetPendingRecipients(&recipients);
  // The recipients live on this method's stack, so the command is sent and not posted: the frame
  // handles it before the array goes away.
  m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kWriteSms, 0);
  ShowCount();
}

// Only the first selected row is dialled. Deleted entries are asked for on purpose: if rows 3 and
// 4 are selected and 3 is deleted, nothing is dialled, instead of the number in row 4 without
// warning.
void CPhonebookView::OnDial() {
  std::vector<CPhonebookItem*> selected = SelectedItems(false);
  if (selected.empty() || selected[0]->GetFlag(ITEM_DELETED) || !m_pServices) return;
  const char16_t* number = selected[0]->GetShownNumber();
  const char16_t* name = selected[0]->m_entry.GetDisplayName(NAME_ORDER_CURRENT);
  DialOnDialerPage(*m_pServices, number ? number : u"", name ? name : u"");
}

// Called before locations are handed out or entries are edited, so that the document works with
// current ranges.
void CPhonebookView::RefreshRanges() {
  ui::WaitCursor wait;
  m_doc.RefreshPhoneRanges();
}

bool CPhonebookView::AddNewEntry(int32_t memory, const char16_t* mobileNumber) {
  RefreshRanges();
  // A negative location means that the memory has no room. The user is told, and the dialog is not
  // opened for an entry that could not be kept.
  int32_t location = m_doc.GetFreeLocation(memory);
  if (location < 0) {
    MessageBox(kTextQuotaExceeded);
    return false;
  }
  CPhonebookEntryEx entry;
  entry.SetLocation(location);
  entry.SetMemory(memory);
  entry.m_nGroup = 0;
  entry.m_nPreferredKind = NUMBER_GENERAL;
  // A number that is passed in, even an empty one, makes the mobile number the preferred kind;
  // null, as from OnAdd, leaves the general one.
  if (mobileNumber) {
    entry.SetMobileNumber(mobileNumber);
    entry.m_nPreferredKind = NUMBER_MOBILE;
  }
  int answer = RunEntryDialog(&entry, true);
  if (answer == ui::IDOK) {
    m_bModified = 1;
    if (m_pServices) m_pServices->m_bContactsChanged = 1;
  }
  if (m_list.IsAlive()) m_list.Refresh();
  ShowCount();
  ui::InputPanel::Hide();
  return true;
}

void CPhonebookView::OnAdd() { AddNewEntry(MemoryOfMedia(m_nListType), nullptr); }

// The dialog works on a scratch copy, so cancelling it leaves the entry in the document as it was.
// As with dialling, only the first selected row counts, and a deleted one is refused.
void CPhonebookView::OnEdit() {
  std::vector<CPhonebookItem*> selected = SelectedItems(false);
  if (selected.empty() || selected[0]->GetFlag(ITEM_DELETED)) return;
  RefreshRanges();
  CPhonebookEntryEx scratch;
  selected[0]->CopyEntryTo(&scratch);
  if (RunEntryDialog(&scratch, false) == ui::IDOK) {
    m_bModified = 1;
    if (m_list.IsAlive()) m_list.Refresh();
    if (m_pServices) m_pServices->m_bContactsChanged = 1;
  }
  ui::InputPanel::Hide();
}

void CPhonebookView::OnDelete() {
  if (MessageBox(kTextDeleteQuestion, CTextStore::kMbYesNo) != ui::IDYES) return;
  m_bModified = 1;
  // Copies: a delete may free the item its entry lives in.
  std::vector<std::unique_ptr<CPhonebookEntryEx>> entries;
  // The list is walked to its end before the first delete, because the item pointers from
  // SelectedItems would not survive it.
  for (CPhonebookItem* item : SelectedItems(false)) {
    entries.push_back(std::make_unique<CPhonebookEntryEx>());
    item->CopyEntryTo(entries.back().get());
  }
  for (const auto& entry : entries) m_doc.DeleteEntry(*entry);
  RefreshView();
  ShowCount();
}

void CPhonebookView::OnCopyMove() {
  if (!HasSelection()) return;
  int32_t medium = 0;
  int answer = RunCopyMoveDialog(&medium);
  if (answer != kCopyTo && answer != kMoveTo) return;
  RefreshRanges();
  struct Source {
    CPhonebookEntryEx entry;
    int32_t shownKind = NUMBER_NONE;
  };
  // Copies: the moves below free the items they come from.
  std::vector<std::unique_ptr<Source>> sources;
  // The shown kind is kept beside the entry because it belongs to the item, and CopyEntryTo is
  // given only an entry to fill.
  for (CPhonebookItem* item : SelectedItems(true)) {
    sources.push_back(std::make_unique<Source>());
    sources.back()->shownKind = item->m_nShownKind;
    item->CopyEntryTo(&sources.back()->entry);
  }
  const int32_t memory = MemoryOfMedia(medium);
  for (const auto& source : sources) {
    // A location is asked for in each round, since the entry added before has taken one. With
    // three entries and two free locations, two are copied or moved; the third gets the message
    // and stays where it was.
    int32_t location = m_doc.GetFreeLocation(memory);
    if (location < 0) {
      MessageBox(kTextQuotaExceeded);
      break;
    }
    CPhonebookEntryEx copy;
    copy.CopyFrom(source->entry);
    copy.SetMemory(memory);
    copy.SetLocation(location);
    // The LUID identifies one record in the phone's contact list. The copy is a record of its own,
    // so it must not carry the LUID of its source.
    copy.SetLuid(nullptr);
    if (CPhonebookItem* added = m_doc.AddEntry(copy)) added->m_nShownKind = source->shownKind;
    if (answer == kMoveTo) m_doc.DeleteEntry(source->entry);
    m_bModified = 1;
  }
  m_bModified = 1;
  if (answer == kMoveTo) RefreshView();
  ShowCount();
}

void CPhonebookView::OnSelectAll() {
  if (!m_list.IsAlive()) return;
  // Row -1 stands for all rows of a list control, so no loop is needed.
  m_list.SetItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
}

void CPhonebookView::OnImportOutlook() {
  std::vector<int32_t> oids, saveTo;
  int32_t medium = m_nListType;
  if (RunOutlookImportDialog(&oids, &saveTo, &medium) != ui::IDOK) return;
  {
    ui::WaitCursor wait;
    m_doc.RefreshPhoneRanges();
    // LIST_ALL is not a place to store entries, so an import with that choice goes to the SIM
    // card.
    const int32_t memory = MemoryOfMedia(medium == LIST_ALL ? LIST_SIM : medium);
    m_doc.ImportFromOutlook(oids, saveTo, memory);
  }
  m_bModified = 1;
  RefreshView();
  if (m_pServices) m_pServices->m_bContactsChanged = 1;
  ShowCount();
  // The list is refreshed before the report is read out, so the entries that did arrive are on
  // screen even when a failure is told. A failure message takes the place of the one about a full
  // memory.
  const CPhonebookDoc::OutlookReport& report = m_doc.LastOutlookReport();
  if (TellOutlookFailure(report)) return;
  // A full memory is told, not passed over in silence.
  if (report.notDone > 0)
    ui::AppMessageBox(platform::FormatText(CountText(kTextSkippedFull, report.notDone).c_str(), report.notDone), ui::MB_OK,
                      kTextSkippedFull);
}

// Returns true when a message was shown, so that callers stop there. Busy outranks failed: a busy
// store gets its own text even if a reason is given. For a plain failure the reason is shown if
// there is one, and notOpened chooses between the two texts for that.
bool CPhonebookView::TellOutlookFailure(const CPhonebookDoc::OutlookReport& report) {
  if (!report.busy && !report.failed) return false;
  if (!report.busy && !report.reason.empty()) {
    const uint32_t id = report.notOpened ? kTextStoreNotOpened : kTextStoreWriteFailed;
    ui::AppMessageBox(
        platform::FormatText(LoadText(id).c_str(), platform::Utf8ToUtf16(report.reason).c_str(), report.notDone),
        ui::MB_OK, id);
    return true;
  }
  const uint32_t id = report.busy ? kTextStoreBusy : kTextStoreFailed;
  ui::AppMessageBox(platform::FormatText(LoadText(id).c_str(), report.notDone), ui::MB_OK, id);
  return true;
}

void CPhonebookView::OfferExportAgain(const std::vector<int32_t>& gone) {
  if (gone.empty()) return;
  WString lines;
  for (size_t i = 0; i < gone.size() && i < kListedEntries; ++i) {
    // An id may have no entry, or the entry no name; either way the line shows "-", so the lines
    // still match the ids.
    CPhonebookItem* item = m_doc.GetLocalStore() ? static_cast<CPhonebookItem*>(m_doc.GetLocalStore()->FindById(gone[i])) : nullptr;
    const char16_t* name = item ? item->m_entry.GetName() : nullptr;
    lines += platform::FormatText(u"%s\r\n", name ? name : u"-");
  }
  lines += MoreLine(gone.size());
  WString text = platform::FormatText(LoadText(kTextContactsGone).c_str(), static_cast<int>(gone.size()), lines.c_str());
  if (ui::AppMessageBox(text, ui::MB_YESNO, kTextContactsGone) != ui::IDYES) return;
  {
    ui::WaitCursor wait;
    m_doc.ExportAgain(gone);
  }
  m_bModified = 1;
  if (m_pServices) m_pServices->m_bContactsChanged = 1;
  // The save is tried only when no failure was told. If it is skipped or fails, the flag stays up
  // and the new links are written with a later save.
  if (!TellOutlookFailure(m_doc.LastOutlookReport()) && SaveNow()) m_bModified = 0;
}

void CPhonebookView::OnExportOutlook() {
  std::vector<CPhonebookItem*> items;
  if (RunExportDialog(&items) != ui::IDOK) {
    RefreshView();
    return;
  }
  {
    ui::WaitCursor wait;
    m_doc.ExportToOutlook(items);
  }
  // The new links live in the data file: saved now, so that a second export
  // updates the contacts instead of creating them again.
  m_bModified = 1;
  if (m_pServices) m_pServices->m_bContactsChanged = 1;
  RefreshView();
  const CPhonebookDoc::OutlookReport& report = m_doc.LastOutlookReport();
  // After a failed export the method ends without saving; m_bModified stays raised, so links made
  // before the failure are not forgotten.
  if (TellOutlookFailure(report)) return;
  if (SaveNow())
    m_bModified = 0;
  else
    MessageBox(kTextSyncSaveFailed);
  // The ids are copied because report refers into the document, and ExportAgain, called from
  // there, may renew that report while still reading the ids.
  OfferExportAgain(std::vector<int32_t>(report.gone));
}

void CPhonebookView::OnImportData() {
  // Imported into no file, the entries would be saved over the file that
  // failed to open.
  if (!DataFileOpen()) return;
  WString path;
  if (!ChooseImportFile(&path)) return;
  // The ending picks the importer: "BOOK.PBF" gives 1 and is read as a text file, "book.klf" gives
  // 0 and is read as a data file. The same number tells the password test which kind of file it
  // looks at.
  const int kind = EndsWithNoCase(path, u"pbf") ? 1 : 0;
  WString password;
  if (CPhonebookDoc::IsPasswordProtected(path, kind) && RunPasswordDialog(false, &password) != ui::IDOK) return;
  // Whether there is a password and the keys made from it have to be taken before the next step
  // wipes the text. For an unprotected file no dialog has run and usePassword is false.
  const bool usePassword = !password.empty();
  const EncFileKeys keys(password);
  platform::WipeText(password);
  int skipped = 0;
  RefreshRanges();
  bool ok = kind == 1 ? m_doc.ImportTextFile(path, usePassword, keys, &skipped)
                      : m_doc.ImportDataFile(path, usePassword, keys, &skipped);
  // A failed import leaves the page's flag and list alone.
  if (!ok) {
    MessageBox(kTextImportFailed);
    return;
  }
  RefreshView();
  ShowCount();
  m_bModified = 1;
  // As for the Outlook import: a full memory is told, not passed over.
  if (skipped > 0)
    ui::AppMessageBox(platform::FormatText(CountText(kTextSkippedFull, skipped).c_str(), skipped), ui::MB_OK,
                      kTextSkippedFull);
}

void CPhonebookView::OnSyncOutlook() {
  if (RunOutlookSyncDialog() != ui::IDOK) return;
  m_bModified = 1;
  // The policy is set up after the dialog, because the dialog works on m_modes and the impact mode
  // may have just changed.
  m_policy.NewRun();
  m_policy.SetImpactMode(m_modes.m_nImpactMode);
  {
    ui::WaitCursor wait;
    m_doc.SyncOutlook(m_modes.m_nOutlookMode);
  }
  if (m_modes.m_nOutlookMode != 1) RefreshView();
  // Saved before the report is looked at, unlike in the export: whatever the sync did change is
  // kept even if it failed part of the way.
  if (SaveNow())
    m_bModified = 0;
  else
    MessageBox(kTextSyncSaveFailed);
  if (m_pServices) m_pServices->m_bContactsChanged = 1;
  const CPhonebookDoc::OutlookReport& report = m_doc.LastOutlookReport();
  if (TellOutlookFailure(report)) return;
  OfferExportAgain(std::vector<int32_t>(report.gone));
}

void CPhonebookView::OnOptions() {
  auto& reg = platform::Registry::Instance();
  uint32_t value = 0;
  if (auto key = reg.OpenKey(kMainKey))
    if (reg.GetDword(*key, u"NameOrder", &value) == platform::RegResult::Ok) m_nNameOrder = value ? 1 : 0;
  int32_t removeX = m_bRemoveX, unicodePB = m_bUnicodePB, order = m_nNameOrder;
  if (RunOptionsDialog(&removeX, &unicodePB, &order) != ui::IDOK) return;
  // Compared before ApplyNameOrder, which overwrites m_nNameOrder; afterwards the two would be
  // equal and the list would not be sorted again.
  bool changed = order != m_nNameOrder;
  m_bRemoveX = removeX;
  m_bUnicodePB = unicodePB;
  ApplyNameOrder(order);
  if (changed) RefreshView();
}

void CPhonebookView::OnUseNumber() {
  // The best memory the phone offers is taken: its own, then the contact list, then the SIM. A
  // phone that has only the contact list sync gets MEMORY_CONTACT_LIST.
  int32_t memory = Capability(CAP_PHONE_MEMORY) ? MEMORY_PHONE
                   : Capability(CAP_IRMC_SYNC)  ? MEMORY_CONTACT_LIST
                                                : MEMORY_SIM;
  const char16_t* number = m_pServices ? m_pServices->GetNumberToUse() : nullptr;
  WString text = number ? number : u"";
  if (AddNewEntry(memory, text.c_str())) m_bModified = 1;
}

void CPhonebookView::OnHasDataFile() {
  // A data file that did not open leaves the read begun at the start unused.
  m_doc.DropReadAhead();
  bool open = DataFileOpen();
  // Both lists are told, as the recipients list is used by dialogs that may open later.
  m_list.SetDataFileOpen(open);
  m_recipientsList.SetDataFileOpen(open);
}

// ---------------------------------------------------------------------------
// Dialogs; the entry and data-file dialogs join here.

int CPhonebookView::RunEntryDialog(CPhonebookEntryEx* entry, bool addMode) {
  CEntryEditDlg dialog(this);
  dialog.SetEntry(entry);
  dialog.SetListType(m_nListType);
  dialog.SetDocument(&m_doc);
  dialog.SetPhoneLink(m_pPhoneLink);
  dialog.SetAddMode(addMode);
  return dialog.DoModal();
}

int CPhonebookView::RunCopyMoveDialog(int32_t* medium) {
  CCopyMoveDlg dialog(this);
  dialog.SetListType(m_nListType);
  dialog.SetPhoneLink(m_pPhoneLink);
  // The medium is handed back whatever the answer was, so the caller has to look at the answer
  // first.
  int answer = dialog.DoModal();
  *medium = dialog.GetMedia();
  return answer;
}

int CPhonebookView::RunExportDialog(std::vector<CPhonebookItem*>* items) {
  // Borrows the same recipients list as CreateRecipientsDialog, with no number array to fill. The
  // picked items stay the document's property: use them before anything deletes entries.
  CRecipientsDlg dialog(nullptr, &m_recipientsList, true, m_pPhoneLink, this);
  int answer = dialog.DoModal();
  // Rows of the dialog's list: items still in the document.
  if (answer == ui::IDOK)
    for (void* item : dialog.PickedItems()) items->push_back(static_cast<CPhonebookItem*>(item));
  return answer;
}
int CPhonebookView::RunPhoneSyncDialog() {
  // The modes are passed by reference, so the dialog works on the page's own settings and not on a
  // copy; the Outlook sync dialog does the same.
  CPhoneSyncDlg dialog(m_modes, m_pPhoneLink, this);
  return dialog.DoModal();
}

int CPhonebookView::RunOutlookSyncDialog() {
  COutlookSyncDlg dialog(m_modes, this);
  return dialog.DoModal();
}

int CPhonebookView::RunOutlookImportDialog(std::vector<int32_t>* oids, std::vector<int32_t>* saveTo, int32_t* medium) {
  COutlookImportDlg dialog(m_nListType, Capability(CAP_PHONE_MEMORY) != 0, Capability(CAP_IRMC_SYNC) != 0, this);
  int answer = dialog.DoModal();
  if (answer != ui::IDOK) return answer;
  // The two arrays run in parallel: oids[i] and saveTo[i] describe the same contact. The values
  // are copied out because the contacts are reached through the dialog, which ends with this
  // method. On cancel the outputs stay untouched.
  for (const COutlookContact* contact : dialog.Contacts()) {
    oids->push_back(contact->m_nOid);
    saveTo->push_back(contact->m_nKind);
  }
  *medium = dialog.GetMedium();
  return answer;
}

int CPhonebookView::RunPasswordDialog(bool newPassword, WString* password) {
  CPasswordDlg dialog(newPassword, this);
  int answer = dialog.DoModal();
  // The text is handed over only on OK, so after a cancel the caller's string is still empty. The
  // caller has to wipe it once the keys are made.
  if (answer == ui::IDOK) *password = dialog.GetPassword();
  return answer;
}

int CPhonebookView::RunOptionsDialog(int32_t* removeX, int32_t* unicodePB, int32_t* nameOrder) {
  CPhonebookOptionsDlg dialog(m_pPhoneLink, this);
  // The pointers serve both ways: they fill the dialog with the current options and are written
  // back only on OK, so a cancel changes nothing.
  dialog.m_bRemoveX = *removeX;
  dialog.m_bUnicodePB = *unicodePB;
  dialog.m_nNameOrder = *nameOrder;
  int answer = dialog.DoModal();
  if (answer != ui::IDOK) return answer;
  *removeX = dialog.m_bRemoveX;
  *unicodePB = dialog.m_bUnicodePB;
  *nameOrder = dialog.m_nNameOrder;
  return answer;
}

bool CPhonebookView::ChooseImportFile(WString* path) {
  // The filter is a row of pairs, description then pattern, parted by bars and closed by two.
  // "klf" is the extension used by default.
  ui::FileDialog dialog(true, u"klf", u"", ui::OFN_HIDEREADONLY,
                        u"Kalumo 2.0 File (*.klf)|*.klf|Kalumo 1.0 File (*.pbf)|*.pbf||", this);
  if (dialog.DoModal() != ui::IDOK) return false;
  *path = dialog.GetPathName();
  // An empty path after OK counts as no choice, so the import never starts without a file name.
  return !path->empty();
}
