/*
 * Lays out the four pages of the message settings and moves their values between controls and
 * members. OnInitDialog fills a page's controls from its members, so the caller sets the members
 * before the page is shown. ReadBack takes the values back when a page is left or the sheet is
 * confirmed; a page that was not created leaves its members as they were handed in. Only the data
 * page can refuse, when a new path is unfit or the user will not replace a file. The service
 * centre buttons do not wait for OK: they work on m_pSettings at once.
 */
#include "app/sms/CSMSSettingSheet.h"

#include <filesystem>
#include <optional>

#include "app/shell/CDocFileDialog.h"
#include "app/shell/CUiHelper.h"
#include "app/sms/CSmsSettings.h"
#include "app/sms/SettingStrings.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr uint32_t kPageStyle = ui::WS_CHILD;

// The ids tie each control to the command handlers and to the code that fills and reads it, so
// they must agree with the enum of the page class.
const ui::DialogItem kGeneralItems[] = {
    ui::DlgLabel(CSMSSettingPage::kCentreLabel, u"SMSC:", 4, 6, 30, 10),
    ui::DlgEdit(CSMSSettingPage::kCentreEdit, 36, 4, 120, 12),
    ui::DlgButton(CSMSSettingPage::kReadButton, u"Read", 36, 20, 40, 14),
    ui::DlgButton(CSMSSettingPage::kWriteButton, u"Write", 80, 20, 40, 14),
    ui::DlgLabel(CSMSSettingPage::kValidityLabel, u"Validity:", 4, 44, 30, 10),
    ui::DlgCombo(CSMSSettingPage::kValidityCombo, 36, 42, 80, 80),
    ui::DlgLabel(CSMSSettingPage::kOptionLabel, u"Option:", 4, 62, 30, 10),
    ui::DlgCombo(CSMSSettingPage::kOptionCombo, 36, 60, 80, 60),
    ui::DlgCheckBox(CSMSSettingPage::kDeliveryReport, u"Delivery report", 4, 80, 120, 10),
};
const ui::DialogTemplate kGeneralTemplate{CSMSSettingPage::kDialogId, u"SMS Settings", 160, 130, u"Tahoma", 8,
                                          kPageStyle, kGeneralItems};
// Objects at file level are built in the order written, so items, template and registration have
// to stay in this order.
const ui::DialogRegistration kGeneralTemplateRegistration(kGeneralTemplate);

const ui::DialogItem kReceiveItems[] = {
    ui::DlgGroupBox(CReceivePage::kGroup, u"", 4, 2, 152, 70),
    ui::DlgRadio(CReceivePage::kPostOffice, u"Post Office Mode", 10, 12, 140, 10, ui::WS_GROUP | ui::WS_TABSTOP),
    ui::DlgRadio(CReceivePage::kPeek, u"Peek Mode(No deletion)", 10, 26, 140, 10),
    ui::DlgCheckBox(CReceivePage::kReloadAll, u"Reload All on next reading", 20, 40, 130, 10),
    ui::Hidden(ui::DlgCheckBox(CReceivePage::kPurgeDeleted, u"Purge Delete messages", 20, 54, 130, 10)),
    ui::DlgCheckBox(CReceivePage::kAutoDownload, u"Auto download SMS", 4, 80, 150, 10),
};
const ui::DialogTemplate kReceiveTemplate{CReceivePage::kDialogId, u"Receiving Mode", 160, 130, u"Tahoma", 8,
                                          kPageStyle, kReceiveItems};
const ui::DialogRegistration kReceiveTemplateRegistration(kReceiveTemplate);

const ui::DialogItem kSendItems[] = {
    ui::DlgCheckBox(CSendModePage::kRemove0, u"Remove first 0 when sending sms", 4, 6, 152, 10),
};
const ui::DialogTemplate kSendTemplate{CSendModePage::kDialogId, u"Send Mode", 160, 130, u"Tahoma", 8, kPageStyle,
                                       kSendItems};
