#include "phone/CConnectionManagerImpl.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "drivers/core/dRegKey.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "phone/DorsanTexts.h"
#include "phone/ModelProfile.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"

namespace {

constexpr char16_t kLinkOnDemandKey[] = u"SOFTWARE\\Kelto\\Dorsan";
constexpr char16_t kConnectOnStartKey[] = u"SOFTWARE\\KELTO\\Dorsan";

struct Dialogs {
  std::mutex mutex;
  CConnectionManagerImpl::SettingsDialog settings;
  CConnectionManagerImpl::AtCommandDialog atCommand;
};

Dialogs& TheDialogs() {
  static Dialogs d;
  return d;
}

// A missing value counts as 0.
bool RegistryFlag(const char16_t* key, const char16_t* name) {
  uint32_t value = 0;
  dRegKey(key).getDword(name, &value);
  return value == 1;
}

bool FitsBaseName(const char16_t* baseName) {
  return baseName && platform::TextLength(baseName, CConnectionManagerImpl::kBaseNameUnits) < CConnectionManagerImpl::kBaseNameUnits;
}

}  // namespace

void CConnectionManagerImpl::SetSettingsDialog(SettingsDialog dialog) {
  std::lock_guard lock(TheDialogs().mutex);
  TheDialogs().settings = std::move(dialog);
}

void CConnectionManagerImpl::SetAtCommandDialog(AtCommandDialog dialog) {
  std::lock_guard lock(TheDialogs().mutex);
  TheDialogs().atCommand = std::move(dialog);
}

CConnectionManagerImpl::CConnectionManagerImpl() { DorsanTextStore().Open(kDorsanTextFile); }

CConnectionManagerImpl::~CConnectionManagerImpl() {
  DropPhoneInterface();
  retired_.clear();
  FreeModelList();
}

void CConnectionManagerImpl::DropPhoneInterface() {
  if (!phone_) return;
  eventCallback_ = phone_->EventCallback();
  phone_->Retire();
  retired_.emplace_back(phone_);
  phone_ = nullptr;
}

bool CConnectionManagerImpl::SettingsPath(std::string& hostPath) const {
  size_t n = platform::TextLength(baseName_, kBaseNameUnits);
  if (n == 0) return false;
  auto path = platform::ResolveDevicePath(platform::WString(baseName_, n) + u".kld");
  if (!path) return false;
  hostPath = *path;
  return true;
}

int CConnectionManagerImpl::Load(const char16_t* baseName) {
  // A base name that does not fit would name another file.
  if (!FitsBaseName(baseName)) return 0;
  platform::CopyText(baseName_, kBaseNameUnits, baseName);
  std::string path;
  if (!SettingsPath(path)) return 0;
  // Read into a cleared record: a short file must not inherit the fields of
  // the previous one.
  loadWarnings_ = 0;
  PhoneProfile read{};
  if (LoadSettingsFile(path, read) != SettingsLoad::Loaded) {
    // A settings file that is missing or damaged must not keep the data
    // file closed: the link starts from the defaults, as a new one does.
    read = DefaultPhoneProfile();
    loadWarnings_ |= kSettingsFileUnread;
  }
  const ModelList* list = GetModelList();
  const bool listRead = list && !list->failed;
  if (!listRead) loadWarnings_ |= kModelListUnread;
  else if (list->damaged) loadWarnings_ |= kModelListDamaged;
  // The defaults name a model but hold none of its block.
  if (!listRead && (loadWarnings_ & kSettingsFileUnread)) return 0;
  DropPhoneInterface();  // its driver still points at the record about to change
  profile_ = read;
  platform::CopyText(portName_, kPortNameUnits, ProfilePort(profile_));

  // A model that is no longer in the list keeps the block the file holds.
  if (const uint8_t* block = FindModelBlock(profile_.ProfileID)) ApplyModelBlock(block, profile_);
  if (profile_.ConnectionType == CONNECTION_CABLE || profile_.ConnectionType == CONNECTION_BLUETOOTH)
    profile_.LinkOnDemand = RegistryFlag(kLinkOnDemandKey, u"LinkOnDemand") ? 1 : 0;

  // The open result does not matter here: the program connects later.
  CreatePhoneInterface(0);
  return 1;
}

int CConnectionManagerImpl::RunSettingsDialog(PhoneProfile& working, int modelMayChange) {
  SettingsDialog dialog;
  {
    std::lock_guard lock(TheDialogs().mutex);
    dialog = TheDialogs().settings;
  }
  return dialog && dialog(*this, working, modelMayChange) ? 1 : 0;
}

