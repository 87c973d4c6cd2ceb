#include "app/shell/CMainFrame.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "app/shell/CAboutDlg.h"
#include "app/shell/CDocFileDialog.h"
#include "app/shell/CPlaceholderPage.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/HelpViewer.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/ShellBitmaps.h"
#include "app/shell/ShellPaths.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/LinkFailure.h"
#include "phone/CConnectionManager.h"
#include "platform/core/Debug.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/core/Registry.h"
#include "platform/core/TerminationWatch.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr const char16_t* kLastFolderIndex = u"LastFolderIndex";
constexpr const char16_t* kTheLastFile = u"TheLastFile";
constexpr const char16_t* kDataFileFilter = u"Kalumo File (*.klf)|*.klf||";
constexpr uint32_t kNoticeTimer = 0x4B31;
constexpr uint32_t kNoticeTimerMs = 500;
constexpr uint32_t kIndexSaveTimer = 0x4B32;
constexpr uint32_t kIndexSaveTimerMs = 200;
constexpr uint32_t kTerminateTimer = 0x4B33;
constexpr uint32_t kTerminateTimerMs = 200;
constexpr int kTerminateWaitLimit = 25;
// A phone job asked to end after its command in flight is cut after this
// many rounds (3 s), so that the whole end stays within a log-out's patience.
constexpr int kTerminateGentleRounds = 15;
constexpr uint32_t kMsgEndProgram = ui::WM_USER + 0x3A0;
constexpr uint32_t kMsgTerminateRequest = ui::WM_USER + 0x3A1;
// Texts of our own where the frame would otherwise stay silent.
constexpr int kTextSaveFailedExit = 65290;
constexpr int kTextDataFileNotSaved = 65296;
constexpr int kTextCopyFailed = 65291;
constexpr int kTextMessagesSaveFailedExit = 65298;
constexpr int kTextBothSaveFailedExit = 65299;
constexpr int kTextSettingsFileUnread = 65403;
constexpr int kTextModelListUnread = 65404;
constexpr int kTextModelListCut = 65410;
constexpr int kTextIndexUnwritable = 65293;
constexpr uint32_t kMsgTellIndexUnwritable = ui::WM_USER + 0x3A2;
constexpr uint32_t kMsgIgnored = 0x010C;
constexpr int kDialerPage = 2;
constexpr int kMessagePage = 1;

// The command-line words in the order they are compared, with their pages.
constexpr std::pair<const char16_t*, int> kPageWords[] = {
    {u"Load0", 0}, {u"Load1", 1}, {u"Load4", 2}, {u"Load3", 3}, {u"Load2", 4}};

std::array<CMainFrame::PageCreator, IFrameServices::kPageCount>& Creators() {
  static std::array<CMainFrame::PageCreator, IFrameServices::kPageCount> creators{};
  return creators;
}

CMainFrame::RecipientPickerCreator& RecipientPicker() {
  static CMainFrame::RecipientPickerCreator creator = nullptr;
  return creator;
}

bool Contains(const ui::Rect& r, ui::Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

auto MainKey() { return platform::Registry::Instance().CreateKey(CMainFrame::kRegistryKey); }

}  // namespace

void CMainFrame::SetRecipientPickerCreator(RecipientPickerCreator creator) { RecipientPicker() = creator; }

void CMainFrame::SetPageCreator(int index, PageCreator creator) {
  if (index >= 0 && index < kPageCount) Creators()[static_cast<size_t>(index)] = creator;
}

int CMainFrame::PageOfWord(WStringView word) {
  if (word.empty()) return 5;
  for (const auto& [text, page] : kPageWords)
    if (platform::EqualsNoCase(word, text)) return page;
  return 5;
}

CMainFrame::CMainFrame() {
  AddShellStrings();
  RegisterShellBitmaps();
  ui::Resources::AddAccelerators(
      kFrameResource, {{ui::FVIRTKEY | ui::FCONTROL, 'A', static_cast<uint16_t>(cmd::kAtCommand)},
                       {ui::FVIRTKEY | ui::FCONTROL, 'C', 57634},
                       {ui::FVIRTKEY | ui::FCONTROL, 'N', static_cast<uint16_t>(cmd::kNewDataFile)},
                       {ui::FVIRTKEY | ui::FCONTROL, 'O', static_cast<uint16_t>(cmd::kOpenDataFile)},
                       {ui::FVIRTKEY | ui::FCONTROL, 'Q', static_cast<uint16_t>(cmd::kExit)},
                       {ui::FVIRTKEY | ui::FCONTROL, 'S', static_cast<uint16_t>(cmd::kSaveDataFile)},
                       {ui::FVIRTKEY | ui::FCONTROL, 'V', 57637},
                       {ui::FVIRTKEY | ui::FCONTROL, 'X', 57635},
                       {ui::FVIRTKEY | ui::FCONTROL, 'Z', 57643}});
  MapCommands();
}

