#include "app/shell/CKalumoApp.h"

#include <sys/stat.h>

#include <filesystem>

#include "app/common/COutlookSession.h"
#include "app/common/CPoomApp.h"
#include "app/shell/CAboutDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/UiTextHooks.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/Debug.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/core/MLang.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "platform/core/TerminationWatch.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

using platform::WString;

namespace {

constexpr int kTextAlreadyRunning = 65400;
constexpr int kTextReadOnlyFolder = 65401;
constexpr int kTextStoreSetAside = 65402;
constexpr int kTextStoreUnusable = 65405;
constexpr int kTextFolderOthersWrite = 65437;
constexpr int kTextFolderOthersRead = 65438;
constexpr int kTextStoreIsLink = 65439;
constexpr char16_t kFolderToldValue[] = u"OpenDataFolderTold";

// Before the frame exists: a box of its own, captioned with the program's name.
void Tell(int id, const WString& text) {
  ui::MessageBox(nullptr, text, LoadText(128), ui::MB_OK | ui::MB_ICONEXCLAMATION, static_cast<uint32_t>(id));
}

void Tell(int id, const std::string& path) {
  Tell(id, platform::FormatText(LoadText(id).c_str(), platform::Utf8ToUtf16(path).c_str()));
}

// The first of name, name-2, name-3, ... that does not exist.
std::string FreeName(const std::string& name) {
  std::error_code ec;
  std::string candidate = name;
  for (int n = 2; std::filesystem::exists(candidate, ec) || std::filesystem::exists(candidate + "-wal", ec); ++n)
    candidate = name + "-" + std::to_string(n);
  return candidate;
}

// Takes the group's and others' bits off every file and folder below the
// data folder (links are not followed): the folder's own mode is the
// user's choice.
void MakeContentsPrivate(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    if (ec || fs::is_symlink(st) || !(fs::is_regular_file(st) || fs::is_directory(st))) continue;
    if ((st.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none)
      fs::permissions(it->path(), fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ec);
  }
}

}  // namespace

CKalumoApp::CKalumoApp() {
  MapCommand(57664, [this] {
    CAboutDlg about(GetMainWindow());
    about.DoModal();
  });
}

CKalumoApp::~CKalumoApp() {
  if (m_pFrame && m_pFrame->IsAlive()) m_pFrame->DestroyWindow();
  m_pFrame.reset();
  m_pFolderLock.reset();
}

bool CKalumoApp::ImportPhrases(platform::WStringView devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  std::error_code ec;
  if (!host || !std::filesystem::is_regular_file(*host, ec)) return false;
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(*host, bytes)) return true;  // it stays for the next start
  // UTF-16 little-endian; the first unit is the byte-order mark.
  WString text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  if (!text.empty()) text.erase(0, 1);
  std::vector<std::pair<WString, WString>> phrases;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u"\r\n", start);
    WString piece = text.substr(start, end == WString::npos ? WString::npos : end - start);
    if (!piece.empty()) phrases.emplace_back(platform::Utf8ToUtf16(std::to_string(phrases.size())), piece);
    if (end == WString::npos) break;
    start = end + 2;
  }
  // The file goes only once its phrases are all in, in one step.
  if (!platform::Registry::Instance().ReplaceKeyWithStrings(kPhrasesKey, phrases)) return true;
  std::filesystem::remove(*host, ec);
  return true;
}

