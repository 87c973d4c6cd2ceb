// The message page's settings command: the sheet runs on copies of the
// page's settings, and only a save the user confirms writes them to the
// registry and applies them to the page, the store and the phone link.
#include "app/shell/CPhoneLink.h"
#include "app/sms/CSMSSettingSheet.h"
#include "app/sms/CSmsView.h"
#include "app/sms/SettingStrings.h"
#include "app/sms/SmsStrings.h"
#include "app/sms/TransferStrings.h"
#include "app/shell/LinkFailure.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/MessageBox.h"

void CSmsView::OnSettings() {
  if (!m_pServices || !m_pServices->IsDataFileOpen()) return;
  CPhoneLink* link = m_pPhoneLink;
  const bool autoBefore = link && link->GetAutoDownloadSms();
  CSMSSettingSheet sheet(this);
  sheet.m_general.m_pSettings = &m_settings;
  sheet.m_general.m_nValidity = m_nValidity;
  sheet.m_general.m_bDeliveryReport = m_bDeliveryReport;
  sheet.m_receive.m_bReloadAll = m_bReloadAll.load() ? 1 : 0;
  sheet.m_receive.m_nReceiveMode = m_nReceiveMode;
  sheet.m_receive.m_bAutoDownload = autoBefore ? 1 : 0;
  sheet.m_send.m_bRemove0 = m_bRemove0;
  sheet.m_data.m_bSignature = m_bSignature;
  sheet.m_data.m_bFindInContacts = m_bFindInContacts;
  sheet.m_data.m_signature = m_signature;
  sheet.m_data.m_currentPath = m_dataPath;
  sheet.m_data.m_dataPath = m_dataPath;
  if (sheet.DoModal() != ui::IDOK) return;
  if (theTextStore.MessageBox(kTextSaveSettings, CTextStore::kMbYesNo) != ui::IDYES) return;

  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kRegistryKey);
  bool kept = key.has_value();
  auto setDword = [&](const char16_t* name, int32_t value) {
    kept = key && reg.SetDword(*key, name, static_cast<uint32_t>(value)) == platform::RegResult::Ok && kept;
  };
  m_bDeliveryReport = sheet.m_general.m_bDeliveryReport;
  setDword(u"SMSNote", m_bDeliveryReport);
  m_store.SetDeliveryReport(m_bDeliveryReport);

  m_nValidity = sheet.m_general.m_nValidity;
  setDword(u"Validity", m_nValidity);
  m_settings.SetValidity(m_nValidity);
  m_store.SetValidity(CSmsSettings::ValidityMinutes(m_nValidity));

  bool exitNow = false;
  if (sheet.m_receive.WasCreated()) {
    if (sheet.m_receive.m_nReceiveMode) {
      setDword(u"ReceiveMode", 1);
      setDword(u"ReadAll", sheet.m_receive.m_bReloadAll ? 1 : 0);
      m_bReloadAll = sheet.m_receive.m_bReloadAll != 0;
    } else {
      setDword(u"ReceiveMode", 0);
    }
    m_nReceiveMode = sheet.m_receive.m_nReceiveMode;
    m_store.SetReceiveMode(m_nReceiveMode);
    const bool autoNow = sheet.m_receive.m_bAutoDownload != 0;
    if (link && autoNow != autoBefore && !link->SetAutoDownloadSms(autoNow))
      theTextStore.MessageBox(kTextOperationFailed);
    // The frame's exit would destroy this page under its own command: it is
    // posted, and runs once the rest is applied.
    if (link && autoNow != autoBefore && link->GetAutoDownloadSms() == autoNow)
      exitNow = theTextStore.MessageBox(kTextRestartNow, CTextStore::kMbYesNo) == ui::IDYES;
  }

  if (sheet.m_data.WasCreated()) {
    bool pathTaken = true;
    if (sheet.m_data.PathChanged()) {
      // The messages and folders go into the new file now, so the next start
      // finds them there; a file that cannot be written keeps the old path.
      pathTaken = m_store.Save(sheet.m_data.m_dataPath.c_str(), true);
      if (pathTaken)
        m_dataPath = sheet.m_data.m_dataPath;
      else
        theTextStore.MessageBox(kTextSaveFailed);
    }
    if (pathTaken) kept = key && reg.SetString(*key, u"SMSDATA", m_dataPath) == platform::RegResult::Ok && kept;
    m_bSignature = sheet.m_data.m_bSignature;
    setDword(u"SMSSignature", m_bSignature);
    if (m_bSignature) {
      m_signature = sheet.m_data.m_signature;
      kept = key && reg.SetString(*key, u"SignatureContent", m_signature) == platform::RegResult::Ok && kept;
    }
    const bool lookUpChanged = (sheet.m_data.m_bFindInContacts != 0) != (m_bFindInContacts != 0);
    m_bFindInContacts = sheet.m_data.m_bFindInContacts;
    setDword(u"FindNameInContacts", m_bFindInContacts);
    if (lookUpChanged) {
      m_pServices->m_bContactsChanged = 1;
      RefreshView();
    }
  }

  m_bRemove0 = sheet.m_send.m_bRemove0;
  setDword(u"Remove0", m_bRemove0);
  if (!kept) TellSettingNotKept();
  if (exitNow) m_pServices->PostFrameMessage(ui::WM_COMMAND, cmd::kExit, 0);
}