CMainFrame::~CMainFrame() {
  // What is left of the exit has nothing to save: a request to end ends it.
  platform::TerminationWatch::SetHandler([] { ui::PostQuitMessage(0); });
  // The pages go while the frame's members they reach still exist.
  for (CPageView*& page : m_pages) {
    if (page && page->IsAlive()) page->DestroyWindow();
    delete page;
    page = nullptr;
  }
  if (IsAlive()) DestroyWindow();
}

void CMainFrame::MapCommands() {
  MapCommand(cmd::kNewDataFile, [this] { OnNewDataFile(); });
  MapCommand(cmd::kOpenDataFile, [this] { OnOpenDataFile(); });
  MapCommand(cmd::kSaveDataFile, [this] {
    if (!OnSaveDataFile()) TellSaveFailure();
  });
  MapCommand(cmd::kSaveAs, [this] { OnSaveAs(); });
  MapCommand(cmd::kSettings, [this] {
    if (m_bDataFileOpen) m_phoneLink.ShowSettings();
  });
  // Either fails when the port will not open or another operation still
  // uses the phone: the note says which.
  MapCommand(cmd::kConnect, [this] {
    ClearLinkFailure();
    if (!m_phoneLink.Connect()) TellLinkFailure(kTextLinkDown);
  });
  MapCommand(cmd::kDisconnect, [this] {
    ClearLinkFailure();
    if (!m_phoneLink.Disconnect()) TellLinkFailure(kTextNotDisconnected);
  });
  MapCommand(cmd::kOptions, [] {});
  MapCommand(cmd::kAtCommand, [this] { m_phoneLink.ShowAtCommandDialog(); });
  MapCommand(cmd::kHelp, [] { ShowProgramHelp(); });
  MapMessage(WM_HELP_NOT_SHOWN, [](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    TellHelpNotShown();
    return 0;
  });
  MapCommand(cmd::kExit, [this] { OnAppExit(); });
  MapCommand(cmd::kWriteSms, [this] { BroadcastCommand(cmd::kWriteSms); });
  MapCommand(cmd::kReadDatafile, [this] { OnReadDatafile(); });
  MapCommand(cmd::kSwitchView, [this] { OnSwitchView(); });
  MapCommand(cmd::kShowTheFirstView, [this] { OnShowTheFirstView(); });
  const std::pair<uint32_t, int> disp[] = {
      {cmd::kDispPB, 0}, {cmd::kDispSMS, 1}, {cmd::kDisplayDialer, 2}, {cmd::kDispLOGO, 3}, {cmd::kDispRT, 4}};
  for (const auto& [id, page] : disp) {
    int target = page;
    MapCommand(id, [this, target] {
      m_functionList.m_nSelected = target;
      SendMessage(ui::WM_COMMAND, cmd::kSwitchView, 0);
    });
  }
  MapCommand(cmd::kFind, [this] {
    if (CPageView* page = GetCurrentPage()) page->ApplyFindMode();
  });
  MapCommand(cmd::kUseNumber, [this] { BroadcastCommand(cmd::kUseNumber); });
  MapCommand(cmd::kRedrawBar, [this] {
    if (m_queryBar.IsAlive()) m_queryBar.RedrawWindow();
  });
  MapCommand(cmd::kRedrawPhoneList, [this] { BroadcastCommand(cmd::kRedrawPhoneList); });
  MapCommand(cmd::kShowFunctionList, [this] { m_functionList.Show(ui::SW_SHOW); });
  MapCommand(cmd::kShowStatus, [this] { OnShowStatus(); });
  MapCommand(cmd::kHideStatus, [this] { OnHideStatus(); });

  auto needsDataFile = [this](ui::CmdUI& ui) { ui.Enable(m_bDataFileOpen != 0); };
  for (uint32_t id : {cmd::kSaveAs, cmd::kSaveDataFile, cmd::kSettings, cmd::kSyncPhone, cmd::kSyncOutlook,
                      cmd::kImportData, cmd::kDataCommand32854, cmd::kOptions})
    MapUpdateUI(id, needsDataFile);
  MapUpdateUI(cmd::kConnect, [this](ui::CmdUI& ui) {
    if (m_phoneLink.IsConnected()) {
      ui.Enable(false);
      return;
    }
    int explicitConnect = 0;
    m_phoneLink.GetLinkOnDemand(&explicitConnect);
    ui.Enable(m_bDataFileOpen && explicitConnect);
  });
  MapUpdateUI(cmd::kDisconnect, [this](ui::CmdUI& ui) { ui.Enable(m_phoneLink.IsConnected()); });

  MapMessage(kMsgIgnored, [](ui::WPARAM, ui::LPARAM) -> ui::LRESULT { return 0; });
  MapMessage(WM_DBNOTIFICATION, [this](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
    pim::ChangeNotice notice;
    if (!ReadDatabaseNotice(l, notice)) return 0;
    if (notice.code == 1025 || notice.code == 1027 || notice.code == 1030) {
      m_contactIndex.OnDatabaseChange(static_cast<int32_t>(notice.record), static_cast<int32_t>(notice.database), notice.code);
      m_bContactsChanged = 1;
      if (!m_bIndexSavePending) SetTimer(kIndexSaveTimer, kIndexSaveTimerMs);
      m_bIndexSavePending = true;
    }
    return 0;
  });
  MapMessage(WM_PHONE_NEW_SMS, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnNewSmsNotice();
    return 0;
  });
  MapMessage(WM_PHONE_CALLER_ID, [this](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    for (CPageView* page : m_pages)
      if (page && page->IsAlive()) page->SendMessage(WM_PHONE_CALLER_ID, w, l);
    return 0;
  });
  MapMessage(WM_PHONE_CALL_CONNECTED, [this](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    if (CPageView* page = GetCurrentPage(); page && page->IsAlive()) page->SendMessage(WM_PHONE_CALL_CONNECTED, w, l);
    return 0;
  });
  MapMessage(WM_PHONE_CALL_ENDED, [this](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
    // The dialer keeps the line's state, so it hears the end of a call
    // also while another page is shown.
    CPageView* current = GetCurrentPage();
    if (current && current->IsAlive()) current->SendMessage(WM_PHONE_CALL_ENDED, w, l);
    CPageView* dialer = GetPage(kDialerPage);
    if (dialer && dialer != current && dialer->IsAlive()) dialer->SendMessage(WM_PHONE_CALL_ENDED, w, l);
    return 0;
  });
  MapMessage(kMsgTellIndexUnwritable, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    ui::AppMessageBox(platform::FormatText(LoadText(kTextIndexUnwritable).c_str(),
                                           platform::Utf8ToUtf16(m_unwritableIndex).c_str()),
                      ui::MB_OK, kTextIndexUnwritable);
    return 0;
  });
  MapMessage(kMsgEndProgram, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    DestroyWindow();
    return 0;
  });
  MapMessage(kMsgTerminateRequest, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnTerminateRequest();
    return 0;
  });
}

