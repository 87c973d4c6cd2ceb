#pragma once
// The library's connection manager.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "phone/CConnectionManager.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Text.h"

class CPhoneInterfaceImpl;

class CConnectionManagerImpl final : public CConnectionManager {
 public:
  static constexpr int kBaseNameUnits = 260;

  // The Communication Settings dialog on a working copy of the profile; it
  // runs Apply on OK and answers 1 for OK, else 0.
  using SettingsDialog = std::function<int(CConnectionManagerImpl& manager, PhoneProfile& working, int modelMayChange)>;
  // The Send AT Command dialog on the current phone interface.
  using AtCommandDialog = std::function<void(CPhoneInterface* phone)>;
  // Installed by the dialogs; without one New and Edit end as cancelled.
  static void SetSettingsDialog(SettingsDialog dialog);
  static void SetAtCommandDialog(AtCommandDialog dialog);

  // Opens the library's text store.
  CConnectionManagerImpl();
  ~CConnectionManagerImpl() override;

  int Load(const char16_t* baseName) override;
  int LoadWarnings() override { return loadWarnings_; }
  int New(const char16_t* baseName) override;
  int Edit(int modelMayChange) override;
  PhoneProfile* GetProfile() override;
  CPhoneInterface* GetPhoneInterface() override;
  int Save() override;
  int ShowAtCommandDialog() override;

  int CreatePhoneInterface(int connectNow);
  // The settings dialog's OK: takes the new profile, tests the link; on
  // failure the previous settings and their phone interface come back.
  int Apply(const PhoneProfile& newProfile);


 private:
  bool SettingsPath(std::string& hostPath) const;
  // A box naming the settings file and why it could not be written.
  void TellSettingsNotSaved();
  int RunSettingsDialog(PhoneProfile& working, int modelMayChange);
  // The interface goes; the program's event callback stays for the next.
  void DropPhoneInterface();

  PhoneProfile profile_{};
  CPhoneInterfaceImpl* phone_ = nullptr;
  // Interfaces replaced by settings loaded or applied: a worker of the
  // program (the dialer's) may still hold one, so each is retired, not
  // freed, until the manager goes.
  std::vector<std::unique_ptr<CPhoneInterfaceImpl>> retired_;
  // Set by the program on the interface, not through the manager.
  DriverEventCallback eventCallback_ = nullptr;
  char16_t baseName_[kBaseNameUnits] = {};
  // Handed to CPhoneInterface::Open, which keeps the pointer.
  char16_t portName_[::kPortNameUnits] = {};
  int loadWarnings_ = 0;
};
