// The message page's import and export of message text files and the
// exchange file of other programs.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/COutlookSession.h"
#include "app/shell/CDocFileDialog.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/sms/CFolderDlg.h"
#include "app/sms/CSmsEncodingDlg.h"
#include "app/sms/CSmsView.h"
#include "app/common/NameNumber.h"
#include "app/sms/TransferStrings.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr size_t kMaxExchangeBytes = size_t{1} << 20;
constexpr char16_t kCsvExtension[] = u"csv";

// A decimal number of at most 9 digits after blanks; -1 otherwise.
int ParseDecimal(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.empty() || text.size() > 9) return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

bool CSmsView::ChooseTransferFolder(bool import, int* folder) {
  CFolderDlg dialog(m_folders, this);
  dialog.m_pStore = &m_store;
  dialog.m_dataPath = m_dataPath;
  dialog.m_nCurrentFolder = m_nListType;
  dialog.m_pServices = m_pServices;
  dialog.m_bFolderChoice = 1;
  dialog.m_bImportExport = 1;
  dialog.m_bImport = import ? 1 : 0;
  if (dialog.DoModal() != ui::IDOK) return false;
  *folder = !import && dialog.m_bExportAll ? -1 : dialog.m_nChosenFolder;
  return *folder >= 0 || !import;
}

void CSmsView::OnExport() {
  AddTransferStrings();
  WString path;
  {
    CDocFileDialog files(false, kCsvExtension, u"", ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                         LoadText(kTextCsvFilter), this);
    if (files.DoModal() != ui::IDOK) return;
    path = files.GetPathName();
  }
  int folder = -1;
  if (!ChooseTransferFolder(false, &folder)) return;
  // The message text goes to the dialog in memory; only the chosen file is
  // written, and only as a whole.
  WString text;
  m_store.WriteTextExport(text, folder, m_folders);
  CSmsEncodingDlg dialog(this);
  dialog.SetExport(std::move(text), path);
  dialog.DoModal();
}

void CSmsView::OnImport() {
  AddTransferStrings();
  WString path;
  {
    CDocFileDialog files(true, kCsvExtension, u"", ui::OFN_HIDEREADONLY | ui::OFN_FILEMUSTEXIST,
                         LoadText(kTextCsvFilter), this);
    if (files.DoModal() != ui::IDOK) return;
    path = files.GetPathName();
  }
  int folder = 0;
  if (!ChooseTransferFolder(true, &folder)) return;
  auto host = platform::ResolveDevicePath(path);
  std::vector<uint8_t> mark;
  bool whole = false;
  if (!host || !platform::ReadFileHead(*host, mark, 2, &whole)) {
    theTextStore.MessageBox(kTextOperationFailed);
    return;
  }
  // A file with a UTF-16 byte-order mark needs no code page.
  int codePage = mark.size() == 2 && mark[0] == 0xFF && mark[1] == 0xFE   ? 1200
                 : mark.size() == 2 && mark[0] == 0xFE && mark[1] == 0xFF ? 1201
                                                                          : 0;
  if (!codePage) {
    std::string head;
    int proposed = CSmsEncodingDlg::ProposedCodePage(*host, &head);
    CSmsEncodingDlg dialog(this);
    dialog.SetImport(std::move(head), proposed);
    if (dialog.DoModal() != ui::IDOK) return;
    codePage = dialog.GetCodePage();
  }
  bool cancelled = false;
  int filed = RunTextImport(path, codePage, folder, &cancelled);
  if (filed == 0 && !cancelled) theTextStore.MessageBox(kTextOperationFailed);
  if (cancelled) TellImportStopped(filed, folder);
  if (filed == 0) return;
  SaveStore();
  // New folders may have come in.
  if (m_tree.IsAlive()) {
    m_folders.FillTree(m_tree, true);
    m_tree.SelectCurrentFolder();
  }
  RefreshAndCount();
}