bool CMainFrame::OnCmdMsg(uint32_t id, int code, void* extra, bool probe) {
  CPageView* page = GetCurrentPage();
  if (page && page->IsAlive() && page->OnCmdMsg(id, code, extra, probe)) return true;
  return ui::FrameWindow::OnCmdMsg(id, code, extra, probe);
}

bool CMainFrame::PreCreateWindow(ui::CreateStruct& cs) {
  ui::InputPanel::Hide();
  return ui::FrameWindow::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(ui::CreateStruct& cs) {
  if (ui::FrameWindow::OnCreate(cs) < 0) return -1;
  uint32_t last = 0;
  // Missing, "last" stays 0: the phonebook.
  if (auto key = MainKey()) (void)platform::Registry::Instance().GetDword(*key, kLastFolderIndex, &last);
  // A damaged value names no page: the phonebook comes first.
  m_nCurrentPage = last < static_cast<uint32_t>(kPageCount) ? static_cast<int32_t>(last) : 0;
  ui::Rect client = GetClientRect();
  m_nClientWidth = client.Width();

  m_statusPanel.Create(ui::WS_CHILD | ui::WS_VISIBLE, this, kStatusLineId);
  CreatePages();
  if (!m_commandBar.Create(this, kCommandBarStyle, kCommandBarId)) return -1;
  m_queryBar.Create(this, ui::Rect{0, m_nTitleTop, m_nClientWidth, m_nTitleTop + kTitleBarHeight}, this, kTitleBarId);
  m_functionList.Create(m_nTitleTop + kTitleBarHeight, this, kFunctionListId);
  ui::Handle self = GetSafeHwnd();
  m_contactIndex.Open([self](const pim::ChangeNotice& notice) { PostDatabaseNotice(self, notice); });
  TellIfIndexUnwritable();
  SizePages();

  SendMessage(ui::WM_COMMAND, cmd::kShowTheFirstView, 0);
  PostMessage(ui::WM_COMMAND, cmd::kReadDatafile, 0);
  platform::TerminationWatch::SetHandler([self] { ui::Window::Post(self, kMsgTerminateRequest, 0, 0); });
  return 0;
}

void CMainFrame::TellIfIndexUnwritable() {
  // Told once the frame shows: names are still found, from the table that
  // was built in memory.
  if (auto where = m_contactIndex.TakeUnwritableFile()) {
    m_unwritableIndex = *where;
    PostMessage(kMsgTellIndexUnwritable, 0, 0);
  }
}

void CMainFrame::CreatePages() {
  m_nCommandLinePage = PageOfWord(m_commandLineWord);
  for (int i = 0; i < kPageCount; ++i) {
    PageCreator creator = Creators()[static_cast<size_t>(i)];
    CPageView* page = creator ? creator() : nullptr;
    SetPage(i, page ? page : new CPlaceholderPage(i));
  }
  if (m_nCommandLinePage != 5) m_nCurrentPage = m_nCommandLinePage;
  ui::Rect client = GetClientRect();
  int top = m_nTitleTop + kTitleBarHeight;
  int bottom = client.bottom - (m_statusPanel.IsAlive() ? m_statusPanel.BarHeight() : 0);
  for (int i = 0; i < kPageCount; ++i) {
    CPageView* page = m_pages[static_cast<size_t>(i)];
    page->AttachFrameServices(this);
    page->m_nPageIndex = i;
    uint32_t style = kPageStyle;
    int height = bottom - top;
    ui::SipInfo sip;
    if (i == kMessagePage && height < 200 && ui::InputPanel::GetInfo(sip) && sip.shown) {
      height += sip.panel.Height();
      style &= ~ui::WS_CLIPCHILDREN;
    }
    page->Create(u"", style, ui::Rect{0, top, client.Width(), top + height}, this, kTitleBarId + static_cast<uint32_t>(i));
  }
}

void CMainFrame::SizePages() {
  ui::Rect client = GetClientRect();
  int top = m_bStatusShown ? m_nTitleTop + kTitleBarHeight : 0;
  int bottom = client.bottom;
  if (m_bStatusShown && m_statusPanel.IsAlive()) bottom = ScreenToClient(m_statusPanel.GetWindowRect()).top;
  for (CPageView* page : m_pages)
    if (page && page->IsAlive())
      page->MoveView(ui::HWND_BOTTOM, 0, top, client.Width(), std::max(0, bottom - top), ui::SWP_NOACTIVATE);
}

void CMainFrame::OnSize(uint32_t type, int cx, int cy) {
  ui::SipInfo sip;
  if (!ui::InputPanel::GetInfo(sip)) return;
  if (m_statusPanel.IsAlive()) m_statusPanel.Reposition();
  m_nClientWidth = cx;
  if (m_queryBar.IsAlive()) m_queryBar.MoveWindow(0, m_nTitleTop, cx, kTitleBarHeight);
  SizePages();
  ui::FrameWindow::OnSize(type, cx, cy);
}

void CMainFrame::OnShowStatus() {
  m_queryBar.ShowWindow(ui::SW_SHOW);
  m_statusPanel.ShowWindow(ui::SW_SHOW);
  m_bStatusShown = 1;
  SizePages();
}

void CMainFrame::OnHideStatus() {
  m_statusPanel.ShowWindow(ui::SW_HIDE);
  m_queryBar.ShowWindow(ui::SW_HIDE);
  m_bStatusShown = 0;
  ui::Rect client = GetClientRect();
  if (CPageView* page = GetCurrentPage(); page && page->IsAlive())
    page->MoveView(ui::HWND_TOP, 0, 0, client.Width(), client.Height(), ui::SWP_NOACTIVATE);
}

void CMainFrame::OnSetFocus(ui::Window* old) {
  if (CPageView* page = GetCurrentPage(); page && page->IsAlive()) {
    page->SetFocus();
    return;
  }
  ui::FrameWindow::OnSetFocus(old);
}

bool CMainFrame::OnHelpInfo() {
  ShowProgramHelp();
  return true;
}

void CMainFrame::OnShowTheFirstView() {
  m_functionList.m_nSelected = m_nCurrentPage;
  CPageView* page = GetCurrentPage();
  if (!page) return;
  SetActiveView(page);
  page->LoadViewSettings();
  if (m_queryBar.IsAlive()) m_queryBar.RedrawWindow();
  page->ShowView(ui::SW_SHOW, false);
  if (m_commandBar.IsAlive()) m_commandBar.RedrawWindow();
  page->SetFocus();
  for (CPageView* p : m_pages)
    if (p && p->IsAlive()) p->ShowQueryEdit(false);
  BroadcastCommand(cmd::kShowQueryEdit);
}

void CMainFrame::OnSwitchView() {
  m_functionList.Show(ui::SW_HIDE);
  int requested = m_functionList.m_nSelected;
  if (requested < 0 || requested >= kPageCount || !GetPage(requested)) return;
  if (requested == m_nCurrentPage) return;
  ui::InputPanel::Hide();
  if (CPageView* old = GetCurrentPage()) old->ShowView(ui::SW_HIDE, true);
  if (m_commandBar.IsAlive()) m_commandBar.RedrawWindow();
  m_nCurrentPage = requested;
  if (m_queryBar.IsAlive()) m_queryBar.RedrawWindow();
  CPageView* page = GetCurrentPage();
  SetActiveView(page);
  page->ShowView(ui::SW_SHOW, true);
  page->SetFocus();
  BroadcastCommand(cmd::kShowQueryEdit);
  ShowRecordCount(page->GetItemCount());
}

void CMainFrame::WriteLastFile() {
  auto key = MainKey();
  // Unkept, the next start would open another file than this one.
  if (!key || platform::Registry::Instance().SetString(*key, kTheLastFile, m_dataFilePath) != platform::RegResult::Ok)
    TellSettingNotKept();
}

WString CMainFrame::OpenDataFilePath() const { return m_bDataFileOpen ? m_dataFilePath : WString(); }

void CMainFrame::SaveViewState() {
  WriteLastFolderIndex();
  if (CPageView* page = GetCurrentPage()) page->SaveViewSettings();
}

void CMainFrame::WriteLastFolderIndex() {
  if (auto key = MainKey())
    // A view choice: a start without it shows the first page.
    (void)platform::Registry::Instance().SetDword(*key, kLastFolderIndex, static_cast<uint32_t>(m_nCurrentPage));
}

void CMainFrame::RefreshAndCount() {
  if (CPageView* page = GetCurrentPage()) {
    page->RefreshView();
    ShowRecordCount(page->GetItemCount());
  }
}

bool CMainFrame::OpenProfileForDataFile(WStringView path) {
  WString base = StripExtension(path);
  bool opened = m_phoneLink.OpenProfile(base.c_str());
  // A file beside the data file that failed is named, so the data file is
  // not taken for damaged.
  int warnings = m_phoneLink.ProfileLoadWarnings();
  auto tell = [](int id, const WString& text) {
    ui::AppMessageBox(text, ui::MB_OK | ui::MB_ICONEXCLAMATION, static_cast<uint32_t>(id));
  };
  if (warnings & CConnectionManager::kModelListUnread)
    tell(kTextModelListUnread, platform::FormatText(LoadText(kTextModelListUnread).c_str(), WString(path).c_str()));
  else if (warnings & CConnectionManager::kModelListDamaged)
    tell(kTextModelListCut, platform::FormatText(LoadText(kTextModelListCut).c_str(), WString(path).c_str()));
  else if (opened && (warnings & CConnectionManager::kSettingsFileUnread))
    tell(kTextSettingsFileUnread, platform::FormatText(LoadText(kTextSettingsFileUnread).c_str(),
                                                       (base + u".kld").c_str(), WString(path).c_str()));
  return opened;
}

void CMainFrame::OnReadDatafile() {
  platform::Registry::Instance().SetWritesSynced(true);
  if (!m_phoneLink.LoadAccessLibrary()) ui::AppMessageBox(u"Unable to find Profile file!", ui::MB_OK);
  m_dataFilePath.clear();
  if (auto key = platform::Registry::Instance().OpenKey(kRegistryKey))
    // A missing value leaves the path empty: the start offers a new file.
    (void)platform::Registry::Instance().GetString(*key, kTheLastFile, &m_dataFilePath);
  // A settings store started afresh names no file: the first data file,
  // when it is there, is opened rather than offered for replacing.
  WString firstDataFile = WString(kDefaultDataFolder) + u"\\" + kDefaultDataFileName;
  if (m_dataFilePath.empty() && platform::DeviceFileExists(firstDataFile)) m_dataFilePath = firstDataFile;
  // A save killed in the last run left its copy beside the data file.
  WString dataFolder = m_dataFilePath.empty() ? WString(kDefaultDataFolder)
                                              : m_dataFilePath.substr(0, m_dataFilePath.find_last_of(u'\\'));
  if (auto host = platform::ResolveDevicePath(dataFolder.empty() ? WString(u"\\") : dataFolder))
    platform::RemoveStaleTemporaries(*host);
  if (m_dataFilePath.empty()) {
    theTextStore.MessageBox(65069);
    SendMessage(ui::WM_COMMAND, cmd::kNewDataFile, 0);
  } else if (!OpenProfileForDataFile(m_dataFilePath)) {
    m_bDataFileOpen = 0;
    // The model list was named as the cause; another data file would fail alike.
    if (!(m_phoneLink.ProfileLoadWarnings() & CConnectionManager::kModelListUnread)) {
      theTextStore.MessageBox(65076);
      SendMessage(ui::WM_COMMAND, cmd::kOpenDataFile, 0);
    }
  } else if (IFrameServices::OpenDataFile(m_dataFilePath)) {
    m_bDataFileOpen = 1;
  } else {
    m_bDataFileOpen = 0;
    theTextStore.MessageBox(65076);
    SendMessage(ui::WM_COMMAND, cmd::kOpenDataFile, 0);
  }
  BroadcastCommand(cmd::kHasDataFile);
  m_bDataFileRead = 1;
  RefreshAndCount();
  platform::DebugOutput(m_bDataFileOpen ? "Kalumo: started, data file open\n" : "Kalumo: started, no data file open\n");
}

void CMainFrame::OnOpenDataFile() {
  if (!IFrameServices::QuerySaveDataFile(OpenDataFilePath())) return;
  CDocFileDialog dialog(true, u"klf", u"", ui::OFN_HIDEREADONLY, kDataFileFilter, this);
  if (dialog.DoModal() != ui::IDOK) return;
  WString chosen = dialog.GetPathName();
  if (OpenProfileForDataFile(chosen) && IFrameServices::OpenDataFile(chosen)) {
    m_bDataFileOpen = 1;
    m_dataFilePath = chosen;
    WriteLastFile();
    BroadcastCommand(cmd::kHasDataFile);
    RefreshAndCount();
  } else {
    m_bDataFileOpen = 0;
    theTextStore.MessageBox(65076);
    if (CPageView* page = GetCurrentPage()) page->ClearList();
  }
}

void CMainFrame::OnNewDataFile() {
  if (!IFrameServices::QuerySaveDataFile(OpenDataFilePath())) return;
  // The first data file is offered under the usual name, in the documents.
  WString suggested;
  if (m_dataFilePath.empty() && platform::CreateDeviceFolders(kDefaultDataFolder))
    suggested = WString(kDefaultDataFolder) + u"\\" + kDefaultDataFileName;
  CDocFileDialog dialog(false, u"klf", suggested, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kDataFileFilter,
                        this);
  if (dialog.DoModal() != ui::IDOK) {
    if (CPageView* page = GetCurrentPage()) page->RefreshView();
    return;
  }
  WString old = m_dataFilePath;
  bool wasOpen = m_bDataFileOpen != 0;
  m_dataFilePath = dialog.GetPathName();
  WString base = StripExtension(m_dataFilePath);
  if (m_phoneLink.NewProfile(base.c_str()) && IFrameServices::NewDataFile(m_dataFilePath)) {
    m_bDataFileOpen = 1;
    WriteLastFile();
    ShowRecordCount(0);
    BroadcastCommand(cmd::kHasDataFile);
    return;
  }
  // Back to the file that was open, settings and pages alike, so that a
  // later save cannot write an empty phonebook over it.
  m_dataFilePath = old;
  m_bDataFileOpen = 0;
  if (wasOpen && !old.empty() && OpenProfileForDataFile(old) && IFrameServices::OpenDataFile(old))
    m_bDataFileOpen = 1;
  RefreshAndCount();
}

bool CMainFrame::OnSaveDataFile() {
  // With no data file open only the pages that keep files of their own
  // save (the messages); the path of a file that failed to open is not
  // handed on.
  if (m_bDataFileOpen && !m_dataFilePath.empty()) WriteLastFile();
  return IFrameServices::SaveDataFile(OpenDataFilePath());
}

void CMainFrame::TellSaveFailure() {
  // The data file's own failure, named with its reason; a page that keeps
  // files of its own (the messages) tells its failures itself.
  if ((m_failedSaves & 1u) && !OpenDataFilePath().empty())
    TellFileFailure(kTextDataFileNotSaved, OpenDataFilePath(), m_failedSaveReasons[0]);
}

void CMainFrame::OnSaveAs() {
  CDocFileDialog dialog(false, u"klf", m_dataFilePath, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                        kDataFileFilter, this);
  if (dialog.DoModal() != ui::IDOK) return;
  WString target = dialog.GetPathName();
  if (target.empty() || platform::EqualsNoCase(target, m_dataFilePath)) return;
  WString oldSettings = StripExtension(m_dataFilePath) + u".kld";
  WString newSettings = StripExtension(target) + u".kld";
  bool copied = platform::CopyDeviceFile(m_dataFilePath, target, true);
  if (copied && platform::DeviceFileExists(oldSettings))
    copied = platform::CopyDeviceFile(oldSettings, newSettings, true);
  if (!copied) {
    theTextStore.MessageBox(kTextCopyFailed);
    return;
  }
  m_dataFilePath = target;
  WriteLastFile();
  if (CPageView* page = GetCurrentPage()) ShowRecordCount(page->GetItemCount());
}

void CMainFrame::OnAppExit() {
  if (EndProgram(true)) PostMessage(kMsgEndProgram, 0, 0);
}

// The window manager's close is Exit; with nothing unsaved it does not ask.
// It ends at once, before any timer of the phone link runs again.
void CMainFrame::OnClose() {
  if (EndProgram(HasUnsavedChanges())) DestroyWindow();
}

bool CMainFrame::EndProgram(bool ask) {
  SaveViewState();
  if (ask && theTextStore.MessageBox(65097, CTextStore::kMbYesNo) != ui::IDYES) return false;
  if (!OnSaveDataFile()) {
    const bool messages = (m_failedSaves & (1u << kMessagePage)) != 0;
    const bool others = (m_failedSaves & ~(1u << kMessagePage)) != 0;
    int text = messages && others ? kTextBothSaveFailedExit : messages ? kTextMessagesSaveFailedExit : kTextSaveFailedExit;
    if (theTextStore.MessageBox(text, CTextStore::kMbYesNo) != ui::IDYES) return false;
  }
  return true;
}

void CMainFrame::OnTerminateRequest() {
  m_bAskedToEnd = true;
  if (CSyncProgressDlg::RunningJobs() > 0) {
    // A phone job changes the entries: nothing is saved until it has
    // stopped, after its command in flight (cut if it takes too long).
    CSyncProgressDlg::StopForExit(m_nTerminateWaits >= kTerminateGentleRounds);
    m_bStoppedJob = true;
    ++m_nTerminateWaits;
    SetTimer(kTerminateTimer, kTerminateTimerMs);
    return;
  }
  if (m_bStoppedJob) {
    // The command that ran the job is still on its way out and would tell
    // the user why it stopped: the quit answers its boxes at once, and the
    // save follows at the end (SaveIfAskedToEnd).
    ui::PostQuitMessage(0);
    return;
  }
  SaveForEnd();
  if (IsWindowEnabled()) {
    DestroyWindow();
    return;
  }
  // A dialog runs (its command has not finished its change yet): saved
  // now in case the desktop does not wait, again once the dialog is done;
  // one that waits for an answer is ended after a while.
  if (m_nTerminateWaits++ < kTerminateWaitLimit) SetTimer(kTerminateTimer, kTerminateTimerMs);
  else ui::PostQuitMessage(0);
}

void CMainFrame::SaveIfAskedToEnd() {
  if (m_bAskedToEnd && IsAlive()) SaveForEnd();
}

void CMainFrame::SaveForEnd() {
  SaveViewState();
  if (!OnSaveDataFile())
    std::fprintf(stderr, "Kalumo: asked to end; %s could not be saved\n",
                 m_failedSaves == (1u << kMessagePage) ? "the messages" : "the data file");
}

void CMainFrame::ClearStuckHandOver() {
  // A request that no page took stays unserved; left in place it would
  // make every later dialog cancel itself.
  if (!CUiHelper::HasExternalRequest()) return;
  platform::DebugOutput("Kalumo: a hand-over request no page took was removed\n");
  // Either may be gone already; what is left is removed at the next look.
  (void)platform::DeleteDeviceFile(kExchangeFile);
  (void)platform::Registry::Instance().DeleteKey(kDialerOidKey);
}

void CMainFrame::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::FrameWindow::OnActivate(state, other, minimized);
  if (state != ui::WA_INACTIVE) {
    for (CPageView* page : m_pages)
      if (page) page->OnFrameActivated();
    if (m_bDataFileRead) {
      for (int i = 0; i < kMaxPages; ++i) {
        CPageView* page = m_pages[static_cast<size_t>(i)];
        if (page && page->HandleExternalRequest()) {
          m_functionList.m_nSelected = i;
          SendMessage(ui::WM_COMMAND, cmd::kSwitchView, 0);
          break;
        }
      }
      ClearStuckHandOver();
    }
  } else if (!IsWindowVisible()) {
    SaveViewState();
    OnSaveDataFile();
  }
}

