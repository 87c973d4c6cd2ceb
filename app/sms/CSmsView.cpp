#include "app/sms/CSmsView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <mutex>

#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/DialerHandOver.h"
#include "app/shell/LinkFailure.h"
#include "app/sms/CFolderDlg.h"
#include "app/sms/CSenderDlg.h"
#include "app/common/NameNumber.h"
#include "app/sms/SmsBitmaps.h"
#include "app/sms/SmsStrings.h"
#include "platform/core/Clock.h"
#include "platform/core/Debug.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr int kTreeWidth = 150;
constexpr uint32_t kJobBeep = 0;

const ui::MenuTemplate& PageMenu() {
  static const ui::MenuTemplate menu{
      CSmsView::kMenuId,
      {ui::MenuPopup(u"&File", cmd::DataFileMenuItems()),
       ui::MenuPopup(u"&SMS", {ui::MenuItem(smscmd::kSendRecv, u"Send/Recv SMS"),
                               ui::MenuItem(smscmd::kSend, u"Send SMS"),
                               ui::MenuItem(smscmd::kReceive, u"Receive SMS"), ui::MenuSeparator(),
                               ui::MenuItem(smscmd::kWrite, u"Write SMS..."), ui::MenuItem(smscmd::kReply, u"Reply..."),
                               ui::MenuItem(smscmd::kForward, u"Forward..."), ui::MenuItem(smscmd::kDelete, u"Delete"),
                               ui::MenuItem(smscmd::kCopyMove, u"Copy/Move..."),
                               ui::MenuItem(smscmd::kSelectAll, u"Select All"), ui::MenuSeparator(),
                               ui::MenuItem(smscmd::kDialer, u"Dialer"), ui::MenuItem(smscmd::kUseNumber, u"Use Number..."),
                               ui::MenuSeparator(), ui::MenuItem(smscmd::kManageFolders, u"Manage Folders..."),
                               ui::MenuItem(smscmd::kSettings, u"SMS Settings..."),
                               ui::MenuItem(smscmd::kImport, u"Import SMS"), ui::MenuItem(smscmd::kExport, u"Export SMS")}),
       ui::MenuPopup(u"&Help", {ui::MenuItem(cmd::kHelp, u"Help"), ui::MenuItem(cmd::kAbout, u"About...")})}};
  return menu;
}

WString NumberText(const char* field) {
  return platform::Utf8ToUtf16(std::string(field, strnlen(field, kSmsNumberBytes)));
}

WString Format(const char* pattern, int a, int b, int c) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return platform::Utf8ToUtf16(text);
}

std::optional<platform::Registry::KeyId> MainKey(bool create) {
  auto& reg = platform::Registry::Instance();
  return create ? reg.CreateKey(CSmsView::kRegistryKey) : reg.OpenKey(CSmsView::kRegistryKey);
}

}  // namespace

CSmsView::CSmsView() {
  AddSmsStrings();
  RegisterSmsBitmaps();
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&PageMenu()); });
  m_nListType = SMS_FOLDER_INBOX;
  m_title = LoadText(kTextSms);
  m_barSpec.firstTipSlot = 4;
  m_barSpec.menuId = static_cast<int32_t>(kMenuId);
  m_barSpec.bitmapId = static_cast<int32_t>(kSmsToolbarBitmap);
  m_barSpec.tipTextIds[0] = 65084;
  m_barSpec.tipTextIds[1] = 65085;
  m_barSpec.tipTextIds[2] = 65083;
  m_barSpec.buttonCommands[0] = smscmd::kReceive;
  m_barSpec.buttonCommands[1] = smscmd::kSend;
  m_barSpec.buttonCommands[2] = smscmd::kWrite;
  m_folders.AddFixedFolders();
  m_store.SetFolderFile(&m_folders);
  // A number that messages still carry is never given to a new folder.
  m_folders.SetNumberInUse([this](int number) {
    for (const auto& m : m_store.Messages())
      if (m->m_nFolder == number) return true;
    return false;
  });
  m_list.SetOwner(this, &m_store);
  MapCommands();
}

CSmsView::~CSmsView() {
  m_store.SetFolderFile(nullptr);
  m_store.SetRemovalObserver(nullptr);
  m_folders.SetNumberInUse({});
}

CPageView* CSmsView::CreatePage() { return new CSmsView(); }