const ui::DialogRegistration kSendTemplateRegistration(kSendTemplate);

const ui::DialogItem kDataItems[] = {
    ui::DlgLabel(CDataSettingPage::kPathLabel, u"Data File", 4, 4, 100, 10),
    ui::DlgEdit(CDataSettingPage::kPathEdit, 4, 16, 152, 12),
    ui::DlgButton(CDataSettingPage::kBrowse, u"Browse", 110, 32, 46, 14),
    ui::DlgCheckBox(CDataSettingPage::kLookUp, u"Look up names in Contacts", 4, 52, 152, 10),
    ui::DlgCheckBox(CDataSettingPage::kSignatureOn, u"SMS Signature", 4, 66, 152, 10),
    ui::DlgEdit(CDataSettingPage::kSignatureEdit, 4, 80, 152, 12),
};
const ui::DialogTemplate kDataTemplate{CDataSettingPage::kDialogId, u"Data Settings", 160, 130, u"Tahoma", 8,
                                       kPageStyle, kDataItems};
const ui::DialogRegistration kDataTemplateRegistration(kDataTemplate);

// The texts go into live windows, so this is called only once the page's controls exist.
void ApplyTexts(ui::Dialog& page, uint32_t dialogId) {
  WindowTextSink sink(page);
  theTextStore.LoadDialogTexts(static_cast<int>(dialogId), sink);
}

// A control the page does not have is passed over.
void Enable(ui::Dialog& page, uint32_t id, bool on) {
  if (ui::Window* w = page.GetDlgItem(id)) w->EnableWindow(on);
}

// Takes the user back to the field after a message, ready to correct it.
void FocusEdit(ui::Dialog& page, uint32_t id) {
  if (ui::Window* w = page.GetDlgItem(id)) page.GotoDlgCtrl(w);
}

// The shared helper when the program made one, else one for this call.
template <typename Fn>
void WithUiHelper(Fn fn) {
  if (theUiHelper) {
    fn(*theUiHelper);
    return;
  }
  // This helper ends with the call, so fn must not keep a reference to it.
  CUiHelper local;
  fn(local);
}

}  // namespace

// ---- General ----

CSMSSettingPage::CSMSSettingPage() : CSettingPageBase(kGeneralTemplate) {
  // A page can be made alone through CreateObject, so it adds the strings itself instead of
  // relying on the sheet. For a whole sheet the call is therefore made several times.
  AddSettingStrings();
  MapCommand(kReadButton, [this] { OnReadCentre(); });
  MapCommand(kWriteButton, [this] { OnWriteCentre(); });
}

// The caller owns the new page.
ui::Dialog* CSMSSettingPage::CreateObject() { return new CSMSSettingPage(); }

bool CSMSSettingPage::OnInitDialog() {
  CSettingPageBase::OnInitDialog();
  ApplyTexts(*this, kDialogId);
  WString centre;
  // With true the helper fills in the number it keeps; with false it is handed one to keep. The
  // field thus starts with the last known number, without the wait of a read through m_pSettings.
  WithUiHelper([&](CUiHelper& h) { h.AccessSmsCenter(true, centre); });
  SetDlgItemText(kCentreEdit, centre);
  if (auto* combo = GetDlgItemAs<ui::ComboBox>(kValidityCombo)) {
    combo->ResetContent();
    // The position in the combo is the value of m_nValidity, so the strings have to go in by
    // choice number.
    for (int i = 0; i < CSmsSettings::kValidityChoices; ++i) combo->AddString(LoadText(CSmsSettings::ValidityTextId(i)));
    combo->SetCurSel(m_nValidity);
  }
  // Offered as the handheld did; no message takes its choice.
  if (auto* combo = GetDlgItemAs<ui::ComboBox>(kOptionCombo)) {
    combo->ResetContent();
    for (int id : {kTextOptionText, kTextOptionFax, kTextOptionPaging, kTextOptionEmail}) combo->AddString(LoadText(id));
    combo->SetCurSel(0);
  }
  CheckDlgButton(kDeliveryReport, m_bDeliveryReport ? 1 : 0);
  return true;
}