void CMainFrame::OnNewSmsNotice() {
  if (m_bNoticeShown) {
    ui::MessageBeep(ui::MB_ICONASTERISK);
    return;
  }
  // One phone job at a time: the notice waits until the running one ends.
  if (CSyncProgressDlg::RunningJobs() > 0) {
    if (!m_bNoticePending) SetTimer(kNoticeTimer, kNoticeTimerMs);
    m_bNoticePending = 1;
    return;
  }
  m_bNoticeShown = 1;
  int answer = theTextStore.MessageBox(65215, CTextStore::kMbYesNo | ui::MB_ICONINFORMATION);
  m_bNoticeShown = 0;
  CPageView* messages = GetPage(kMessagePage);
  if (answer == ui::IDYES && messages && messages->IsAlive()) {
    // The message page is shown before its job starts.
    m_functionList.m_nSelected = kMessagePage;
    SendMessage(ui::WM_COMMAND, cmd::kSwitchView, 0);
    messages->SendMessage(ui::WM_COMMAND, cmd::kReceiveSms, 0);
  }
}

void CMainFrame::OnTimer(uint32_t id) {
  if (id == kTerminateTimer) {
    KillTimer(kTerminateTimer);
    OnTerminateRequest();
    return;
  }
  if (id == kIndexSaveTimer) {
    KillTimer(kIndexSaveTimer);
    m_bIndexSavePending = false;
    m_contactIndex.SaveIfChanged();
    TellIfIndexUnwritable();
    return;
  }
  if (id != kNoticeTimer) {
    ui::FrameWindow::OnTimer(id);
    return;
  }
  if (CSyncProgressDlg::RunningJobs() > 0) return;
  KillTimer(kNoticeTimer);
  m_bNoticePending = 0;
  OnNewSmsNotice();
}

