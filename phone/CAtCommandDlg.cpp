#include "phone/CAtCommandDlg.h"

#include <mutex>
#include <string>

#include "phone/CPhoneInterface.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/core/SerialPort.h"

using platform::WString;
using platform::WStringView;

namespace {

// An answer line for the dialog, posted from the reader thread.
constexpr uint32_t kMsgAnswerLine = ui::WM_USER + 0x116;

const ui::DialogItem kItems[] = {
    ui::DlgCombo(CAtCommandDlg::kCommandId, 4, 4, 88, 60, ui::CBS_DROPDOWN | ui::CBS_AUTOHSCROLL),
    ui::DlgDefButton(CAtCommandDlg::kSendId, u"Send", 95, 4, 24, 13),
    ui::DlgButton(ui::IDCANCEL, u"x", 122, 4, 14, 13),
    ui::DlgEdit(CAtCommandDlg::kAnswersId, 4, 22, 132, 130,
                ui::ES_MULTILINE | ui::ES_READONLY | ui::ES_AUTOVSCROLL | ui::WS_VSCROLL),
};
const ui::DialogTemplate kTemplate{CAtCommandDlg::kDialogId, u"Send AT Command", 140, 192, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION, kItems};

// The dialog the line callback reaches: its window handle, cleared before
// the window goes.
std::mutex g_publishedMutex;
ui::Handle g_published = 0;

}  // namespace

CAtCommandDlg::CAtCommandDlg(CPhoneInterface* phone) : ui::Dialog(kTemplate), m_phone(phone) {
  MapCommand(kSendId, [this] { OnSend(); });
  MapMessage(kMsgAnswerLine, [this](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
    AppendAnswer(reinterpret_cast<const char16_t*>(l));
    return 0;
  });
}

CAtCommandDlg::~CAtCommandDlg() { Unpublish(); }

void CAtCommandDlg::Run(CPhoneInterface* phone) {
  CAtCommandDlg dlg(phone);
  dlg.DoModal();
}

WString CAtCommandDlg::AnswerText(const char* line, int32_t length) {
  size_t n = line && length > 0 ? static_cast<size_t>(length) : 0;
  if (n > static_cast<size_t>(kMaxShownLineUnits)) n = kMaxShownLineUnits;
  WString text;
  text.reserve(n + 2);
  for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(line[i])));
  return text + u"\r\n";
}

CAtCommandDlg::CommandCheck CAtCommandDlg::CommandBytes(WStringView typed, std::string& command) {
  command.clear();
  for (char16_t c : typed.substr(0, kMaxCommandUnits)) {
    // A character beyond one byte would go out as another one.
    if (c > 0xFF) return CommandCheck::kNotCarried;
    char b = static_cast<char>(c);
    // No byte may end the command line or start another one.
    if (b == 0 || b == '\r' || b == '\n' || b == 0x1A || b == 0x1B) return CommandCheck::kEndsLine;
    command.push_back(b);
  }
  return CommandCheck::kSendable;
}

int32_t CAtCommandDlg::OnAnswerLine(const char* line, int32_t length) {
  std::lock_guard lock(g_publishedMutex);
  if (!g_published) return 1;
  ui::Window::PostText(g_published, kMsgAnswerLine, 0, AnswerText(line, length));
  return 0;
}

bool CAtCommandDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  {
    std::lock_guard lock(g_publishedMutex);
    g_published = GetSafeHwnd();
  }
  platform::ClearPortOpenFailure();
  if (m_phone && m_phone->BeginSession(0, 0)) {
    m_sessionOpen = true;
    // At once, so that the box shows whether the phone answers.
    // Its answer, or its lack, shows in the box through the line hook.
    (void)m_phone->SendAtCommand("AT", m_reply, sizeof m_reply, &CAtCommandDlg::OnAnswerLine);
  } else {
    // The port's failure, or what the phone did, when the link was tried.
    std::string note = platform::PortOpenFailureNote();
    if (note.empty()) note = m_phone ? "\n\nThe phone did not begin a session." : "\n\nNo phone driver is loaded.";
    ui::MessageBox(this, u"Init error! Please try again!" + platform::Utf8ToUtf16(note), u"Send AT",
                   ui::MB_OK | ui::MB_ICONEXCLAMATION);
    m_phone = nullptr;
    EndDialog(ui::IDCANCEL);
  }
  return true;
}

void CAtCommandDlg::OnSend() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kCommandId);
  if (!combo || !m_phone) return;
  WString typed = combo->GetWindowText();
  std::string command;
  if (typed.empty()) return;
  switch (CommandBytes(typed, command)) {
    case CommandCheck::kSendable:
      // The answer lines show in the box as they come; the user reads them.
      (void)m_phone->SendAtCommand(command.c_str(), nullptr, 0, &CAtCommandDlg::OnAnswerLine);
      break;
    case CommandCheck::kEndsLine: ui::MessageBeep(ui::MB_ICONEXCLAMATION); break;
    case CommandCheck::kNotCarried:
      ui::MessageBox(this, kNotCarriedText, u"Send AT", ui::MB_OK | ui::MB_ICONEXCLAMATION);
      break;
  }
  combo->SetFocus();
}

void CAtCommandDlg::AppendAnswer(WStringView text) {
  auto* box = GetDlgItemAs<ui::Edit>(kAnswersId);
  if (!box) return;
  box->SetSel(box->GetWindowTextLength(), -1);
  box->ReplaceSel(text, false);
}

void CAtCommandDlg::Unpublish() {
  std::lock_guard lock(g_publishedMutex);
  if (g_published == GetSafeHwnd()) g_published = 0;
}

void CAtCommandDlg::OnDestroy() {
  Unpublish();
  if (m_phone) {
    // The driver keeps the callback until told otherwise.
    (void)m_phone->SendAtCommand(nullptr, nullptr, 0, nullptr);  // only drops the hook
    if (m_sessionOpen) m_phone->EndSession();
  }
  m_sessionOpen = false;
  ui::Dialog::OnDestroy();
}
