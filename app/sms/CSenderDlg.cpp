#include "app/sms/CSenderDlg.h"

#include <algorithm>
#include <mutex>

#include "app/shell/CUiHelper.h"
#include "app/shell/IFrameServices.h"
#include "app/sms/CPhraseDlg.h"
#include "app/common/CSmsMessage.h"
#include "app/sms/CSmsStore.h"
#include "app/sms/CSmsView.h"
#include "app/sms/SenderStrings.h"
#include "app/sms/SmsStrings.h"
#include "app/shell/LinkFailure.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr uint32_t kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637, kClear = 57633, kSelectAll = 57642;

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CSenderDlg::kTypeLabel, u"Type:", 4, 4, 20, 10),
    ui::DlgCombo(CSenderDlg::kTypeCombo, 26, 2, 62, 60),
    ui::Hidden(ui::DlgButton(CSenderDlg::kBlinkButton, u"*", 91, 2, 14, 13)),
    ui::DlgRightLabel(CSenderDlg::kCounter, u"0[0]", 108, 4, 48, 10),
    ui::Hidden(ui::DlgEdit(CSenderDlg::kEditor, 4, 18, 152, 80, ui::ES_MULTILINE)),
    ui::DlgButton(CSenderDlg::kToButton, u"To...", 4, 102, 28, 13),
    ui::DlgCombo(CSenderDlg::kRecipientsCombo, 34, 102, 122, 80, ui::CBS_DROPDOWN | ui::CBS_AUTOHSCROLL),
    ui::DlgButton(CSenderDlg::kSendButton, u"Send", 4, 120, 36, 14),
    ui::DlgButton(CSenderDlg::kSaveButton, u"Save", 42, 120, 36, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 80, 120, 36, 14),
    ui::Hidden(ui::DlgButton(CSenderDlg::kPrefButton, u"Pref...", 118, 120, 38, 14)),
};
const ui::DialogTemplate kTemplate{CSenderDlg::kDialogId, u"Write SMS", 160, 138, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

void RegisterSenderMenu() {
  static const ui::MenuTemplate menu{
      CSenderDlg::kMenuId,
      {ui::MenuPopup(u"Edit", {ui::MenuItem(kUndo, u"Undo"), ui::MenuItem(kCut, u"Cut"), ui::MenuItem(kCopy, u"Copy"),
                               ui::MenuItem(kPaste, u"Paste"), ui::MenuItem(kClear, u"Clear"),
                               ui::MenuItem(kSelectAll, u"Select All")}),
       ui::MenuPopup(u"Phrases", {ui::MenuSeparator(), ui::MenuItem(CSenderDlg::kMorePhrases, u"More...")})}};
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&menu); });
}

void ShowInputPanel(ui::Window* w, bool show) {
  if (theUiHelper) {
    if (show)
      theUiHelper->ShowSip(w);
    else
      theUiHelper->HideSip(w);
  } else if (show) {
    ui::InputPanel::Show();
  } else {
    ui::InputPanel::Hide();
  }
}

// The number as it is sent: "Remove0" applied, only "+" and digits left.
WString CleanNumber(WStringView number) {
  WString out;
  if (theUiHelper) {
    theUiHelper->ApplyRemove0(out, number);
  } else {
    CUiHelper helper;
    helper.ApplyRemove0(out, number);
  }
  return out;
}

}  // namespace

CSenderDlg::CSenderDlg(CSmsView* page, ui::Window* parent) : ui::Dialog(kTemplate, parent), m_pPage(page) {
  AddSenderStrings();
  RegisterSenderMenu();
  m_editor.AllowFixedPitch(true);
  MapCommand(kSendButton, [this] { OnSendOrSave(true); });
  MapCommand(kSaveButton, [this] { OnSendOrSave(false); });
  MapCommand(kToButton, [this] { OnTo(); });
  MapCommand(kBlinkButton, [this] { OnToggleField(); });
  MapCommand(kMorePhrases, [this] { OnPhrases(true); });
  MapCommand(kPrefButton, [this] { OnPhrases(false); });
  MapCommandRange(kFirstPhrase, kFirstPhrase + kMaxPhrases - 1, [this](uint32_t id) {
    int i = static_cast<int>(id - kFirstPhrase);
    if (i < m_nPhraseCount) InsertAtCaret(m_phrases[i]);
  });
  MapControl(ui::CBN_SELENDOK, kTypeCombo, [this] { OnTypeChanged(); });
  MapControl(ui::EN_CHANGE, kEditor, [this] { UpdateCounter(); });
  // The user's own recipients replace those from a list.
  auto edited = [this] {
    if (!m_bShowingRecipients) m_bFromList = 0;
  };
  MapControl(ui::CBN_EDITCHANGE, kRecipientsCombo, edited);
  MapControl(ui::CBN_SELCHANGE, kRecipientsCombo, edited);
  MapEditMenu();
}