bool CMainFrame::PreTranslateMessage(ui::MSG& msg) {
  if (msg.message == ui::WM_LBUTTONDOWN) {
    if (m_functionList.m_bShown) {
      if (!Contains(m_functionList.GetWindowRect(), msg.pt)) {
        m_functionList.Show(ui::SW_HIDE);
        return true;
      }
    } else if (CPageView* page = GetCurrentPage(); page && page->GetVisiblePane()) {
      ui::Rect pane;
      page->GetVisiblePaneRect(&pane);
      if (!Contains(pane, msg.pt)) {
        page->ShowPanes(ui::SW_HIDE);
        return true;
      }
    }
  }
  return ui::FrameWindow::PreTranslateMessage(msg);
}

int CMainFrame::PickRecipients(CNameNumberArray* list) {
  if (!list) return 0;
  for (CPageView* page : m_pages) {
    if (!page) continue;
    if (ui::Dialog* dialog = page->CreateRecipientsDialog(list)) {
      dialog->DoModal();
      delete dialog;
      return 1;
    }
  }
  RecipientPickerCreator picker = RecipientPicker();
  ui::Dialog* dialog = picker ? picker(list) : nullptr;
  if (!dialog) return 0;
  dialog->DoModal();
  delete dialog;
  return 1;
}

