/*
 * Ties one connection manager to the program objects that use the phone. Opening, creating or
 * editing settings goes through the manager and ends in AttachProfile, which binds the shared
 * phone and profile handles to this link and then tells the clients. Dialling, connecting and the
 * settings switches work through those handles and answer false while they are empty. Name lookups
 * and message parts go round the client table until one client answers true. The network table is
 * read from its file on first need and then serves the combo boxes and code lookups.
 */
#include "app/shell/CPhoneLink.h"

#include <cstring>

#include "app/shell/CPhoneClient.h"
#include "app/shell/NumberCleanup.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CConnectionManager.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Debug.h"
#include "platform/core/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr const char16_t* kDorsanKey = u"SOFTWARE\\Kelto\\Dorsan";
constexpr const char16_t* kBluetoothDialerKey = u"SOFTWARE\\KELTO\\Dialer\\Bluetooth";
constexpr const char16_t* kNetworkTablePath = u"\\Windows\\GSM_country.txt";

// A missing key and an unreadable value both give false, so the callers treat an absent setting as
// off.
bool ReadDword(const char16_t* keyPath, const char16_t* name, uint32_t* value) {
  auto& reg = platform::Registry::Instance();
  auto key = reg.OpenKey(keyPath);
  return key && reg.GetDword(*key, name, value) == platform::RegResult::Ok;
}

// A null profile counts as not serial, so callers may pass g_pProfile unchecked.
bool IsSerialLink(const PhoneProfile* p) {
  return p && (p->ConnectionType == CONNECTION_CABLE || p->ConnectionType == CONNECTION_BLUETOOTH);
}

}  // namespace

CConnectionManager* ManagerOfLink(const CPhoneLink* link) { return link ? link->GetManager() : nullptr; }

CPhoneLink::CPhoneLink() { g_pPhoneLink = this; }

CPhoneLink::~CPhoneLink() {
  // Each global is cleared only while it still names this link, so a link registered later keeps
  // its place.
  if (g_pPhoneLink == this) g_pPhoneLink = nullptr;
  if (g_pActivePhoneLink == this) g_pActivePhoneLink = nullptr;
  // The handles are unbound before the manager goes, and the library closes last: a manager made
  // by its factory has its code there, destructor included.
  DetachProfile();
  delete m_pManager;
  m_pManager = nullptr;
  m_library.Close();
}

void CPhoneLink::DetachProfile() {
  m_pPhone = nullptr;
  g_pPhone.Unbind(this);
  g_pProfile.Unbind(this);
}

bool CPhoneLink::LoadAccessLibrary(const std::string& libraryPath) {
  // A manager adopted from elsewhere needs no library of its own.
  if (m_pManager && !m_library.IsOpen()) return true;
  // An open library is kept on a repeated call, so libraryPath matters only until the first
  // successful open.
  if (!m_library.IsOpen() && !m_library.Open(libraryPath.empty() ? platform::ModulePath("Dorsan") : libraryPath)) {
    platform::DebugOutput("phone link: " + m_library.Error() + "\n");
    return false;
  }
  auto create = reinterpret_cast<ConnectionManagerFactory>(m_library.Symbol("CreateInstance"));
  if (!create) return false;
  if (!m_pManager) m_pManager = create();
  return m_pManager != nullptr;
}

void CPhoneLink::AdoptManager(CConnectionManager* manager) {
  // Adopting the manager already held must do nothing: going on would delete the object that is to
  // be kept.
  if (manager == m_pManager) return;
  // The settings attached belong to the manager that goes.
  DetachProfile();
  delete m_pManager;
  m_pManager = manager;
}

bool CPhoneLink::OpenProfile(const char16_t* baseName) {
  // A failed load returns before AttachProfile, so the clients are not told of a change.
  if (!m_pManager || !m_pManager->Load(baseName)) return false;
  AttachProfile();
  return true;
}

int CPhoneLink::ProfileLoadWarnings() const { return m_pManager ? m_pManager->LoadWarnings() : 0; }

bool CPhoneLink::NewProfile(const char16_t* baseName) {
  if (!m_pManager || !m_pManager->New(baseName)) return false;
  AttachProfile();
  return true;
}

bool CPhoneLink::ShowSettings() {
  if (!m_pManager || !m_pManager->Edit(0)) return false;
  AttachProfile();
  return true;
}