CSenderDlg::~CSenderDlg() = default;

ui::Dialog* CSenderDlg::CreateObject() { return new CSenderDlg(nullptr); }

ui::ComboBox* CSenderDlg::RecipientsCombo() const { return GetDlgItemAs<ui::ComboBox>(kRecipientsCombo); }

int CSenderDlg::MessageTypeChosen() const {
  int sel = m_typeCombo.IsAlive() ? m_typeCombo.GetCurSel() : 0;
  return sel < 0 ? kTypeText : sel;
}

// ---- rules ----

WString CSenderDlg::FiledText(WStringView editorText) { return CSmsMessage::RemoveCR(editorText); }

int32_t CSenderDlg::MessageClassFor(int type, WStringView filed) {
  if (type != kTypeFlash) return -1;
  // The store codes a flash message as UCS-2: one message holds 70 units.
  return filed.size() <= static_cast<size_t>(CSmsMessage::kUcs2SingleUnits) ? 0 : -1;
}

CSenderDlg::Count CSenderDlg::CountText(WStringView filed, int type) {
  Count count;
  if (filed.empty()) return count;
  WString text(filed);
  count.characters = static_cast<int>(text.size());
  bool ucs2 = CSmsMessage::NeedsUcs2(text.c_str(), MessageClassFor(type, filed));
  count.parts = static_cast<int>(CSmsMessage::SplitText(text, ucs2).size());
  return count;
}

WString CSenderDlg::ApplySignature(WStringView text, WStringView signature, bool on) {
  WString out(text);
  if (signature.empty()) return out;
  // The signature is the last line, after an LF.
  size_t lf = out.rfind(u'\n');
  bool present = lf != WString::npos && platform::CompareNoCase(WStringView(out).substr(lf + 1), signature) == 0;
  if (on && !present) {
    out += u"\r\n";
    out += signature;
  } else if (!on && present) {
    size_t cut = lf > 0 && out[lf - 1] == u'\r' ? lf - 1 : lf;
    out.resize(cut);
  }
  return out;
}

void CSenderDlg::ParseRecipientText(WStringView text, CNameNumberArray& out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u",;", start);
    if (end == WStringView::npos) end = text.size();
    if (end > start) out.Add(NameNumber{WString(), WString(text.substr(start, end - start))});
    start = end + 1;
  }
}

WString CSenderDlg::RecipientsDisplay(const CNameNumberArray& recipients) {
  if (recipients.IsEmpty()) return {};
  WString text = recipients.GetAt(0).GetDisplayText();
  if (recipients.GetSize() >= 2) text += u",...";
  return text;
}

// ---- opening ----

bool CSenderDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  bool ok = m_commandBar.CreateMenuBar(this);
  ui::Menu* bar = ok ? m_commandBar.InsertLocalizedMenuBar(kMenuId) : nullptr;
  m_pPhraseMenu = bar ? bar->GetSubMenu(1) : nullptr;
  RebuildPhraseMenu();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  // The dialog's narrow face draws the counter's brackets as bars.
  if (ui::Window* counter = GetDlgItem(kCounter)) {
    gdi::Font font = counter->GetFont();
    counter->SetFont(gdi::Font::Make(CSMSEdit::kFixedPitchFace, font.height, font.weight));
  }

  // The editor takes the place of the template's hidden edit.
  ui::Rect place{};
  if (ui::Window* placeholder = GetDlgItem(kEditor)) {
    place = ScreenToClient(placeholder->GetWindowRect());
    placeholder->DestroyWindow();
  }
  ok = m_editor.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::WS_TABSTOP |
                           ui::ES_MULTILINE | ui::ES_AUTOVSCROLL | ui::ES_WANTRETURN,
                       place, this, kEditor) &&
       ok;
  ok = m_typeCombo.SubclassDlgItem(kTypeCombo, this) && ok;
  if (m_typeCombo.IsAlive()) {
    for (int id : {kTextTextSms, kTextFlashSms, kTextBlinkSms}) m_typeCombo.AddString(LoadText(id));
    m_typeCombo.SetCurSel(kTypeText);
  }

  WString signature;
  bool signatureOn = false;
  if (m_pPage) {
    signature = m_pPage->Signature();
    signatureOn = m_pPage->SignatureOn();
  }
  m_editor.SetText(ApplySignature(m_initialText, signature, signatureOn));
  UpdateCounter();

  ShowRecipients();
  if (ui::ComboBox* combo = RecipientsCombo()) {
    m_bShowingRecipients = true;
    m_lastUsed.FillComboBox(*combo);
    m_bShowingRecipients = false;
  } else {
    ok = false;
  }
  if (!ok) ui::AppMessageBox(kCannotInitControls);
  // Enter and the title bar's "ok" would both mean OK, which this dialog
  // ignores: Send, Save and Cancel are its ways out.
  SetDoneButton(false);
  ShowInputPanel(this, true);
  IFrameServices* services = m_pPage ? m_pPage->m_pServices : nullptr;
  if (ui::Window* send = GetDlgItem(kSendButton)) send->EnableWindow(services && services->IsDataFileOpen());
  if (m_editor.IsAlive()) m_editor.SetFocus();
  return false;
}

void CSenderDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CSenderDlg::ShowRecipients() {
  if (ui::ComboBox* combo = RecipientsCombo()) {
    m_bShowingRecipients = true;
    combo->SetCurSel(-1);
    combo->SetWindowText(RecipientsDisplay(m_recipients));
    m_bShowingRecipients = false;
  }
  m_bFromList = 1;
  m_bUndoFromList = 1;
}

void CSenderDlg::ParseRecipients() {
  ui::ComboBox* combo = RecipientsCombo();
  if (!combo || m_bFromList) return;
  WString text = combo->GetWindowText();
  // An emptied box means no recipients, not the ones it showed before.
  m_recipients.RemoveAll();
  if (text.empty()) return;
  int sel = combo->GetCurSel();
  if (sel >= 0) {
    int i = static_cast<int>(combo->GetItemData(sel));
    if (i >= 0 && i < m_lastUsed.GetCount()) {
      m_recipients.Add(NameNumber{m_lastUsed.GetName(i), m_lastUsed.GetNumber(i)});
      return;
    }
  }
  ParseRecipientText(text, m_recipients);
}

// ---- commands ----

void CSenderDlg::OnTo() {
  ParseRecipients();
  if (IFrameServices* services = m_pPage ? m_pPage->m_pServices : nullptr) services->PickRecipients(&m_recipients);
  ShowRecipients();
  m_editor.SetFocus();
}

void CSenderDlg::OnTypeChanged() {
  bool blink = MessageTypeChosen() == kTypeBlink;
  if (ui::Window* star = GetDlgItem(kBlinkButton)) star->ShowWindow(blink ? ui::SW_SHOW : ui::SW_HIDE);
  m_editor.UseFixedPitch(blink);
  UpdateCounter();
  m_editor.SetFocus();
}

void CSenderDlg::OnToggleField() {
  m_editor.ToggleField();
  UpdateCounter();
  m_editor.SetFocus();
}

void CSenderDlg::UpdateCounter() {
  if (!m_editor.IsAlive()) return;
  Count count = CountText(FiledText(m_editor.GetText()), MessageTypeChosen());
  SetDlgItemText(kCounter, platform::FormatText(u"%d[%d]", count.characters, count.parts));
}

void CSenderDlg::RebuildPhraseMenu() {
  if (m_pPhraseMenu) {
    for (int i = 0; i < m_nPhraseCount; ++i) m_pPhraseMenu->RemoveMenu(kFirstPhrase + static_cast<uint32_t>(i), ui::MF_BYCOMMAND);
  }
  m_nPhraseCount = 0;
  for (const auto& [number, text] : CPhraseDlg::ReadPhrases()) {
    if (number > 9 || m_nPhraseCount >= kMaxPhrases) continue;
    m_phrases[m_nPhraseCount++] = text;
  }
  if (!m_pPhraseMenu) return;
  int separator = 0;
  while (separator < m_pPhraseMenu->GetMenuItemCount() && m_pPhraseMenu->GetMenuItemID(separator) != 0) ++separator;
  for (int i = 0; i < m_nPhraseCount; ++i)
    m_pPhraseMenu->InsertMenu(static_cast<uint32_t>(separator + i), ui::MF_BYPOSITION | ui::MF_STRING,
                              kFirstPhrase + static_cast<uint32_t>(i), m_phrases[i]);
}

void CSenderDlg::InsertAtCaret(WStringView text) {
  if (!m_editor.IsAlive()) return;
  m_editor.ReplaceSel(text);
  m_editor.SetFocus();
}

void CSenderDlg::OnPhrases(bool rebuildMenu) {
  CPhraseDlg dialog(this);
  if (dialog.DoModal() == ui::IDOK) {
    if (rebuildMenu) RebuildPhraseMenu();
    if (!dialog.m_picked.empty()) InsertAtCaret(dialog.m_picked);
  }
  m_editor.SetFocus();
}