void CMainFrame::TakePendingRecipients(CNameNumberArray* out) {
  if (out) *out = m_pendingRecipients;
  m_pendingRecipients.RemoveAll();
}

void CMainFrame::SetPendingRecipients(const CNameNumberArray* list) {
  if (list) m_pendingRecipients = *list;
  else m_pendingRecipients.RemoveAll();
}

void CMainFrame::ShowRecordCount(int count) {
  // None read yet is not none there: a page still reading says so.
  WString reading;
  CPageView* page = GetCurrentPage();
  WString left = LoadText(65041) + (page && page->GetReadingText(reading)
                                        ? reading
                                        : platform::Utf8ToUtf16(std::to_string(count)) + LoadText(65042));
  WString right = m_dataFilePath.empty() ? WString(u" ") : StripExtension(FileNameOf(m_dataFilePath)) + u" ";
  m_statusPanel.SetTexts(left, right);
}

void CMainFrame::OnTitleBarTap(int x, int y, gdi::DC& dc, bool released, ui::Edit*) {
  if (CPageView* page = GetCurrentPage()) page->OnTitleBarTap(x, y, dc, released);
}

void CMainFrame::DrawTitleBar(gdi::DC& dc, const gdi::Brush& background) {
  WString scratch;
  if (CPageView* page = GetCurrentPage()) page->DrawTitleBar(dc, scratch, background);
}