bool CSMSSettingPage::ReadBack() {
  if (!IsAlive()) return true;
  // The index is negative when nothing is selected; the earlier validity is kept then.
  if (auto* combo = GetDlgItemAs<ui::ComboBox>(kValidityCombo); combo && combo->GetCurSel() >= 0)
    m_nValidity = combo->GetCurSel();
  m_bDeliveryReport = IsDlgButtonChecked(kDeliveryReport) ? 1 : 0;
  return true;
}

void CSMSSettingPage::OnReadCentre() {
  bool ok = false;
  {
    // The inner block ends the wait cursor before a message box can appear.
    ui::WaitCursor wait;
    // Without a settings object this counts as a failed read, and the user gets the same message.
    ok = m_pSettings && m_pSettings->ReadServiceCentre();
  }
  if (!ok) {
    theTextStore.MessageBox(kTextReadCentreFailed);
    FocusEdit(*this, kCentreEdit);
    return;
  }
  WString centre = m_pSettings->GetServiceCentre();
  SetDlgItemText(kCentreEdit, centre);
  // Kept by the helper, so the page shows this number when it is next opened.
  WithUiHelper([&](CUiHelper& h) { h.AccessSmsCenter(false, centre); });
}

void CSMSSettingPage::OnWriteCentre() {
  // The number comes from the control, as it has no member on this page and ReadBack does not take
  // it.
  WString centre = GetDlgItemText(kCentreEdit);
  // The phone takes digits with a "+" in front and nothing else; refused
  // here, the user is not sent to the connection settings.
  if (!CUiHelper::IsDialString(centre) || !CSmsSettings::IsServiceCentreNumber(centre)) {
    theTextStore.MessageBox(kTextOnlyDialChars);
    FocusEdit(*this, kCentreEdit);
    return;
  }
  bool ok = false;
  {
    ui::WaitCursor wait;
    if (m_pSettings) {
      // WriteServiceCentre takes no number, so the settings object must be given it first.
      m_pSettings->SetServiceCentre(centre);
      ok = m_pSettings->WriteServiceCentre();
    }
  }
  if (!ok) {
    theTextStore.MessageBox(kTextWriteCentreFailed);
    return;
  }
  theTextStore.MessageBox(kTextWriteCentreDone);
  // Reached only after a successful write, so the helper does not keep a number that failed to be
  // written.
  WithUiHelper([&](CUiHelper& h) { h.AccessSmsCenter(false, centre); });
}

// ---- Receive ----

CReceivePage::CReceivePage() : CSettingPageBase(kReceiveTemplate) {
  AddSettingStrings();
  MapCommand(kPostOffice, [this] { EnablePeekOptions(false); });
  MapCommand(kPeek, [this] { EnablePeekOptions(true); });
}

ui::Dialog* CReceivePage::CreateObject() { return new CReceivePage(); }

// Disabling a box does not clear its tick, so going to Post Office mode and back loses no choice.
void CReceivePage::EnablePeekOptions(bool peek) {
  Enable(*this, kReloadAll, peek);
  Enable(*this, kPurgeDeleted, peek);
}

bool CReceivePage::OnInitDialog() {
  CSettingPageBase::OnInitDialog();
  ApplyTexts(*this, kDialogId);
  // Any mode but 0 is shown as peek, and ReadBack turns it into 1.
  const bool peek = m_nReceiveMode != 0;
  // Clears the radio buttons from the first id to the second and sets the third, so the two ids
  // must stay neighbours (1033 and 1034).
  CheckRadioButton(kPostOffice, kPeek, peek ? kPeek : kPostOffice);
  // Setting a radio button from code sends no command, so the handlers mapped in the constructor
  // do not run and the boxes are set here.
  EnablePeekOptions(peek);
  CheckDlgButton(kReloadAll, m_bReloadAll ? 1 : 0);
  CheckDlgButton(kAutoDownload, m_bAutoDownload ? 1 : 0);
  return true;
}