ui::Edit* CSenderDlg::FocusedEdit() const {
  ui::Window* focus = ui::Window::GetFocus();
  if (!focus) return nullptr;
  if (m_editor.IsAlive() && focus == &m_editor) return const_cast<CSMSEdit*>(&m_editor);
  ui::ComboBox* combo = RecipientsCombo();
  // The box's edit field may report its combo as the focus.
  if (combo && combo->GetEditControl() && (focus == combo->GetEditControl() || focus == combo))
    return combo->GetEditControl();
  return nullptr;
}

void CSenderDlg::MapEditMenu() {
  auto on = [this](uint32_t id, auto act) {
    MapCommand(id, [this, act] {
      if (ui::Edit* e = FocusedEdit()) act(*e, e == &m_editor);
    });
  };
  on(kCopy, [](ui::Edit& e, bool) { e.Copy(); });
  on(kCut, [](ui::Edit& e, bool) { e.Cut(); });
  on(kPaste, [](ui::Edit& e, bool) { e.Paste(); });
  on(kUndo, [this](ui::Edit& e, bool editor) {
    e.Undo();
    if (!editor) std::swap(m_bFromList, m_bUndoFromList);
  });
  on(kSelectAll, [](ui::Edit& e, bool editor) {
    e.SetSel(0, -1);
    if (editor) e.ScrollCaret();
  });
  on(kClear, [](ui::Edit& e, bool editor) {
    if (editor) e.SetSel(0, -1);
    e.Clear();
  });
  auto hasSelection = [this](ui::CmdUI& ui) {
    ui::Edit* e = FocusedEdit();
    auto sel = e ? e->GetSel() : std::pair<int, int>{0, 0};
    ui.Enable(e && sel.first != sel.second);
  };
  MapUpdateUI(kCut, hasSelection);
  MapUpdateUI(kCopy, hasSelection);
  MapUpdateUI(kPaste, [this](ui::CmdUI& ui) { ui.Enable(FocusedEdit() && ui::Clipboard::HasText()); });
  auto hasText = [this](ui::CmdUI& ui) {
    ui::Edit* e = FocusedEdit();
    ui.Enable(e && e->GetWindowTextLength() > 0);
  };
  MapUpdateUI(kSelectAll, hasText);
  MapUpdateUI(kClear, hasText);
  MapUpdateUI(kUndo, [this](ui::CmdUI& ui) {
    ui::Edit* e = FocusedEdit();
    ui.Enable(e && e->CanUndo());
  });
}

// ---- send and save ----

void CSenderDlg::OnSendOrSave(bool send) {
  ParseRecipients();
  // A recipient whose number cleans to nothing ("Mum") is none.
  std::vector<std::pair<NameNumber, WString>> targets;
  for (const NameNumber& r : m_recipients) {
    WString number = CleanNumber(r.number);
    if (!number.empty()) targets.emplace_back(r, std::move(number));
  }
  const WString text = m_editor.GetText();
  if (targets.empty() || text.empty()) {
    theTextStore.MessageBox(kTextNoRecipientOrBody);
    m_editor.SetFocus();
    return;
  }
  if (send && m_pPage && !m_pPage->PromptPhoneReady(kTextIrReady)) {
    m_editor.SetFocus();
    return;
  }
  if (!m_pPage) return;
  CSmsStore& store = m_pPage->Store();
  CNameNumberArray left, reached;
  {
    ui::WaitCursor wait;
    const WString filed = FiledText(text);
    CSmsMessage message;
    message.m_record.messageClass = MessageClassFor(MessageTypeChosen(), filed);
    message.SetText(filed);
    if (send) ClearLinkFailure();
    if (send && !store.OpenService()) {
      TellLinkFailure(kTextSendFailed);
      return;
    }
    for (const auto& [recipient, number] : targets) {
      message.SetDestination(number);
      CSmsMessage* copy = store.AddMessage(message, SMS_FOLDER_OUTBOX);
      bool ok = copy != nullptr;
      if (ok && send && !store.SendMessage(copy, SMS_FOLDER_SENT)) {
        store.DeleteMessage(copy);
        ok = false;
      }
      (ok ? reached : left).Add(recipient);
    }
    if (send) store.CloseService();
  }
  m_lastUsed.AddAll(reached);
  if (!left.IsEmpty()) {
    // Pressed again, Send reaches only those it has not reached yet.
    m_recipients = left;
    ShowRecipients();
    TellLinkFailure(kTextSendFailed);
    m_editor.SetFocus();
    return;
  }
  Close(ui::IDOK);
}

void CSenderDlg::Close(intptr_t result) {
  ShowInputPanel(this, false);
  m_editor.StopBlinking();
  EndDialog(result);
}

// Enter belongs to the editor; the dialog closes only by its buttons.
void CSenderDlg::OnOK() {}

void CSenderDlg::OnCancel() { Close(ui::IDCANCEL); }