void CSmsView::MapCommands() {
  auto dataFile = [this](ui::CmdUI& ui) { ui.Enable(m_pServices && m_pServices->IsDataFileOpen()); };
  MapCommand(smscmd::kSendRecv, [this] { RunJob(kJobSendReceive); });
  MapCommand(smscmd::kSend, [this] { RunJob(kJobSend); });
  MapCommand(smscmd::kReceive, [this] { RunJob(kJobReceive); });
  for (uint32_t id : {smscmd::kSendRecv, smscmd::kSend, smscmd::kReceive}) MapUpdateUI(id, dataFile);
  MapCommand(smscmd::kWrite, [this] { OnWrite(); });
  MapCommand(smscmd::kReply, [this] { OnReply(); });
  MapUpdateUI(smscmd::kReply, [this](ui::CmdUI& ui) { ui.Enable(SelectedIs(SmsDirection::Received)); });
  MapCommand(smscmd::kForward, [this] {
    if (ForwardAllowed()) OnForward();
  });
  MapUpdateUI(smscmd::kForward, [this](ui::CmdUI& ui) {
    ui.Enable(ForwardAllowed());
  });
  MapCommand(smscmd::kForwardRow, [this] { OnForward(); });
  MapCommand(smscmd::kSettings, [this] { OnSettings(); });
  MapUpdateUI(smscmd::kSettings, dataFile);
  MapCommand(smscmd::kImport, [this] { OnImport(); });
  MapCommand(smscmd::kExport, [this] { OnExport(); });
  for (uint32_t id : {smscmd::kImport, smscmd::kExport}) MapUpdateUI(id, dataFile);
  MapCommand(smscmd::kManageFolders, [this] { OnManageFolders(); });
  MapCommand(smscmd::kDialer, [this] { OnDial(); });
  MapUpdateUI(smscmd::kDialer, [this](ui::CmdUI& ui) { ui.Enable(SelectedNumberDialable()); });
  MapCommand(smscmd::kUseNumber, [this] { OnUseNumber(); });
  MapUpdateUI(smscmd::kUseNumber, [this](ui::CmdUI& ui) { ui.Enable(SelectedNumberDialable()); });
  MapCommand(smscmd::kDelete, [this] { OnDelete(); });
  MapUpdateUI(smscmd::kDelete, [this](ui::CmdUI& ui) { ui.Enable(m_list.IsAlive() && m_list.GetSelectedCount() > 0); });
  MapCommand(smscmd::kCopyMove, [this] { OnCopyMove(); });
  MapUpdateUI(smscmd::kCopyMove, [this](ui::CmdUI& ui) { ui.Enable(m_list.IsAlive() && m_list.GetSelectedCount() > 0); });
  MapCommand(smscmd::kSelectAll, [this] { OnSelectAll(); });
  MapUpdateUI(smscmd::kSelectAll, [this](ui::CmdUI& ui) { ui.Enable(m_list.IsAlive() && m_list.GetItemCount() > 0); });
  MapCommand(cmd::kSwitchFolders, [this] { OnSwitchFolders(); });
  MapCommand(smscmd::kDealDeleting, [this] {
    SetCurrentFolder(SMS_FOLDER_INBOX);
    RefreshAndCount();
  });
  // Started on a named page, the frame asks here for the exchange file; the
  // data-file state stays.
  MapCommand(cmd::kHasDataFile, [this] {
    // The data file did not open: the messages wait for one that does, as
    // on any start; the read begun at the start goes.
    if (m_bEarlyRead) {
      m_bEarlyRead = 0;
      m_store.DropLoad();
      RefreshView();  // the header and the status line no longer say it reads
      RunWaitingCommands();
    }
    if (m_pServices && m_pServices->GetCommandLinePage() != 5) WriteSmsFromExchangeFile(kExchangeFile, true);
  });
  MapCommand(smscmd::kViewerCopy, [this] { m_viewer.Copy(); });
  MapUpdateUI(smscmd::kViewerCopy, [this](ui::CmdUI& ui) {
    auto [a, b] = m_viewer.IsAlive() ? m_viewer.GetSel() : std::pair<int, int>{0, 0};
    ui.Enable(a != b);
  });
  MapCommand(smscmd::kViewerSelectAll, [this] { m_viewer.SetSel(0, -1); });
  MapUpdateUI(smscmd::kViewerSelectAll,
              [this](ui::CmdUI& ui) { ui.Enable(m_viewer.IsAlive() && m_viewer.GetWindowTextLength() > 0); });
  MapMessage(kStoreReadMessage, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    // The read begun at the start waits for the data file's open; a read
    // still running is not waited for here (a second notice comes).
    if (m_bEarlyRead || (m_store.IsLoading() && !m_store.IsLoadDone())) return 0;
    if (m_store.IsLoading() && !m_store.IsLoadOf(m_dataPath.c_str()))
      ReadStoreAgain();  // the file changed since the read began
    else
      FinishStoreRead();
    return 0;
  });
  for (uint32_t id : {57643u, 57635u, 57637u, 57632u}) {
    MapCommand(id, [] {});
    MapUpdateUI(id, [](ui::CmdUI& ui) { ui.Enable(false); });
  }
}

// ---- creation and layout ----