bool CReceivePage::ReadBack() {
  if (!IsAlive()) return true;
  m_nReceiveMode = IsDlgButtonChecked(kPeek) ? 1 : 0;
  // Read in either mode, so the choice is kept even while its box is disabled.
  m_bReloadAll = IsDlgButtonChecked(kReloadAll) ? 1 : 0;
  m_bAutoDownload = IsDlgButtonChecked(kAutoDownload) ? 1 : 0;
  return true;
}

// ---- Send ----

CSendModePage::CSendModePage() : CSettingPageBase(kSendTemplate) { AddSettingStrings(); }

ui::Dialog* CSendModePage::CreateObject() { return new CSendModePage(); }

bool CSendModePage::OnInitDialog() {
  CSettingPageBase::OnInitDialog();
  ApplyTexts(*this, kDialogId);
  CheckDlgButton(kRemove0, m_bRemove0 ? 1 : 0);
  return true;
}

bool CSendModePage::ReadBack() {
  if (IsAlive()) m_bRemove0 = IsDlgButtonChecked(kRemove0) ? 1 : 0;
  return true;
}

// ---- Data ----

CDataSettingPage::CDataSettingPage() : CSettingPageBase(kDataTemplate) {
  AddSettingStrings();
  MapCommand(kBrowse, [this] { OnBrowse(); });
  // The tick takes effect on the text field at once; the member follows in ReadBack.
  MapCommand(kSignatureOn, [this] { Enable(*this, kSignatureEdit, IsDlgButtonChecked(kSignatureOn) != 0); });
}

ui::Dialog* CDataSettingPage::CreateObject() { return new CDataSettingPage(); }

bool CDataSettingPage::OnInitDialog() {
  CSettingPageBase::OnInitDialog();
  SetDlgItemText(kPathEdit, m_dataPath);
  CheckDlgButton(kLookUp, m_bFindInContacts ? 1 : 0);
  CheckDlgButton(kSignatureOn, m_bSignature ? 1 : 0);
  SetDlgItemText(kSignatureEdit, m_signature);
  Enable(*this, kSignatureEdit, m_bSignature != 0);
  return true;
}

bool CDataSettingPage::OnSetActive() {
  // The other pages apply their texts once, in OnInitDialog; this one does so each time its tab
  // comes to the front.
  ApplyTexts(*this, kDialogId);
  return CSettingPageBase::OnSetActive();
}

bool CDataSettingPage::IsMessageFilePath(WStringView path) {
  constexpr WStringView kExt = u".smf";
  size_t slash = path.rfind(u'\\');
  // A path without a leading backslash is refused, so a bare "a.smf" does not pass.
  if (path.empty() || path[0] != u'\\' || slash == WStringView::npos) return false;
  WStringView name = path.substr(slash + 1);
  // The name must be longer than the extension and case does not matter: "a.SMF" passes, while
  // ".smf" alone does not.
  if (name.size() <= kExt.size() || !platform::EqualsNoCase(name.substr(name.size() - kExt.size()), kExt)) return false;
  auto host = platform::ResolveDevicePath(path);
  if (!host) return false;
  // With an error code the file tests do not throw; a test that fails counts as "no directory".
  std::error_code ec;
  std::filesystem::path file(*host);
  // A folder may itself be named like a message file, and cannot serve as one.
  if (std::filesystem::is_directory(file, ec)) return false;
  // The file need not exist yet, only the folder it goes into.
  return std::filesystem::is_directory(file.parent_path(), ec);
}

// Case is ignored, so retyping the same path in capitals is no change and raises no question.
bool CDataSettingPage::PathChanged() const { return !platform::EqualsNoCase(m_dataPath, m_currentPath); }

