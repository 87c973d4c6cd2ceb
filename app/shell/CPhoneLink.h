#pragma once
// The program's holder of the phone-access library: loads Dorsan, owns the
// connection manager its factory returns, keeps the current phone interface
// and settings for the phone clients, and offers the pages dialling,
// capability tests and the GSM network table. One instance, held by the
// main frame; every operation runs on the user-interface thread.
#include <array>
#include <cstdint>

#include "app/shell/CGsmOperatorTable.h"
#include "app/shell/PhoneLinkHandle.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"

class CConnectionManager;
class CLogoPicture;
class CMelody;
class CPhoneClient;
class CPhoneInterface;
class CSmsMessage;
namespace ui {
class ComboBox;
}

class CPhoneLink {
 public:
  static constexpr int kMaxClients = 10;
  // Room of a network code in GetNetworkCode's buffer: a three-digit
  // network code ("310 260") and the terminator.
  static constexpr size_t kNetworkCodeBytes = 8;
  // The dial number's room in the phonebook record.
  static constexpr size_t kMaxDialChars = 48;

  CPhoneLink();
  ~CPhoneLink();
  CPhoneLink(const CPhoneLink&) = delete;
  CPhoneLink& operator=(const CPhoneLink&) = delete;

  // Loads the library by absolute path from the module folder (libraryPath
  // overrides, for tests).
  bool LoadAccessLibrary(const std::string& libraryPath = {});
  // Takes a manager made elsewhere (tests, tools); the link owns it.
  void AdoptManager(CConnectionManager* manager);
  bool OpenProfile(const char16_t* baseName);
  // CConnectionManager::LoadWarnings of the last OpenProfile (0 without a manager).
  int ProfileLoadWarnings() const;
  bool NewProfile(const char16_t* baseName);
  bool ShowSettings();
  void AttachProfile();
  bool SaveProfile();
  void AddClient(CPhoneClient* client);
  bool IsConnected();
  bool Connect();
  // 0 when another thread's operation kept the phone: the link stays up.
  int Disconnect();
  bool Dial(const char16_t* number);
  void ReleaseHandsetLink();
  bool GetNameForNumber(platform::WString& name, const char16_t* number);
  bool SendMessagePart(CSmsMessage* message, int part, int count);
  int HasCapability(int kind) const;
  int GetLogoKind() const;
  bool GetLinkOnDemand(int* explicitConnect);
  bool SetLinkOnDemand(bool on);
  // Saved with the phone settings; false, with the flag as before, when the
  // settings file could not be written.
  bool SetAutoDownloadSms(bool on);
  bool GetAutoDownloadSms() const;
  void ShowAtCommandDialog();
  bool FillOperatorCombos(ui::ComboBox& countryCombo, ui::ComboBox& networkCombo);
  bool FillNetworkCombo(int countryIndex, ui::ComboBox& combo);
  // The network's code as 8-bit text; false when the table is not read, or
  // the code does not fit out (never a cut code: it would name another
  // network).
  bool GetNetworkCode(int networkIndex, char* out, size_t outSize = kNetworkCodeBytes);

  // Pictures and ring tones to and from the phone and by SMS
  // (CPhoneLinkTransfers.cpp, library kalumo_phone_transfers). A download
  // passes total on its first call and null after; it holds one phone
  // session until the phone's count is reached, a read fails or
  // EndDownloads is called. With empty given, a slot the phone says holds
  // nothing sets it and gives false while the session goes on to the next
  // slot; without it such a slot ends the download as a failure does.
  bool ReadNextLogo(CLogoPicture* picture, int* total, bool* empty = nullptr);
  bool ReadNextRingtone(CMelody* melody, int* total, bool* empty = nullptr);
  void EndDownloads();
  bool UploadLogo(CLogoPicture* picture);
  bool SendLogoBySms(CLogoPicture* picture, const char16_t* number);
  bool UploadRingtone(CMelody* melody);
  bool SendRingtoneBySms(CMelody* melody, int variant, const char16_t* number);

  CConnectionManager* GetManager() const { return m_pManager; }
  CPhoneInterface* GetPhone() const { return m_pPhone.get(); }
  CGsmOperatorTable& GetNetworkTable() { return m_networkTable; }
  // Reads the network table once (the first preset stays for the run).
  bool LoadNetworkTable();

 private:
  // The current phone interface and profile no longer come from this link.
  void DetachProfile();

  // Bound to this link once settings are attached.
  PhoneHandle m_pPhone;
  CConnectionManager* m_pManager = nullptr;
  platform::DynamicLibrary m_library;
  std::array<CPhoneClient*, kMaxClients> m_clients{};
  int32_t m_bNetworkTableLoaded = 0;
  CGsmOperatorTable m_networkTable;
};