int CSmsView::OnCreate(ui::CreateStruct& cs) {
  if (CPageView::OnCreate(cs) < 0) return -1;
  ui::Rect client = GetClientRect();
  if (auto strip = ui::Resources::LoadBitmap(kFolderImagesBitmap)) m_treeImages.Create(*strip, 16, gdi::Rgb(255, 255, 255));
  ui::Rect treePlace{std::max(0, client.right - kTreeWidth), 0, client.right, std::max(client.bottom * 2 / 3, 120)};
  m_tree.Create(ui::WS_CHILD | ui::WS_BORDER | CFolderTree::kStyle, treePlace, this, CFolderTree::kId);
  m_tree.SetImageList(m_treeImages);
  m_tree.SetOwner(this);
  m_tree.SetCurrentFolder(m_nListType);
  m_folders.FillTree(m_tree, true);
  m_list.Create(CSMSListCtrl::kStyle, client, this, CSMSListCtrl::kId);
  m_list.Initialize();
  m_viewer.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::ES_MULTILINE |
                      ui::ES_AUTOVSCROLL | ui::ES_READONLY,
                  {0, 0, client.right, kViewerMinHeight}, this, CSMSEdit::kViewerId);
  m_viewer.SetViewerMode(this, MenuOwner());
  m_header.Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, client.right, CSMSHeaderLabel::kHeight}, this,
                  CSMSHeaderLabel::kId);
  m_header.SetFont(GetFont());

  PaneSlot tree;
  tree.window = m_tree.GetSafeHwnd();
  tree.dropDown = 1;
  tree.place = treePlace;
  AddPane(tree);
  ui::SipInfo sip;
  if (ui::InputPanel::GetInfo(sip)) {
    PaneSlot viewer;
    viewer.window = m_viewer.GetSafeHwnd();
    viewer.shown = client.Height() > kViewerShownAbove;
    viewer.fullHeight = 0;
    viewer.atTop = 0;
    viewer.place = {0, 0, client.right, std::max(kViewerMinHeight, client.Height() / 4)};
    AddPane(viewer);
    PaneSlot header;
    header.window = m_header.GetSafeHwnd();
    header.shown = 1;
    header.fullHeight = 0;
    header.atTop = 0;
    header.place = {0, 0, client.right, CSMSHeaderLabel::kHeight};
    AddPane(header);
    PaneSlot list;
    list.window = m_list.GetSafeHwnd();
    list.shown = 1;
    list.place = client;
    AddPane(list);
  }
  LayoutPanes();
  m_list.SetFocus();
  // The first page shows the messages: they are read on a worker while the
  // frame goes on with its start, and taken in when the data file opens.
  if (m_pServices && m_pServices->GetCurrentPage() == this && !m_store.IsLoaded()) {
    LoadSettings();
    m_bReadDeferred = 1;
    StartStoreRead();
    m_bEarlyRead = m_store.IsLoading();
  }
  return 0;
}

void CSmsView::OnSize(uint32_t type, int cx, int cy) {
  CPageView::OnSize(type, cx, cy);
  for (int i = 0; i < m_nPaneCount; ++i) {
    PaneSlot& pane = m_panes[static_cast<size_t>(i)];
    if (pane.window == m_viewer.GetSafeHwnd()) {
      pane.shown = cy > kViewerShownAbove;
      pane.place = {0, 0, cx, std::max(kViewerMinHeight, cy / 4)};
    } else if (pane.dropDown) {
      pane.place = {std::max(0, cx - kTreeWidth), 0, cx, std::max(cy * 2 / 3, 120)};
    }
  }
  if (m_list.IsAlive()) LayoutPanes();
}

void CSmsView::OnSetFocus(ui::Window*) {
  if (m_list.IsAlive()) m_list.SetFocus();
}

bool CSmsView::OnCmdMsg(uint32_t id, int code, void* extra, bool probe) {
  // The page's commands work on the messages: one given while they are
  // still read runs once they are in, in the order given. The frame's calls
  // at start are no user's commands.
  if (!probe && code == ui::CN_COMMAND && IsStoreReadPending() && id != cmd::kHasDataFile &&
      id != cmd::kShowQueryEdit && DispatchOwnMap(id, code, extra, true)) {
    m_waitingCommands.push_back(id);
    StartStoreRead();
    return true;
  }
  return CPageView::OnCmdMsg(id, code, extra, probe);
}

ui::Window* CSmsView::MenuOwner() {
  ui::Window* frame = GetTopLevel();
  return frame ? frame : this;
}

// ---- showing ----

void CSmsView::SetCurrentFolder(int folder) {
  m_nListType = folder;
  m_tree.SetCurrentFolder(folder);
  if (m_tree.IsAlive()) m_tree.SelectCurrentFolder();
}

void CSmsView::RefreshView() {
  ShowMessage(nullptr);
  if (m_list.IsAlive()) m_list.Fill(m_nListType);
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

void CSmsView::RefreshAndCount() {
  RefreshView();
  if (m_pServices) m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kRedrawBar, 0);
}

void CSmsView::ClearList() {
  if (m_list.IsAlive()) m_list.DeleteAllItems();
  ShowMessage(nullptr);
}

int CSmsView::GetSelectedCount() { return m_list.IsAlive() ? m_list.GetSelectedCount() : 0; }
int CSmsView::GetItemCount() { return m_list.IsAlive() ? m_list.GetItemCount() : 0; }

bool CSmsView::GetReadingText(WString& out) {
  if (!IsStoreReadPending()) return false;
  out = LoadText(kTextReadingStore);
  return true;
}

bool CSmsView::TakeFolderChange() {
  int folder = m_tree.GetCurrentFolder();
  if (folder == 0 || folder == m_nListType) return false;
  m_nListType = folder;
  return true;
}