bool CDataSettingPage::ReadBack() {
  if (!IsAlive()) return true;
  m_dataPath = GetDlgItemText(kPathEdit);
  m_bFindInContacts = IsDlgButtonChecked(kLookUp) ? 1 : 0;
  m_bSignature = IsDlgButtonChecked(kSignatureOn) ? 1 : 0;
  // Taken even when the signature is off, so its text is still there when it is turned on again.
  m_signature = GetDlgItemText(kSignatureEdit);
  // The file in use normally exists, so without this return an unchanged path would bring up the
  // question about replacing it.
  if (!PathChanged()) return true;
  if (!IsMessageFilePath(m_dataPath)) {
    theTextStore.MessageBox(kTextValidFileName);
    FocusEdit(*this, kPathEdit);
    return false;
  }
  // The messages go into the new file: an existing one is replaced only
  // with the user's word (the file dialog asked for a chosen one).
  if (!platform::EqualsNoCase(m_dataPath, m_confirmedPath)) {
    auto host = platform::ResolveDevicePath(m_dataPath);
    std::error_code ec;
    if (host && std::filesystem::exists(*host, ec)) {
      WString question = ui::Resources::String(ui::IDS_UI_REPLACE);
      // Only the first "%1" is replaced by the path; a text without one is shown as it stands.
      if (size_t at = question.find(u"%1"); at != WString::npos) question.replace(at, 2, m_dataPath);
      if (ui::MessageBox(this, question, LoadText(kTextSettingsTitle), ui::MB_YESNO | ui::MB_ICONEXCLAMATION,
                         ui::IDS_UI_REPLACE) != ui::IDYES) {
        FocusEdit(*this, kPathEdit);
        return false;
      }
    }
    // Also set when no file was there, so the same path passes without a further look at the disk.
    m_confirmedPath = m_dataPath;
  }
  return true;
}

void CDataSettingPage::OnBrowse() {
  WString path = GetDlgItemText(kPathEdit);
  // The path in the field is what the dialog starts from, so an empty one is refused before it
  // opens.
  if (path.empty()) {
    theTextStore.MessageBox(kTextValidFileName);
    return;
  }
  CDocFileDialog dialog(false, u"smf", path, ui::OFN_OVERWRITEPROMPT,
                        LoadText(kTextDataFileFilter) + u"(*.smf)|*.smf||", this);
  if (dialog.DoModal() != ui::IDOK) return;
  WString chosen = dialog.GetPathName();
  if (chosen.empty()) return;
  // Taken when the sheet is saved, not now.
  SetDlgItemText(kPathEdit, chosen);
  // The dialog has already asked about overwriting, so ReadBack need not. If the path is then
  // edited by hand, the two differ and ReadBack looks again.
  m_confirmedPath = chosen;
}

// ---- Sheet ----

CSMSSettingSheet::CSMSSettingSheet(ui::Window* owner) : ui::PropertySheet(u"", owner) {
  AddSettingStrings();
  // The base is built with an empty title because the strings are added only in this body.
  SetTitle(LoadText(kTextSettingsTitle));
  // The pages are members and live as long as the sheet. The order of these calls is the order of
  // the tabs.
  AddPage(&m_general);
  AddPage(&m_receive);
  AddPage(&m_send);
  AddPage(&m_data);
}

bool CSMSSettingSheet::OnInitDialog() {
  // The base goes first, so that the tabs are there to be named.
  bool result = ui::PropertySheet::OnInitDialog();
  // Must list the texts in the order of the AddPage calls, one for each page.
  const int tabs[] = {kTextTabGeneral, kTextTabReceive, kTextTabSend, kTextTabData};
  for (int i = 0; i < 4; ++i) SetTabText(i, LoadText(tabs[i]));
  return result;
}

void CSMSSettingSheet::OnOK() {
  // The input panel is put away before the base confirms the sheet, while the window is still
  // there to pass on.
  WithUiHelper([&](CUiHelper& h) { h.HideSip(this); });
  ui::PropertySheet::OnOK();
}

void CSMSSettingSheet::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::PropertySheet::OnActivate(state, other, minimized);
  // Only the shared helper is asked; no local one is made for this, so without it nothing happens
  // here.
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}