bool CKalumoApp::TakeDataFolder() {
  const std::string home = platform::KalumoHome();
  // Another account that may write the folder could put its own files (or
  // links to the user's other files) in place of Kalumo's.
  struct stat folder {};
  if (::stat(home.c_str(), &folder) == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH))) {
    Tell(kTextFolderOthersWrite, platform::FormatText(LoadText(kTextFolderOthersWrite).c_str(),
                                                      platform::Utf8ToUtf16(home).c_str(),
                                                      platform::Utf8ToUtf16(home).c_str()));
    SetQuitCode(1);
    return false;
  }
  m_pFolderLock.reset();  // a start again within the process takes it anew
  m_pFolderLock = std::make_unique<platform::DataFolderLock>(home);
  switch (m_pFolderLock->GetState()) {
    case platform::DataFolderLock::State::Held:
      break;
    case platform::DataFolderLock::State::Busy:
      Tell(kTextAlreadyRunning, home);
      SetQuitCode(1);
      return false;
    case platform::DataFolderLock::State::ReadOnly:
      Tell(kTextReadOnlyFolder, home);
      SetQuitCode(1);
      return false;
    case platform::DataFolderLock::State::Failed:
      // A file system without locks: the program still runs.
      platform::DebugOutput("Kalumo: the data folder cannot be locked\n");
      break;
  }
  auto& registry = platform::Registry::Instance();
  const std::string store = home + "/registry.db";
  std::error_code ec;
  if (std::filesystem::is_symlink(store, ec)) {
    // Not set aside either: the link and the file it names stay as they are.
    Tell(kTextStoreIsLink, store);
    SetQuitCode(1);
    return false;
  }
  if (!platform::Registry::IsDamaged()) {
    KeepFolderPrivate(home, folder.st_mode);
    return true;
  }
  // A damaged store is kept for whoever wants to mend it, and a new one
  // is started beside it.
  platform::Registry::Reset();
  const std::string aside = FreeName(store + ".damaged");
  bool moved = std::filesystem::is_regular_file(store, ec);
  if (moved) std::filesystem::rename(store, aside, ec);
  moved = moved && !ec;
  // The damaged store's log must not be read into the new store: what
  // cannot go with it is removed, and a log that stays makes the store
  // unusable.
  for (const char* part : {"-wal", "-shm"}) {
    if (!moved || !std::filesystem::exists(store + part, ec)) continue;
    std::filesystem::rename(store + part, aside + part, ec);
    if (ec) std::filesystem::remove(store + part, ec);
    if (ec) moved = false;
  }
  if (!moved || !registry.IsReadable()) {
    Tell(kTextStoreUnusable, store);
    SetQuitCode(1);
    return false;
  }
  Tell(kTextStoreSetAside, platform::FormatText(LoadText(kTextStoreSetAside).c_str(),
                                                platform::Utf8ToUtf16(store).c_str(),
                                                platform::Utf8ToUtf16(aside).c_str()));
  KeepFolderPrivate(home, folder.st_mode);
  return true;
}

void CKalumoApp::KeepFolderPrivate(const std::string& home, unsigned folderMode) {
  if (!(folderMode & (S_IRWXG | S_IRWXO))) return;
  // Others may list the folder: its files are made the user's alone at
  // every start (a file another program put there too), and that is told once.
  MakeContentsPrivate(home);
  auto& registry = platform::Registry::Instance();
  auto key = registry.CreateKey(CMainFrame::kRegistryKey);
  uint32_t told = 0;
  if (!key || (registry.GetDword(*key, kFolderToldValue, &told) == platform::RegResult::Ok && told)) return;
  const WString folder = platform::Utf8ToUtf16(home);
  Tell(kTextFolderOthersRead,
       platform::FormatText(LoadText(kTextFolderOthersRead).c_str(), folder.c_str(), folder.c_str()));
  (void)registry.SetDword(*key, kFolderToldValue, 1);
}

bool CKalumoApp::InitInstance() {
  AddShellStrings();
  // Until the frame takes the desktop's request to end over, nothing is
  // unsaved: the request ends the start, whichever box it waits in.
  platform::TerminationWatch::SetHandler([] { ui::PostQuitMessage(0); });
  // Nothing in the data folder is touched before it is ours.
  if (!TakeDataFolder() || ui::QuitRequested()) return false;
  // The device root's first start: the shipped files and "My Documents".
  // What could not be laid out is told where it is missed (the model list,
  // the data file's folder); the folder was found writable above.
  (void)platform::SeedShippedFiles(platform::ShippedDataDir());
  (void)platform::CreateDeviceFolders(u"\\My Documents");

  theTextStore.Open(kLanguageFile);
  InstallUiTextHooks(theTextStore);
  m_commandLineWord = FileNameParameter();

  ui::WindowClass cls;
  cls.name = u"Kalumo";
  cls.style = 11;
  cls.background = gdi::GetSysColor(gdi::COLOR_WINDOW);
  // A second application object in one process finds the class taken.
  static bool registered = ui::RegisterWindowClass(cls);
  if (!registered) return false;

  if (!COutlookSession::GetInstance()) {
    ui::AppMessageBox(u"System error!" + CPoomApp::LastLogonNote(), ui::MB_OK);
    return false;
  }
  MLang::GetInstance();
  ImportPhrases();
  if (ui::QuitRequested()) return false;

  // The defaults the pages write while the window is made need not wait
  // for the disk: a start that lost them writes them again. The frame
  // syncs writes again before it reads the data file.
  platform::Registry::Instance().SetWritesSynced(false);
  m_pFrame = std::make_unique<CMainFrame>();
  m_pFrame->SetCommandLineWord(m_commandLineWord);
  SetMainWindow(m_pFrame.get());
  m_pFrame->LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle);
  m_pFrame->ShowWindow(ShowCommand());
  m_pFrame->UpdateWindow();
  return true;
}

int CKalumoApp::ExitInstance() {
  // A request to end that quit while a page's command ran: its last
  // changes are saved now.
  if (m_pFrame) m_pFrame->SaveIfAskedToEnd();
  // A help viewer that ends later must not post to a window that is gone.
  platform::StopProcessWatches();
  MLang::ReleaseInstance();
  COutlookSession::ReleaseInstance();
  return ui::Application::ExitInstance();
}