void CSmsView::ShowPanes(int show) {
  if (show == ui::SW_SHOW && m_tree.IsAlive()) {
    m_folders.FillTree(m_tree, true);
    m_tree.SelectCurrentFolder();
  }
  CPageView::ShowPanes(show);
  // The drop-down pane lies over the list.
  if (show == ui::SW_SHOW && m_tree.IsAlive())
    m_tree.SetWindowPos(ui::HWND_TOP, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
}

void CSmsView::ShowView(int show, bool refresh) {
  if (show != ui::SW_SHOW) {
    ShowPanes(ui::SW_HIDE);
    ShowWindow(ui::SW_HIDE);
    return;
  }
  UpdateCommandBar();
  m_tree.SelectCurrentFolder();
  StartStoreRead();
  if (refresh) RefreshView();
  ShowWindow(ui::SW_SHOW);
}

void CSmsView::GetTitleText(WString& out) {
  out.clear();
  m_folders.GetName(m_nListType, out);
}

void CSmsView::DrawTitleBar(gdi::DC& dc, WString& text, const gdi::Brush& background) {
  DrawTitle(dc);
  DrawListTitle(dc, text, background);
}

WString CSmsView::TimeLine(const CSmsMessage* message) {
  WString line = LoadText(kTextTime);
  if (!message) return line;
  const SmsTimeStamp& t = message->m_record.timeStamp;
  // The handheld's short date: month/day/two-digit year.
  return line + Format("%02d:%02d:%02d", t.hour, t.minute, t.second) + u"   " +
         Format("%d/%d/%02d", t.month, t.day, (t.year + 2000) % 100);
}

void CSmsView::ShowMessage(CSmsMessage* message) {
  m_pShown = message;
  if (!message) {
    if (m_header.IsAlive()) m_header.SetTexts(IsStoreReadPending() ? LoadText(kTextReadingStore) : WString(), TimeLine(nullptr));
    if (m_viewer.IsAlive()) m_viewer.SetText(u"");
    return;
  }
  const SmsRecord& r = message->m_record;
  // A predefined text has no party; a message moved or imported into the
  // Messages folder or a user folder shows whom it came from or went to.
  // The phone's own stored outgoing messages carry their recipient where a
  // received one has its sender.
  bool toSomeone = CSmsStore::DirectionOf(*message) == SmsDirection::Sent ||
                   message->m_nFolder == SMS_FOLDER_SENT_PHONE ||
                   (message->m_nFolder == SMS_FOLDER_DELETED && r.destination[0]);
  NameNumber party;
  party.number = NumberText(toSomeone && r.destination[0] ? r.destination : r.otherParty);
  FindName(party.number.c_str(), party.name);
  WString line1 = LoadText(toSomeone ? kTextRecipients : kTextSender) + u":" + party.GetDisplayText();
  m_header.SetTexts(line1, TimeLine(message));
  // A page break shows as a line break; the message keeps its code.
  WString shown = CSMSListCtrl::ShownText(*message);
  std::replace(shown.begin(), shown.end(), u'\f', u'\n');
  m_viewer.SetText(CSmsMessage::AddCR(shown));
}

void CSmsView::OnActivateRow() { SendMessage(ui::WM_COMMAND, smscmd::kForwardRow, 0); }

// ---- names ----

void CSmsView::PrepareNames() {
  if (m_bFindInContacts) {
    uint32_t order = 0;
    // Missing, the default order 0.
    if (auto key = MainKey(false)) (void)platform::Registry::Instance().GetDword(*key, u"NameOrder", &order);
    m_nNameOrder = static_cast<int32_t>(order);
  }
  if (m_pServices && m_pServices->m_bContactsChanged) {
    m_nameCache.clear();
    m_pServices->m_bContactsChanged = 0;
  }
}

bool CSmsView::FindName(const char16_t* number, WString& name) {
  if (!number || !*number) return false;
  WString key = platform::ToLower(number);
  if (auto it = m_nameCache.find(key); it != m_nameCache.end()) {
    if (it->second.empty()) return false;
    name = it->second;
    return true;
  }
  WString found;
  if (m_bFindInContacts && m_pServices) m_pServices->LookupContactName(number, found, m_nNameOrder);
  if (found.empty()) {
    if (m_nameLookup)
      m_nameLookup(number, found);
    else if (m_pPhoneLink)
      m_pPhoneLink->GetNameForNumber(found, number);
  }
  m_nameCache.emplace(std::move(key), found);
  if (found.empty()) return false;
  name = found;
  return true;
}

// ---- settings ----

void CSmsView::LoadSettings() {
  auto& reg = platform::Registry::Instance();
  auto key = MainKey(false);
  if (!key) {
    m_store.SetReceiveMode(m_nReceiveMode);
    return;
  }
  uint32_t v = 0;
  if (reg.GetDword(*key, u"ReceiveMode", &v) == platform::RegResult::Ok) {
    m_nReceiveMode = v ? 1 : 0;
    uint32_t all = 0;
    m_bReloadAll = v && reg.GetDword(*key, u"ReadAll", &all) == platform::RegResult::Ok && all == 1;
  }
  m_store.SetReceiveMode(m_nReceiveMode);
  if (reg.GetDword(*key, u"SMSNote", &v) == platform::RegResult::Ok) m_bDeliveryReport = v == 1;
  m_store.SetDeliveryReport(m_bDeliveryReport);
  if (reg.GetDword(*key, u"Validity", &v) == platform::RegResult::Ok) m_nValidity = static_cast<int32_t>(v);
  m_settings.SetValidity(m_nValidity);
  m_store.SetValidity(CSmsSettings::ValidityMinutes(m_nValidity));
  if (reg.GetDword(*key, u"Remove0", &v) == platform::RegResult::Ok) m_bRemove0 = v != 0;
  WString path;
  if (reg.GetString(*key, u"SMSDATA", &path) == platform::RegResult::Ok && !path.empty()) m_dataPath = path;
  if (reg.GetDword(*key, u"FindNameInContacts", &v) == platform::RegResult::Ok) m_bFindInContacts = v != 0;
  m_bSignature = reg.GetDword(*key, u"SMSSignature", &v) == platform::RegResult::Ok && v != 0;
  // A signature switched on without its text keeps the empty one.
  if (m_bSignature) (void)reg.GetString(*key, u"SignatureContent", &m_signature);
}

void CSmsView::LoadViewSettings() {
  if (m_pServices && m_pServices->GetCommandLinePage() != 5) return;
  uint32_t folder = 0;
  auto key = MainKey(false);
  if (!key || platform::Registry::Instance().GetDword(*key, u"LastSelectedListType", &folder) != platform::RegResult::Ok)
    return;
  // The phonebook page writes the value too: only a folder of the table counts.
  int number = static_cast<int>(folder);
  if (number == 0 || !m_folders.Contains(number)) return;
  SetCurrentFolder(number);
}

void CSmsView::SaveViewSettings() {
  if (auto key = MainKey(true))
    // A view choice: a start without it shows the default folder.
    (void)platform::Registry::Instance().SetDword(*key, u"LastSelectedListType", static_cast<uint32_t>(m_nListType));
}

// ---- data file ----

bool CSmsView::SaveStore() {
  if (m_store.Save(m_dataPath.c_str(), false)) return true;
  TellSaveFailure();
  return false;
}

void CSmsView::TellSaveFailure() {
  // Closing the message box activates the frame, whose save would fail
  // and tell again: told once per change, tried again on the next.
  if (m_nToldChanges == m_store.Changes()) return;
  m_nToldChanges = m_store.Changes();
  theTextStore.MessageBox(kTextSaveFailed);
}

void CSmsView::SetAsideUnreadableStore() {
  if (m_bStoreFailureTold) return;
  // A link out of the data folder is not followed, so neither read nor set
  // aside; "0 Record(s)" alone would look like lost messages.
  const bool outside = platform::LeadsOutOfTheRoot(m_dataPath);
  if (!outside && !platform::DeviceFileExists(m_dataPath)) return;
  m_bStoreFailureTold = 1;
  // The damaged file stays as it is, under a name no later save takes;
  // the store starts afresh beside it.
  WString aside;
  for (int n = 1; n < 100 && aside.empty(); ++n) {
    WString name = m_dataPath + u".damaged" + (n > 1 ? platform::Utf8ToUtf16(std::to_string(n)) : WString());
    if (!platform::DeviceFileExists(name)) aside = name;
  }
  // The text names the files where it holds %1 and %2.
  auto tell = [](int id, std::initializer_list<WStringView> names) {
    WString text = LoadText(id);
    char16_t mark[] = u"%1";
    for (WStringView name : names) {
      if (size_t at = text.find(mark); at != WString::npos) text.replace(at, 2, name);
      ++mark[1];
    }
    ui::AppMessageBox(text, ui::MB_OK | ui::MB_ICONEXCLAMATION, static_cast<uint32_t>(id));
  };
  if (outside) {
    tell(kTextStoreIsLink, {m_dataPath});
    return;
  }
  if (!aside.empty() && platform::MoveDeviceFile(m_dataPath, aside) && m_store.Load(m_dataPath.c_str())) {
    tell(kTextStoreSetAside, {m_dataPath, aside});
    return;
  }
  tell(kTextStoreUnreadable, {m_dataPath});
}

void CSmsView::ImportRawFiles() {
  for (auto [path, folder] : {std::pair{kOutboxImport, SMS_FOLDER_OUTBOX}, std::pair{kSentImport, SMS_FOLDER_SENT}}) {
    if (m_store.ImportRawFile(path, folder, true)) continue;
    // Told once a run: the frame imports at every activation.
    if (!m_untakenImports.insert(path).second) continue;
    ui::AppMessageBox(platform::FormatText(LoadText(kTextImportUnread).c_str(), path), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                      kTextImportUnread);
  }
}

bool CSmsView::LoadStore() {
  const bool early = m_bEarlyRead != 0;
  m_bEarlyRead = 0;
  // Another data file opened while the messages are still read.
  if (!early) FinishStoreRead();
  LoadSettings();
  // A read of this file that is done is taken in before the first paint.
  if (early && m_store.IsLoading() && !(m_store.IsLoadDone() && m_store.IsLoadOf(m_dataPath.c_str()))) {
    // Begun with the setting as the page was made: another file by now, or
    // one written since, is read instead.
    if (!m_store.IsLoadOf(m_dataPath.c_str())) ReadStoreAgain();
    // The page is drawn saying that it reads; the messages come in once the
    // worker is done (its notice may have come already).
    ui::Window::Post(GetSafeHwnd(), kStoreReadMessage);
    return true;
  }
  // The messages of the page shown first are read before it is drawn.
  if (early || m_store.IsLoaded() || !IsAlive() || !m_pServices || m_pServices->GetCurrentPage() == this) {
    TakeInLoadedStore(m_store.Load(m_dataPath.c_str()));
    RunWaitingCommands();
    return true;
  }
  // Any other first page is drawn without them: they are read when the
  // page is first shown or a command needs them. A save killed in the last
  // run left its copy beside them: gone at the start all the same.
  CSmsStore::RemoveStaleCopies(m_dataPath.c_str());
  m_bReadDeferred = 1;
  return true;
}

void CSmsView::StartStoreRead() {
  if (!m_bReadDeferred) return;
  m_bReadDeferred = 0;
  // On a worker: the page shows that the messages are being read, and a
  // command given meanwhile runs once they are in.
  const ui::Handle page = GetSafeHwnd();
  m_store.BeginLoad(m_dataPath.c_str(), [page] { ui::Window::Post(page, kStoreReadMessage); });
  ShowMessage(nullptr);
}

void CSmsView::ReadStoreAgain() {
  m_store.DropLoad();
  m_bReadDeferred = 1;
  StartStoreRead();
}

void CSmsView::FinishStoreRead() {
  StartStoreRead();
  if (!m_store.IsLoading()) return;
  TakeInLoadedStore(m_store.FinishLoad());
  if (m_pServices && m_pServices->GetCurrentPage() == this)
    RefreshAndCount();
  else
    ShowMessage(nullptr);
  RunWaitingCommands();
}

void CSmsView::RunWaitingCommands() {
  std::vector<uint32_t> waiting;
  waiting.swap(m_waitingCommands);
  for (uint32_t id : waiting) SendMessage(ui::WM_COMMAND, id, 0);
}

void CSmsView::TakeInLoadedStore(bool read) {
  if (!read) SetAsideUnreadableStore();
  // Into the loaded store, so that the save below keeps them; their files
  // go only once that save succeeded.
  m_store.ImportPredefined(kPredefinedFile, SMS_FOLDER_MESSAGES);
  if (m_store.IsLoaded()) ImportRawFiles();
  if (m_store.IsDirty() && !m_store.Save(m_dataPath.c_str(), false))
    platform::DebugOutput("Kalumo: the message file could not be saved after loading\n");
  if (m_store.IsLoaded()) m_bFirstLoad = 0;
  if (m_tree.IsAlive()) {
    m_folders.FillTree(m_tree, true);
    m_tree.SelectCurrentFolder();
  }
  if (!m_folders.Contains(m_nListType)) SetCurrentFolder(SMS_FOLDER_INBOX);
}

bool CSmsView::OpenDataFile(WStringView) { return LoadStore(); }
bool CSmsView::NewDataFile(WStringView) { return LoadStore(); }

bool CSmsView::SaveDataFile(WStringView) {
  if (!m_store.IsDirty()) return true;
  // Messages in a store that was never read have no file to go to.
  return m_store.IsLoaded() && m_store.Save(m_dataPath.c_str(), false);
}

bool CSmsView::HasUnsavedChanges() { return m_store.IsDirty(); }

void CSmsView::OnFrameActivated() {
  // Before the first load the load itself takes the files.
  if (!m_store.IsLoaded()) return;
  ImportRawFiles();
  if (m_store.IsDirty()) SaveStore();
}

void CSmsView::AttachFrameServices(IFrameServices* services) {
  CPageView::AttachFrameServices(services);
  if (m_pPhoneLink) m_pPhoneLink->AddClient(&m_store);
}

// ---- commands ----

CSmsMessage* CSmsView::FirstSelected() {
  if (!m_list.IsAlive()) return nullptr;
  int row = m_list.GetNextItem(-1, ui::LVNI_SELECTED);
  return row >= 0 ? m_list.MessageAt(row) : nullptr;
}

bool CSmsView::SelectedIs(SmsDirection direction) {
  CSmsMessage* m = FirstSelected();
  // The Inbox and Sent are what they hold; the Outbox's and Deleted's
  // messages serve neither way.
  return m && (m_nListType == SMS_FOLDER_INBOX || m_nListType == SMS_FOLDER_SENT || m_nListType >= SMS_FOLDER_MESSAGES) &&
         CSmsStore::DirectionOf(*m) == direction;
}

bool CSmsView::ForwardAllowed() { return SelectedIs(SmsDirection::Received) || SelectedIs(SmsDirection::Sent); }

bool CSmsView::SelectedNumberDialable() {
  if (!SelectedIs(SmsDirection::Received)) return false;
  CSmsMessage* m = FirstSelected();
  WString number = NumberText(m->m_record.otherParty);
  // An alphanumeric sender is no number to call.
  return !number.empty() && CUiHelper::IsDialString(number);
}

bool CSmsView::OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) {
  auto* hdr = reinterpret_cast<ui::NMHDR*>(lParam);
  if (hdr && hdr->code == ui::GN_CONTEXTMENU && hdr->idFrom == CSMSListCtrl::kId) {
    ShowListMenu(reinterpret_cast<ui::NMRGINFO*>(hdr)->ptAction);
    if (result) *result = 1;
    return true;
  }
  return CPageView::OnNotify(wParam, lParam, result);
}