void CPhoneLink::AttachProfile() {
  if (!m_pManager) return;
  // The handles are bound before the clients are told, because CPhoneClient::OnProfileChanged
  // registers the event callback through g_pPhone.
  m_pPhone.Bind(this);
  g_pPhone.Bind(this);
  g_pProfile.Bind(this);
  g_pActivePhoneLink = this;
  for (CPhoneClient* client : m_clients) {
    // AddClient fills the table from the front, so the first empty slot ends the list; the other
    // client loops rely on this too.
    if (!client) break;
    client->OnProfileChanged();
  }
}

bool CPhoneLink::SaveProfile() { return m_pManager && m_pManager->Save(); }

// The order of adding is the order of asking: in GetNameForNumber and SendMessagePart an earlier
// client goes first.
void CPhoneLink::AddClient(CPhoneClient* client) {
  for (auto& slot : m_clients) {
    if (!slot) {
      slot = client;
      return;
    }
  }
}

bool CPhoneLink::IsConnected() { return m_pPhone && m_pPhone->IsConnected(); }

// True means that the interface was reopened, not that the phone answered; IsConnected tells that,
// and the clients' OnLinkUp runs only then.
bool CPhoneLink::Connect() {
  if (!m_pPhone || !m_pPhone->Reopen()) return false;
  AttachProfile();
  // The handle is tested again because AttachProfile has just rebound it.
  if (m_pPhone && m_pPhone->BeginSession(SESSION_GENERAL, 0)) m_pPhone->EndSession();
  if (IsConnected())
    for (CPhoneClient* client : m_clients) {
      if (!client) break;
      client->OnLinkUp();
    }
  return true;
}

// Without a phone the answer is 1, since 0 means that a link stays up.
int CPhoneLink::Disconnect() { return m_pPhone ? m_pPhone->Close() : 1; }

bool CPhoneLink::Dial(const char16_t* number) {
  if (!m_pPhone || !number) return false;
  WStringView n(number);
  // The number becomes an AT command's dial string: nothing but dial
  // characters, and never cut (a cut number calls someone else).
  if (n.empty() || n.size() > kMaxDialChars || !IsDialString(n)) return false;
  PhoneRequest request{};
  PhonebookRecord record{};
  request.phonebookRecord = &record;
  for (size_t i = 0; i < n.size(); ++i) record.number[i] = static_cast<char>(n[i]);
  record.number[n.size()] = 0;
  // The length given includes the terminator: for "12345" n.size() is 5 and the session is told 6.
  if (!m_pPhone->BeginSession(SESSION_DIAL, static_cast<int32_t>(n.size() + 1))) return false;
  int result = m_pPhone->Dial(&request);
  m_pPhone->EndSession();
  // Runs whatever Dial answered, and only after the session has ended, because it may close the
  // phone.
  ReleaseHandsetLink();
  return result != 0;
}

// Closes the link only for a Bluetooth profile whose registry value "handset" is present and not
// zero; a missing value leaves the link up.
void CPhoneLink::ReleaseHandsetLink() {
  if (!m_pPhone || !g_pProfile || g_pProfile->ConnectionType != CONNECTION_BLUETOOTH) return;
  uint32_t handset = 0;
  if (ReadDword(kBluetoothDialerKey, u"handset", &handset) && handset) m_pPhone->Close();
}

bool CPhoneLink::GetNameForNumber(WString& name, const char16_t* number) {
  for (CPhoneClient* client : m_clients) {
    if (!client) break;
    char16_t buffer[CPhoneClient::kNameUnits] = {};
    if (client->GetNameForNumber(buffer, number)) {
      // Ends the text even when a client filled the whole buffer, so the assignment below cannot
      // read past it.
      buffer[CPhoneClient::kNameUnits - 1] = 0;
      name = buffer;
      return true;
    }
  }
  return false;
}

bool CPhoneLink::SendMessagePart(CSmsMessage* message, int part, int count) {
  for (CPhoneClient* client : m_clients) {
    if (!client) break;
    // The first client to answer true ends the search, so a part once taken is not offered to
    // another.
    if (client->SendMessagePart(message, part, count)) return true;
  }
  return false;
}

int CPhoneLink::HasCapability(int kind) const { return HasProfileCapability(g_pProfile, kind); }

// Gives -1 both without a profile and for a ProfileID outside the list; 501, for example, gives 8.
int CPhoneLink::GetLogoKind() const {
  if (!g_pProfile) return -1;
  switch (g_pProfile->ProfileID) {
    case 100:
    case 110: return 0;
    case 101: return 5;
    case 105: return 6;
    case 140: return 9;
    case 500:
    case 501: return 8;
    case 800:
    case 802: return 3;
    default: return -1;
  }
}

