#pragma once
// CConnectionManager: what the library Dorsan hands to the program through
// its factory CreateInstance. It owns the settings record of the current
// data file, keeps it in the settings file (the data file's base name with
// the extension kld), and owns the one CPhoneInterface built on it. The
// program calls its virtual operations only; like CPhoneInterface the
// interface is header-only, and the library's class is
// CConnectionManagerImpl.
#include "driverapi/PhoneProfile.h"

class CPhoneInterface;

class CConnectionManager {
 public:
  CConnectionManager() = default;
  CConnectionManager(const CConnectionManager&) = delete;
  CConnectionManager& operator=(const CConnectionManager&) = delete;

  virtual ~CConnectionManager() = default;
  // Reads the settings file of a data file (base name without extension),
  // takes the model's capabilities from the model list and builds the phone
  // interface. 0 when the file or the model list could not be read.
  virtual int Load(const char16_t* baseName) = 0;
  // What the last Load found wrong in other files than the data file, as
  // bits: the settings file could not be read and the defaults are in force
  // (they are not saved until the user applies settings), or the model
  // list could not be read (the settings keep the model block they hold;
  // with default settings that leaves no model, and Load fails).
  static constexpr int kSettingsFileUnread = 1;
  static constexpr int kModelListUnread = 2;
  // The list was read only up to a cut or short line.
  static constexpr int kModelListDamaged = 4;
  virtual int LoadWarnings() { return 0; }
  // The Communication Settings dialog on a new or the current profile; 1
  // when it ended with OK (the new settings are then in force and saved).
  virtual int New(const char16_t* baseName) = 0;
  virtual int Edit(int modelMayChange) = 0;
  // The program reads and writes the record in place, then calls Save.
  virtual PhoneProfile* GetProfile() = 0;
  // Replaced by Load, New and Edit: ask again after each.
  virtual CPhoneInterface* GetPhoneInterface() = 0;
  virtual int Save() = 0;
  virtual int ShowAtCommandDialog() = 0;
};

// Signature of the library export "CreateInstance".
using ConnectionManagerFactory = CConnectionManager* (*)();