void CSmsView::ShowListMenu(ui::Point screen) {
  ui::Menu menu;
  menu.AppendMenu(ui::MF_STRING, smscmd::kDelete, LoadText(kTextDeleteItem));
  SmsDirection direction = IsShown(SMS_FOLDER_SENT)    ? SmsDirection::Sent
                           : IsShown(SMS_FOLDER_INBOX) ? SmsDirection::Received
                           : SelectedIs(SmsDirection::Sent)
                               ? SmsDirection::Sent
                               : SelectedIs(SmsDirection::Received) ? SmsDirection::Received : SmsDirection::Unknown;
  if (direction == SmsDirection::Sent) {
    menu.AppendMenu(ui::MF_SEPARATOR);
    menu.AppendMenu(ui::MF_STRING, smscmd::kForward, LoadText(kTextForward));
  } else if (direction == SmsDirection::Received) {
    menu.AppendMenu(ui::MF_SEPARATOR);
    menu.AppendMenu(ui::MF_STRING, smscmd::kDialer, LoadText(kTextDialer));
    menu.AppendMenu(ui::MF_SEPARATOR);
    menu.AppendMenu(ui::MF_STRING, smscmd::kReply, LoadText(kTextReply));
    menu.AppendMenu(ui::MF_STRING, smscmd::kForward, LoadText(kTextForward));
    menu.AppendMenu(ui::MF_STRING, smscmd::kUseNumber, LoadText(kTextUseNumberItem));
  }
  menu.TrackPopupMenu(ui::TPM_LEFTALIGN, screen.x, screen.y, MenuOwner());
}

