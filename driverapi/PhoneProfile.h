#pragma once
// PhoneProfile: the settings record of one phone link, 5504 bytes. Its byte
// layout is the settings file's, so it is read and written field by field by
// PhoneProfileToBytes / PhoneProfileFromBytes; the struct itself is never
// copied onto bytes.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Text.h"

constexpr size_t kPhoneProfileSize = 5504;
constexpr size_t kSettingsHeaderSize = 16;
constexpr size_t kSettingsFileSize = kSettingsHeaderSize + kPhoneProfileSize;
constexpr size_t kModelBlockSize = 256;

// A port name is any device path the system can open. One that fits the
// record's 16-unit field is stored there (settings version 0, the layout
// every file had so far); a longer one goes, in UTF-8, to the bytes from
// offset 1272 and the first header word says settings version 1.
constexpr size_t kPortNameUnits = PATH_MAX;
constexpr size_t kShortPortUnits = 16;
constexpr size_t kLongPortOffset = 1272;
constexpr size_t kLongPortBytes = PATH_MAX;
constexpr uint32_t kSettingsVersionLongPort = 1;

enum ConnectionKind : int32_t {
  CONNECTION_CABLE = 0,
  CONNECTION_IRCOMM = 1,
  CONNECTION_IRDA_SOCKETS = 2,
  CONNECTION_IR_FBUS = 3,
  CONNECTION_BLUETOOTH = 4,
};

enum ProtocolKind : int32_t { PROTOCOL_FBUS = 0, PROTOCOL_PHONET = 1, PROTOCOL_AT = 2 };

struct PhoneProfile {
  // Model block (offsets 0..255), copied from the chosen ModelProfile.
  int32_t ProfileID = 0;              // 0
  int32_t Protocol = 0;               // 4
  char PhonebookCharSet[16] = {};     // 8
  uint8_t PhonebookBinary = 0;        // 24
  uint8_t CombinedSMSStorage = 0;     // 25
  uint8_t SetPDUMode = 0;             // 26
  uint8_t StopAtFirstEmpty = 0;       // 27
  char16_t PortName[kPortNameUnits] = {};  // 28 (see kPortNameUnits)
  uint8_t BaudIndex = 0;              // 60
  uint8_t DataBitsIndex = 0;          // 61
  uint8_t ParityIndex = 0;            // 62
  uint8_t StopBitsIndex = 0;          // 63
  uint8_t FlowControlIndex = 0;       // 64
  uint8_t Ucs2Active = 0;             // 65
  uint8_t PreferCnmi31 = 0;           // 66
  uint8_t DriverFlag = 0;             // 67
  uint8_t NoPhoneMemory = 0;          // 68
  uint8_t IrmcCapable = 0;            // 69
  uint8_t VCardCharset = 0;           // 70
  uint8_t IrmcOption = 0;             // 71
  uint8_t MultiFieldEntries = 0;      // 72
  uint8_t IrmcOption2 = 0;            // 73
  uint8_t IrmcViaDriver = 0;          // 74
  uint8_t Phonet1 = 0;                // 75
  uint8_t SmsIncludeSmsc = 0;         // 76
  uint8_t FirstCpbsDelay = 0;         // 77
  uint8_t reserved78[4] = {};         // 78
  uint8_t SmsTextMode = 0;            // 82
  uint8_t LogoUpload = 0;             // 83
  uint8_t RingtoneUpload = 0;         // 84
  uint8_t LogoDownload = 0;           // 85
  uint8_t RingtoneDownload = 0;       // 86
  uint8_t Availability[4] = {};       // 87
  uint8_t reserved91[165] = {};       // 91..255
  // Link settings and status.
  int32_t ConnectionType = 0;         // 256
  uint8_t NewMessageIndication = 0;   // 260
  uint8_t reserved261[3] = {};        // 261
  uint8_t LinkOnDemand = 0;           // 264
  uint8_t reserved265[48] = {};       // 265
  char OperatorCode[19] = {};         // 313
  uint8_t StatusValid = 0;            // 332
  uint8_t Ucs2Supported = 0;          // 333
  uint8_t reserved334[30] = {};       // 334
  int32_t PhoneMemoryFirst = 0;       // 364
  int32_t PhoneMemoryLast = 0;        // 368
  int32_t SimMemoryFirst = 0;         // 372
  int32_t SimMemoryLast = 0;          // 376
  uint8_t reserved380[4] = {};        // 380
  int32_t IrmcAnchorChangeCounter = 0;  // 384; the phone's unsigned 32-bit counter, bit for bit
  uint8_t reserved388[248] = {};      // 388
  // The store level (3 index, 4 LUID) the anchor's run synchronised at; 0
  // before any (an older file: 4 when it holds a serial number).
  int32_t IrmcAnchorLevel = 0;        // 636
  char IrmcAnchorSerial[100] = {};    // 640
  uint8_t reserved740[412] = {};      // 740
  char IrmcAnchorDatabaseId[120] = {};  // 1152
  uint8_t reserved1272[4232] = {};    // 1272..5503
};

// The record that New hands to the settings dialog: model 201, "COM1:",
// line indexes 3, 4, 2, 0, 2, the serial cable, link on demand.
PhoneProfile DefaultPhoneProfile();

// The line speed of the profile's baud index (2400 to 115200), 0 for an
// index outside the list (the device keeps its own).
int ProfileBaudRate(const PhoneProfile& profile);

// The profile's port name, up to its terminator.
platform::WStringView ProfilePort(const PhoneProfile& profile);
// Puts a port name into a profile. A name that the record cannot keep whole
// (a NUL inside, PATH_MAX bytes or more) is refused and the profile keeps
// its port: a cut name could name another port.
bool SetProfilePort(PhoneProfile& profile, platform::WStringView portName);
// The settings version a profile is saved with: 0, or
// kSettingsVersionLongPort when its port does not fit the short field.
uint32_t SettingsVersionOf(const PhoneProfile& profile);

// Writes the whole 5504-byte record, in the layout of SettingsVersionOf.
void PhoneProfileToBytes(const PhoneProfile& profile, uint8_t* out /* kPhoneProfileSize */);
// Reads the first size bytes of a record of the given settings version (size
// may be short: the fields beyond it keep what they held). Returns the
// number of bytes taken.
size_t PhoneProfileFromBytes(const uint8_t* bytes, size_t size, PhoneProfile& profile, uint32_t version = 0);

// The model block (offsets 0..255) alone, as kept in ModelProfile.
void ModelBlockToBytes(const PhoneProfile& profile, uint8_t* out /* kModelBlockSize */);
void ModelBlockFromBytes(const uint8_t* bytes /* kModelBlockSize */, PhoneProfile& profile);

enum class SettingsLoad { Loaded, Missing, TooShort, ReadFailed, Damaged };

// Settings file: 16 header bytes (the first word the settings version, the
// others zero) and the record. Saving is atomic. Loading a file that ends
// before the record's port name fails (TooShort), and so does one whose
// fields hold what no settings file holds (Damaged: a link kind, protocol or
// line setting out of range, a control character in the port); both leave
// the record alone. Otherwise the record is read as far as the file goes.
bool SaveSettingsFile(const std::string& hostPath, const PhoneProfile& profile);
SettingsLoad LoadSettingsFile(const std::string& hostPath, PhoneProfile& profile);
