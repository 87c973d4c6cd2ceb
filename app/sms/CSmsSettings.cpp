#include "app/sms/CSmsSettings.h"

#include <cstring>

#include "app/shell/PhoneGlobals.h"
#include "phone/CPhoneInterface.h"

namespace {

struct ValidityChoice {
  int textId;
  int code;
  int minutes;  // what the PDU encoder turns back into the code
};
constexpr ValidityChoice kValidity[CSmsSettings::kValidityChoices] = {
    {65163, 11, 60}, {65164, 71, 360}, {65165, 167, 1440}, {65166, 169, 4320}, {65167, 173, 10080}, {65168, 255, 635040},
};

bool InTable(int choice) { return choice >= 0 && choice < CSmsSettings::kValidityChoices; }

}  // namespace

CSmsSettings::CSmsSettings() {
  m_record.one = 1;
  m_record.protocolId = 0;
  m_record.validityCode = 167;
}

CSmsSettings::~CSmsSettings() = default;

void CSmsSettings::OnProfileChanged() {}

int CSmsSettings::ValidityCode(int choice) { return InTable(choice) ? kValidity[choice].code : 0; }
int CSmsSettings::ValidityMinutes(int choice) { return InTable(choice) ? kValidity[choice].minutes : 0; }
int CSmsSettings::ValidityTextId(int choice) { return InTable(choice) ? kValidity[choice].textId : 0; }

void CSmsSettings::SetValidity(int choice) {
  if (InTable(choice)) m_record.validityCode = static_cast<uint8_t>(kValidity[choice].code);
}

void CSmsSettings::SetServiceCentre(platform::WStringView number) {
  std::string bytes = platform::Utf16ToUtf8(number);
  size_t n = std::min(bytes.size(), kServiceCentreChars);
  // Never half a character: continuation bytes go with their lead byte.
  if (n < bytes.size())
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
  std::memset(m_record.serviceCentre, 0, sizeof m_record.serviceCentre);
  std::memcpy(m_record.serviceCentre, bytes.data(), n);
}

platform::WString CSmsSettings::GetServiceCentre() const {
  const char* field = m_record.serviceCentre;
  return platform::Utf8ToUtf16(std::string(field, strnlen(field, kServiceCentreChars)));
}

bool CSmsSettings::IsServiceCentreNumber(platform::WStringView number) {
  if (!number.empty() && number[0] == u'+') number.remove_prefix(1);
  if (number.empty() || number.size() > 20) return false;
  for (char16_t c : number)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool CSmsSettings::RunInSession(bool write) {
  CPhoneInterface* phone = g_pPhone;
  if (!phone || !phone->BeginSession(SESSION_MESSAGES, 0)) return false;
  PhoneRequest request{};
  request.smsSettings = &m_record;
  int ok = write ? phone->WriteServiceCentre(&request) : phone->ReadServiceCentre(&request);
  phone->EndSession();
  // What the phone left is bounded by its field, whatever it sent.
  m_record.serviceCentre[kServiceCentreChars] = 0;
  return ok != 0;
}

bool CSmsSettings::ReadServiceCentre() { return RunInSession(false); }
bool CSmsSettings::WriteServiceCentre() { return RunInSession(true); }