// A null explicitConnect asks for the profile's flag alone. Otherwise it is set to 1 for cable and
// Bluetooth, whose switch is read from the registry and is on only at exactly 1, and to 0 for
// other connections, whose switch is the profile's. Without a profile it is left untouched.
bool CPhoneLink::GetLinkOnDemand(int* explicitConnect) {
  if (!g_pProfile) return false;
  if (!explicitConnect) return g_pProfile->LinkOnDemand != 0;
  if (IsSerialLink(g_pProfile)) {
    *explicitConnect = 1;
    uint32_t v = 0;
    return ReadDword(kDorsanKey, u"LinkOnDemand", &v) && v == 1;
  }
  *explicitConnect = 0;
  return g_pProfile->LinkOnDemand != 0;
}

bool CPhoneLink::SetLinkOnDemand(bool on) {
  if (!m_pManager || !IsSerialLink(g_pProfile)) return false;
  g_pProfile->LinkOnDemand = on ? 1 : 0;
  auto& reg = platform::Registry::Instance();
  // The driver reads the registry's value: unwritten, the switch failed.
  auto key = reg.CreateKey(kDorsanKey);
  const bool mirrored = key && reg.SetDword(*key, u"LinkOnDemand", on ? 1 : 0) == platform::RegResult::Ok;
  // Save stands first in the test so that the settings file is written even when the registry
  // write failed; success needs both.
  return m_pManager->Save() != 0 && mirrored;
}

bool CPhoneLink::SetAutoDownloadSms(bool on) {
  if (!g_pProfile || !m_pManager) return false;
  const auto before = g_pProfile->NewMessageIndication;
  g_pProfile->NewMessageIndication = on ? 1 : 0;
  if (m_pManager->Save() != 0) return true;
  // Not saved: the setting stays as the settings file has it.
  g_pProfile->NewMessageIndication = before;
  return false;
}

bool CPhoneLink::GetAutoDownloadSms() const { return g_pProfile && g_pProfile->NewMessageIndication != 0; }

void CPhoneLink::ShowAtCommandDialog() {
  if (m_pManager) m_pManager->ShowAtCommandDialog();
}

bool CPhoneLink::LoadNetworkTable() {
  if (m_bNetworkTableLoaded) return true;
  // The whole code the profile holds, three-digit network codes included.
  char16_t preset[CGsmOperatorTable::kPresetChars + 1] = {};
  // Without a profile the preset stays empty. The array is zeroed and one unit longer than the
  // copy, so it is always terminated.
  if (g_pProfile)
    for (size_t i = 0; i < CGsmOperatorTable::kPresetChars && g_pProfile->OperatorCode[i]; ++i)
      preset[i] = static_cast<unsigned char>(g_pProfile->OperatorCode[i]);
  // A failed load leaves the flag at 0, so the next call tries the file again.
  if (!m_networkTable.Load(kNetworkTablePath, preset)) return false;
  m_bNetworkTableLoaded = 1;
  return true;
}

bool CPhoneLink::FillOperatorCombos(ui::ComboBox& countryCombo, ui::ComboBox& networkCombo) {
  if (!LoadNetworkTable()) return false;
  m_networkTable.FillCountryCombo(countryCombo);
  m_networkTable.FillNetworkCombo(-1, networkCombo);
  return true;
}

bool CPhoneLink::FillNetworkCombo(int countryIndex, ui::ComboBox& combo) {
  // Does not read the table itself: FillOperatorCombos or LoadNetworkTable must have succeeded
  // before.
  if (!m_bNetworkTableLoaded) return false;
  m_networkTable.FillNetworkCombo(countryIndex, combo);
  return true;
}

bool CPhoneLink::GetNetworkCode(int networkIndex, char* out, size_t outSize) {
  if (!m_bNetworkTableLoaded || !out || outSize == 0) return false;
  if (networkIndex < 0 || static_cast<size_t>(networkIndex) >= m_networkTable.Networks().size()) return false;
  const WString& code = m_networkTable.Networks()[networkIndex].code;
  // With the default 8 bytes a code of 7 characters just fits; one of 8 gives false and leaves out
  // unchanged.
  if (code.size() + 1 > outSize) return false;
  for (size_t i = 0; i < code.size(); ++i) out[i] = static_cast<char>(code[i]);
  out[code.size()] = 0;
  return true;
}