int CSmsView::RunTextImport(WStringView path, int codePage, int folder, bool* cancelled) {
  SmsTextImportProgress progress;
  bool read = false;
  {
    CSyncProgressDlg dialog(this);
    dialog.job.title = LoadText(kTextImportTitle);
    dialog.job.showTransfer = false;
    dialog.job.workerRoutine = [&](CSyncProgressDlg&) {
      read = m_store.ImportEncodedText(path, codePage, folder, m_folders, progress);
      return read ? 1 : 0;
    };
    dialog.job.timerRoutine = [&](CSyncProgressDlg& d) {
      const uint64_t total = progress.bytesTotal, done = progress.bytesRead;
      // In thousandths of the file, which an int range holds whatever its size.
      d.SetProgress(0, 1000, total ? static_cast<int>(done * 1000 / total) : 0);
      d.SetStatusText(platform::FormatText(u"%s %d", LoadText(kTextImportingSms).c_str(), progress.filed.load()));
      d.StepAnimation(true);
    };
    dialog.job.cancelRoutine = [&](CSyncProgressDlg&) { progress.cancel = true; };
    dialog.DoModal();
  }
  *cancelled = progress.cancel;
  // What was filed stays, cancelled or not: each message whole.
  return read || progress.cancel ? progress.filed.load() : 0;
}

void CSmsView::TellImportStopped(int kept, int folder) {
  WString text;
  if (kept == 0) {
    text = LoadText(kTextImportKeptNone);
  } else if (folder == 0) {  // filed by the file's folder lines
    text = kept == 1 ? LoadText(kTextImportKeptOneByFile)
                     : platform::FormatText(LoadText(kTextImportKeptByFile).c_str(), kept);
  } else {
    WString name;
    m_folders.GetName(folder, name);
    text = kept == 1 ? platform::FormatText(LoadText(kTextImportKeptOneInFolder).c_str(), name.c_str())
                     : platform::FormatText(LoadText(kTextImportKeptInFolder).c_str(), kept, name.c_str());
  }
  ui::AppMessageBox(text, ui::MB_OK | ui::MB_ICONINFORMATION, kTextImportKeptInFolder);
}

bool CSmsView::HandleExternalRequest() { return WriteSmsFromExchangeFile(kExchangeFile, true); }

bool CSmsView::WriteSmsFromExchangeFile(WStringView path, bool deleteAfter) {
  auto host = platform::ResolveDevicePath(path);
  std::vector<uint8_t> bytes;
  if (!host || !platform::ReadWholeFile(*host, bytes, kMaxExchangeBytes)) return false;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  CNameNumberArray recipients;
  COutlookSession* session = COutlookSession::GetInstance();
  const int count = lines.size() > 1 ? ParseDecimal(lines[1]) : -1;
  for (size_t i = 2; session && count > 0 && i < lines.size() && i < static_cast<size_t>(count) + 2; ++i) {
    int oid = ParseDecimal(lines[i]);
    COutlookContact* contact = oid > 0 ? session->GetContactByOid(oid) : nullptr;
    if (!contact) continue;
    contact->m_nKind = SAVE_TO_MOBILE;
    contact->m_displayName = contact->Get(COutlookContact::LAST_NAME) + contact->Get(COutlookContact::FIRST_NAME);
    WString number;
    for (int position : {COutlookContact::MOBILE, COutlookContact::BUSINESS, COutlookContact::HOME}) {
      if (contact->Get(position).empty()) continue;
      number = contact->Get(position);
      break;
    }
    // A contact without any of the three numbers has nobody to write to.
    if (number.empty()) continue;
    NameNumber recipient;
    recipient.name = contact->m_displayName;
    if (theUiHelper) {
      theUiHelper->ApplyRemoveX(number, recipient.number);
    } else {
      CUiHelper helper;
      helper.ApplyRemoveX(number, recipient.number);
    }
    if (!recipient.number.empty()) recipients.Add(recipient);
  }
  // Gone before Write SMS opens: while it is there every dialog cancels itself.
  // One that stays is removed by the frame's next look (a stuck hand-over).
  if (deleteAfter) (void)platform::DeleteDeviceFile(path);
  RunSender(std::move(recipients), {});
  if (ui::Window* main = ui::Application::Current() ? ui::Application::Current()->GetMainWindow() : nullptr)
    if (!main->IsWindowVisible()) main->ShowWindow(ui::SW_SHOW);
  return true;
}