int CConnectionManagerImpl::New(const char16_t* baseName) {
  // The new name serves the dialog's Apply, which saves under it; a
  // cancelled dialog leaves the settings with the data file they belong to.
  if (!FitsBaseName(baseName)) return 0;
  char16_t previous[kBaseNameUnits];
  std::memcpy(previous, baseName_, sizeof previous);
  platform::CopyText(baseName_, kBaseNameUnits, baseName);
  PhoneProfile working = DefaultPhoneProfile();
  if (phone_) {
    // A new data file starts on the phone and link in use, not on the first
    // port the system has; what the old file knew of its phone stays there.
    working.ProfileID = profile_.ProfileID;
    SetProfilePort(working, ProfilePort(profile_));
    working.BaudIndex = profile_.BaudIndex;
    working.DataBitsIndex = profile_.DataBitsIndex;
    working.ParityIndex = profile_.ParityIndex;
    working.StopBitsIndex = profile_.StopBitsIndex;
    working.FlowControlIndex = profile_.FlowControlIndex;
    working.ConnectionType = profile_.ConnectionType;
    working.LinkOnDemand = profile_.LinkOnDemand;
  }
  if (RunSettingsDialog(working, 1)) return 1;
  std::memcpy(baseName_, previous, sizeof baseName_);
  return 0;
}

int CConnectionManagerImpl::Edit(int modelMayChange) {
  PhoneProfile working = profile_;
  return RunSettingsDialog(working, modelMayChange ? 1 : 0);
}

PhoneProfile* CConnectionManagerImpl::GetProfile() { return &profile_; }

CPhoneInterface* CConnectionManagerImpl::GetPhoneInterface() { return phone_; }

void CConnectionManagerImpl::TellSettingsNotSaved() {
  std::string path;
  SettingsPath(path);
  const std::string reason = platform::DeviceFileFailure();
  platform::WString text =
      u"The phone settings work for now but could not be saved, so the next start uses the old ones. Save them "
      u"again in Settings once the file can be written.\n\n";
  text += platform::Utf8ToUtf16(path);
  if (!reason.empty()) text += u": " + platform::Utf8ToUtf16(reason);
  text += u".";
  DorsanMessageBox(text, u"Kalumo", CTextStore::kMbOk);
}

int CConnectionManagerImpl::Save() {
  std::string path;
  if (!SettingsPath(path)) return 0;
  return SaveSettingsFile(path, profile_) ? 1 : 0;
}

int CConnectionManagerImpl::ShowAtCommandDialog() {
  AtCommandDialog dialog;
  {
    std::lock_guard lock(TheDialogs().mutex);
    dialog = TheDialogs().atCommand;
  }
  if (dialog) dialog(phone_);
  return 1;
}

int CConnectionManagerImpl::CreatePhoneInterface(int connectNow) {
  DropPhoneInterface();
  phone_ = new (std::nothrow) CPhoneInterfaceImpl(&profile_);
  if (!phone_) return 0;
  // Settings applied or loaded again keep the program hearing the phone,
  // also when the program does not attach them (a failed Apply).
  if (eventCallback_) phone_->SetEventCallback(eventCallback_);
  int now = connectNow ? 1 : (RegistryFlag(kConnectOnStartKey, u"ConnectOnStart") ? 1 : 0);
  return phone_->Open(profile_.ConnectionType, portName_, now);
}

int CConnectionManagerImpl::Apply(const PhoneProfile& newProfile) {
  if (platform::TextLength(newProfile.PortName, kPortNameUnits) >= kPortNameUnits) return 0;
  // The old interface goes first: its driver works on the record and the
  // port name that are about to change.
  DropPhoneInterface();
  PhoneProfile saved = profile_;
  char16_t savedPort[kPortNameUnits];
  std::memcpy(savedPort, portName_, sizeof savedPort);

  profile_ = newProfile;
  platform::CopyText(portName_, kPortNameUnits, ProfilePort(profile_));
  if (CreatePhoneInterface(1) && phone_->ReadPhoneStatus()) {
    // The new settings work for this run; a file that cannot take them is
    // told at once, so the user does not find the old port at the next start.
    if (!Save()) TellSettingsNotSaved();
    return 1;
  }
  DropPhoneInterface();
  profile_ = saved;
  std::memcpy(portName_, savedPort, sizeof portName_);
  CreatePhoneInterface(0);
  return 0;
}