bool CMainFrame::SetPageCommandBar(const PageBarSpec* spec, char16_t (*tips)[kTipChars]) {
  if (!spec) return false;
  int first = std::clamp(spec->firstTipSlot, 0, kTipSlots);
  for (int i = 0; i < first; ++i) m_tipTable[i] = nullptr;
  int count = 0;
  for (int i = 0; i < 4 && spec->tipTextIds[i] != 0 && first + i < kTipSlots; ++i) {
    theTextStore.LoadStringBuffer(ProgramStrings(), spec->tipTextIds[i], tips[i], kTipChars);
    m_tipTable[first + i] = tips[i];
    ++count;
  }
  for (int i = first + count; i < kTipSlots; ++i) m_tipTable[i] = nullptr;
  if (!m_commandBar.IsAlive()) return false;
  m_commandBar.Reset();
  if (spec->menuId && !m_commandBar.InsertLocalizedMenuBar(static_cast<uint32_t>(spec->menuId) & 0xFFFF))
    return false;
  if (spec->bitmapId && !m_commandBar.LoadButtonBitmap(static_cast<uint32_t>(spec->bitmapId), kIconKeyColor))
    return false;
  std::vector<uint32_t> commands;
  std::vector<int> images;
  for (int i = 0; i < count && spec->buttonCommands[i]; ++i) {
    commands.push_back(spec->buttonCommands[i]);
    images.push_back(spec->buttonImages[i]);
  }
  // The tips go with the buttons, which follow the popups and a separator.
  std::vector<WString> tipTexts(static_cast<size_t>(m_commandBar.GetButtonCount()) + (commands.empty() ? 0 : 1));
  if (!m_commandBar.AddPageButtons(commands, images)) return false;
  for (size_t i = 0; i < commands.size(); ++i) tipTexts.push_back(m_tipTable[first + i]);
  m_commandBar.SetToolTips(tipTexts);
  m_commandBar.ModifyStyle(0, 0x00400040);
  return true;
}

ui::LRESULT CMainFrame::SendFrameMessage(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  return SendMessage(msg, wParam, lParam);
}

void CMainFrame::PostFrameMessage(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam) { PostMessage(msg, wParam, lParam); }

void CMainFrame::SetFrameFocus() { SetFocus(); }

void CMainFrame::GetFrameClientRect(ui::Rect* out) {
  if (out) *out = GetClientRect();
}

bool CMainFrame::LookupContactName(const char16_t* number, WString& name, int nameOrder) {
  if (!number || !*number) return false;
  return m_contactIndex.FindNameForNumber(number, name, nameOrder);
}
