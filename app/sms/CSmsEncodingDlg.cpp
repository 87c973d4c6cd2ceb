#include "app/sms/CSmsEncodingDlg.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/shell/CUiHelper.h"
#include "app/sms/TransferStrings.h"
#include "platform/core/CodePage.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CSmsEncodingDlg::kChooseLabel, u"Choose encoding:", 4, 4, 152, 10),
    ui::DlgCombo(CSmsEncodingDlg::kCodePageCombo, 4, 16, 152, 100),
    ui::Hidden(ui::DlgCheckBox(CSmsEncodingDlg::kMappingCheck, u"Character mapping", 4, 32, 152, 12)),
    ui::DlgLabel(CSmsEncodingDlg::kPreviewLabel, u"Preview:", 4, 34, 152, 10),
    ui::DlgEdit(CSmsEncodingDlg::kPreviewEdit, 4, 46, 152, 72,
                ui::ES_MULTILINE | ui::ES_READONLY | ui::ES_AUTOVSCROLL | ui::WS_VSCROLL),
    ui::DlgDefButton(ui::IDOK, u"OK", 60, 124, 46, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 110, 124, 46, 14),
};
const ui::DialogTemplate kTemplate{CSmsEncodingDlg::kDialogId, u"Choose encoding", 160, 144, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CSmsEncodingDlg::CSmsEncodingDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) {
  AddTransferStrings();
  MapControl(ui::CBN_SELCHANGE, kCodePageCombo, [this] { OnCodePageChange(); });
}

void CSmsEncodingDlg::SetImport(std::string head, int proposedCodePage) {
  m_bImport = true;
  m_source8 = std::move(head);
  m_nLength = m_source8.size();
  m_nProposedCodePage = proposedCodePage;
}

namespace {

constexpr size_t kPieceBytes = size_t{256} << 10;
// Enough of the file for the preview's characters in any code page.
constexpr size_t kHeadBytes = size_t{8} << 10;

}  // namespace

int CSmsEncodingDlg::ProposedCodePage(const std::string& hostPath, std::string* head) {
  if (head) head->clear();
  const int fd = platform::OpenFileToRead(hostPath);
  if (fd < 0) return 0;
  bool nonAscii = false, valid = true;
  std::string piece(kPieceBytes, '\0');
  std::string carried;  // a sequence cut at the end of the last piece
  for (bool first = true; valid; first = false) {
    size_t got = 0;
    while (got < piece.size()) {
      const ssize_t n = ::read(fd, piece.data() + got, piece.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    std::string_view bytes(piece.data(), got);
    if (bytes.empty()) break;
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    if (head && head->size() < kHeadBytes) head->append(bytes.substr(0, kHeadBytes - head->size()));
    // A byte-order mark names its own encoding.
    if (first && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
      ::close(fd);
      return 65001;
    }
    std::string text = carried + std::string(bytes);
    size_t tail = 0;
    const bool atEnd = zero != std::string_view::npos || got < piece.size();
    valid = platform::IsValidUtf8(text, atEnd ? nullptr : &tail);
    nonAscii = nonAscii || std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    carried = text.substr(text.size() - tail);
    if (atEnd) break;
  }
  ::close(fd);
  return valid && carried.empty() && nonAscii ? 65001 : 0;
}

void CSmsEncodingDlg::SetExport(WString source, WString path) {
  m_bImport = false;
  m_source16 = std::move(source);
  m_nLength = m_source16.size();
  m_path = std::move(path);
}

ui::ComboBox* CSmsEncodingDlg::Combo() const { return GetDlgItemAs<ui::ComboBox>(kCodePageCombo); }

bool CSmsEncodingDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (ui::ComboBox* combo = Combo()) {
    FillCodePageCombo(*combo);
    int chosen = 0;
    const int wanted = m_bImport && m_nProposedCodePage ? m_nProposedCodePage : platform::AnsiCodePage();
    for (int i = 0; i < combo->GetCount(); ++i)
      if (static_cast<int>(combo->GetItemData(i)) == wanted) {
        chosen = i;
        break;
      }
    combo->SetCurSel(chosen);
    m_nCodePage = combo->GetCount() > 0 ? static_cast<int>(combo->GetItemData(chosen)) : platform::AnsiCodePage();
  }
  Convert();
  ShowPreview();
  return true;
}

void CSmsEncodingDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CSmsEncodingDlg::OnCodePageChange() {
  ui::ComboBox* combo = Combo();
  if (!combo || combo->GetCurSel() < 0) return;
  m_nCodePage = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
  Convert();
  if (m_bImport) ShowPreview();
}

void CSmsEncodingDlg::Convert() {
  m_nUnmapped = 0;
  if (m_bImport) {
    m_bConverted = platform::ToUnicode(m_nCodePage, m_source8, m_converted16);
    if (!m_converted16.empty() && m_converted16[0] == 0xFEFF) m_converted16.erase(0, 1);  // the mark is no text
  } else {
    // Sized by the converter: stateful code pages (ISO-2022-JP) take more
    // than a fixed number of bytes per character.
    m_bConverted = platform::FromUnicode(m_nCodePage, m_source16, m_converted8, &m_nUnmapped);
  }
}

void CSmsEncodingDlg::ShowPreview() {
  const WString& text = m_bImport ? m_converted16 : m_source16;
  size_t n = std::min(text.size(), kPreviewChars);
  // Never half a surrogate pair.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  SetDlgItemText(kPreviewEdit, text.substr(0, n));
}

bool CSmsEncodingDlg::WriteExport() {
  if (!m_bConverted) return false;
  auto host = platform::ResolveDevicePath(m_path);
  if (!host) return false;
  // UTF-16 carries its byte-order mark, so that the file is read back as
  // UTF-16 (the other code pages are written without any mark).
  std::string bytes;
  if (m_nCodePage == 1200) bytes = "\xFF\xFE";
  if (m_nCodePage == 1201) bytes = "\xFE\xFF";
  bytes += m_converted8;
  return platform::WriteFileAtomically(*host, bytes.data(), bytes.size());
}

void CSmsEncodingDlg::OnOK() {
  if (!m_bImport && m_bConverted && m_nUnmapped > 0 &&
      theTextStore.MessageBox(kTextUnmappedQuestion, CTextStore::kMbYesNo) != ui::IDYES)
    return;  // another code page may carry them
  ui::InputPanel::Hide();
  // An import is read by the page, in the page chosen here.
  if (!m_bImport) {
    m_bSucceeded = WriteExport();
    if (!m_bSucceeded) theTextStore.MessageBox(kTextOperationFailed);
  }
  EndDialog(ui::IDOK);
}