void CSmsView::OnDelete() {
  if (!m_list.IsAlive() || m_list.GetSelectedCount() == 0) return;
  if (theTextStore.MessageBox(kTextDeleteSelected, CTextStore::kMbYesNo) != ui::IDYES) return;
  std::vector<int> rows;
  for (int row = m_list.GetNextItem(-1, ui::LVNI_SELECTED); row >= 0; row = m_list.GetNextItem(row, ui::LVNI_SELECTED))
    rows.push_back(row);
  // The rows go as one: the list is filled anew with what is left (in its
  // order), which costs O(n) where taking rows out one by one is O(n^2).
  m_list.m_bDeleting = 1;
  for (int row : rows) {
    CSmsMessage* m = m_list.MessageAt(row);
    if (!m) continue;
    if (m_nListType == SMS_FOLDER_DELETED)
      m_store.DeleteMessage(m);
    else
      m_store.MoveMessage(m, SMS_FOLDER_DELETED);
  }
  m_list.Fill(m_nListType);
  // The row that followed the last deleted one.
  int count = m_list.GetItemCount();
  int after = std::min(rows.back() - static_cast<int>(rows.size()) + 1, count - 1);
  m_list.SetItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  if (after >= 0) {
    m_list.SetSelectionMark(after);
    m_list.SetItemState(after, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    m_list.EnsureVisible(after);
  }
  m_list.m_bDeleting = 0;
  ShowMessage(after >= 0 ? m_list.MessageAt(after) : nullptr);
  SaveStore();
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

void CSmsView::OnUseNumber() {
  if (!SelectedNumberDialable() || !m_pServices) return;
  for (CSmsMessage* m : m_list.SelectedMessages()) {
    m_numberToUse = NumberText(m->m_record.otherParty);
    m_pServices->SetNumberToUse(m_numberToUse.c_str());
    m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kUseNumber, 0);
  }
}

void CSmsView::OnDial() {
  if (!SelectedNumberDialable() || !m_pServices) return;
  // The dialer page makes the call, so that it shows the line, logs the call
  // and ends it.
  WString number = NumberText(FirstSelected()->m_record.otherParty), name;
  FindName(number.c_str(), name);
  DialOnDialerPage(*m_pServices, number, name);
}

void CSmsView::OnSelectAll() {
  if (!m_list.IsAlive()) return;
  m_list.SetItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
}

void CSmsView::OnCopyMove() {
  std::vector<CSmsMessage*> selected = m_list.SelectedMessages();
  if (selected.empty()) return;
  CFolderDlg dialog(m_folders, this);
  dialog.m_pStore = &m_store;
  dialog.m_dataPath = m_dataPath;
  dialog.m_nCurrentFolder = m_nListType;
  dialog.m_pServices = m_pServices;
  dialog.m_messages = selected;
  dialog.m_nMode = CFolderDlg::kCopyMove;
  dialog.DoModal();
  m_folders.FillTree(m_tree, true);
  m_tree.SelectCurrentFolder();
  RefreshView();
}

bool CSmsView::RunSender(CNameNumberArray recipients, WString text) {
  // Another program's request comes without a command of the page.
  FinishStoreRead();
  intptr_t result;
  {
    CSenderDlg dialog(this, this);
    dialog.m_recipients = std::move(recipients);
    dialog.m_initialText = std::move(text);
    result = dialog.DoModal();
  }
  // A store that is not loaded yet takes the first load's file into it
  // first; saved now, that file would be lost.
  if (m_store.IsLoaded() && m_store.IsDirty()) SaveStore();
  return result == ui::IDOK;
}

void CSmsView::OnWrite() {
  CNameNumberArray recipients;
  if (m_pServices) m_pServices->TakePendingRecipients(&recipients);
  if (!RunSender(std::move(recipients), {})) return;
  if (IsShown(SMS_FOLDER_OUTBOX) || IsShown(SMS_FOLDER_SENT)) RefreshView();
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

void CSmsView::OnReply() {
  if (!SelectedIs(SmsDirection::Received)) return;
  CNameNumberArray recipients;
  for (CSmsMessage* m : m_list.SelectedMessages()) {
    if (CSmsStore::DirectionOf(*m) != SmsDirection::Received) continue;
    NameNumber party;
    party.number = NumberText(m->m_record.otherParty);
    if (m_nameLookup)
      m_nameLookup(party.number.c_str(), party.name);
    else if (m_pPhoneLink)
      m_pPhoneLink->GetNameForNumber(party.name, party.number.c_str());
    recipients.Add(party);
  }
  if (recipients.IsEmpty()) return;
  RunSender(std::move(recipients), {});
}

void CSmsView::OnForward() {
  CSmsMessage* original = FirstSelected();
  if (!original) return;
  CNameNumberArray recipients;
  const bool outbox = IsShown(SMS_FOLDER_OUTBOX);
  if (outbox) recipients.Add(NameNumber{WString(), NumberText(original->m_record.destination)});
  if (!RunSender(std::move(recipients), CSmsMessage::AddCR(original->GetText()))) return;
  if (outbox) {
    // The dialog filed the edited version.
    m_store.DeleteMessage(original);
    RefreshView();
  } else if (IsShown(SMS_FOLDER_SENT)) {
    RefreshView();
  }
  if (m_store.IsLoaded() && m_store.IsDirty()) SaveStore();
  if (m_pServices) m_pServices->ShowRecordCount(GetItemCount());
}

void CSmsView::OnManageFolders() {
  CFolderDlg dialog(m_folders, this);
  dialog.m_pStore = &m_store;
  dialog.m_dataPath = m_dataPath;
  dialog.m_nCurrentFolder = m_nListType;
  dialog.m_pServices = m_pServices;
  dialog.m_nMode = CFolderDlg::kManage;
  dialog.DoModal();
  m_folders.FillTree(m_tree, true);
  if (!m_folders.Contains(m_nListType)) {
    SetCurrentFolder(SMS_FOLDER_INBOX);
    RefreshAndCount();
  }
  m_tree.SelectCurrentFolder();
  if (m_store.IsDirty()) SaveStore();
}

// ---- jobs ----

WString CSmsView::ProgressText(const ProgressStatus::Snapshot& s) {
  // A total the phone has not told (0) is not shown as one.
  auto counted = [&](int textId) {
    return LoadText(textId) + u" " +
           (s.total > 0 ? Format("%d/%d...", s.current, s.total, 0) : Format("%d...", s.current, 0, 0));
  };
  switch (s.state) {
    case PROGRESS_CONNECTING:
      return LoadText(kTextConnecting);
    case PROGRESS_CHECKING:
      return LoadText(kTextChecking) + LoadText(kTextPhoneMemory + s.memory) + u"...";
    case PROGRESS_DISCONNECTING:
      return LoadText(kTextDisconnecting);
    case PROGRESS_READING_MESSAGES:
      return counted(kTextReadingSms);
    case PROGRESS_SENDING_MESSAGES:
      return counted(kTextSending);
    case PROGRESS_DELETING_MESSAGES:
      return counted(kTextDeleting);
    default:
      return {};
  }
}

int CSmsView::SmsJobThread(CSyncProgressDlg& dialog, int job) {
  dialog.SetStatusText(LoadText(kTextPreparing));
  bool ok = true;
  if (job == kJobSend || job == kJobSendReceive) ok = m_store.SendFolder(SMS_FOLDER_OUTBOX, SMS_FOLDER_SENT);
  if (job == kJobSendReceive && ok && !dialog.job.cancelRequested) platform::Clock::Sleep(1000);
  if ((job == kJobReceive || job == kJobSendReceive) && ok) {
    ok = m_store.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, m_bReloadAll.load());
    // Only a read that succeeded has brought everything.
    if (ok) m_bReloadAll = false;
  }
  dialog.SetStatusText(u"");
  return ok ? 1 : 0;
}

void CSmsView::SmsJobProgress(CSyncProgressDlg& dialog) {
  ProgressStatus::Snapshot s;
  m_store.GetProgress(&s);
  WString text = dialog.job.connectWait.Text(s.state);
  if (text.empty()) text = ProgressText(s);
  if (!text.empty())
    if (ui::Window* status = dialog.GetDlgItem(CSyncProgressDlg::kStatusId)) status->SetWindowText(text);
  if (s.state == PROGRESS_READING_MESSAGES || s.state == PROGRESS_DELETING_MESSAGES)
    dialog.SetProgress(s.totalKnown, s.total, s.current);
  dialog.StepAnimation(s.memory != 0);
  m_store.ReleaseProgress();
}

void CSmsView::RunJob(int job) {
  if (!m_pServices || !m_pServices->IsDataFileOpen()) return;
  if (!PromptPhoneReady(kTextIrReady)) return;
  const bool reloadAllAtStart = m_bReloadAll.load();
  int result = 0;
  bool cancelled = false;
  platform::ClearPortOpenFailure();
  {
    CSyncProgressDlg dialog(this);
    dialog.job.operation = job;
    dialog.job.workerRoutine = [this, job](CSyncProgressDlg& d) { return SmsJobThread(d, job); };
    dialog.job.timerRoutine = [this](CSyncProgressDlg& d) { SmsJobProgress(d); };
    dialog.job.cancelRoutine = [this](CSyncProgressDlg&) { m_store.Cancel(); };
    dialog.DoModal();
    result = dialog.job.result;
    cancelled = dialog.job.cancelRequested != 0;
  }
  // Whatever the result: what was read or sent must survive a crash.
  bool saved = m_store.Save(m_dataPath.c_str(), false);
  if (result) {
    if (job != kJobSend && m_nReceiveMode == 1 && reloadAllAtStart)
      // Unkept, the next run reads everything again: slower, nothing lost.
      if (auto key = MainKey(true)) (void)platform::Registry::Instance().SetDword(*key, u"ReadAll", 0);
    if (job != kJobReceive) ui::MessageBeep(kJobBeep);
  } else if (!cancelled) {
    // A run the user stopped failed by no fault of the link.
    TellLinkFailure(job == kJobReceive ? kTextNoConnection : kTextSendFailed);
  }
  if (!saved) TellSaveFailure();
  if (job == kJobReceive && result) {
    SetCurrentFolder(SMS_FOLDER_INBOX);
    RefreshAndCount();
  } else if ((job == kJobSend && (IsShown(SMS_FOLDER_OUTBOX) || IsShown(SMS_FOLDER_SENT))) ||
             (job == kJobSendReceive && (IsShown(SMS_FOLDER_INBOX) || IsShown(SMS_FOLDER_SENT))) || !result) {
    RefreshView();
  }
}
