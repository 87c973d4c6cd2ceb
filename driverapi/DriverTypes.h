#pragma once
// Codes and records shared by the program, the phone-access library and every
// driver library. All of them are built from these declarations, so the
// records agree in memory; the structs are plain aggregates (zero them with
// `T x{};` or calloc) and never carry a byte layout of their own: SmsRecord,
// SmsSettingsRecord and SmsTimeStamp are stored in files only through the
// explicit little-endian functions at the end.
//
// Heaps: records of the lists that a driver returns (PhonebookList, SmsList)
// are allocated zero-filled with std::calloc and freed by the list's owner
// with std::free; every module of the process shares that allocator. The
// data and header buffers of a LogoRecord are std::malloc'ed as well and the
// receiver std::free's them (the handheld's separate local heap is the same
// C heap here).
#include <cstddef>
#include <cstdint>

class CNoteList;

// ---------------------------------------------------------------------------
// Codes

// Command code of dPhone::execute. Any other value answers RES_NOT_SUPPORTED.
enum DriverCommand : int32_t {
  CMD_READ_LOGO = 7,
  CMD_WRITE_LOGO = 8,
  CMD_PB_STATUS = 12,
  CMD_PB_READ = 13,
  CMD_PB_WRITE = 14,
  CMD_SMS_STATUS = 18,
  CMD_GET_OPERATOR = 20,
  CMD_SMS_READ = 21,
  CMD_SMS_SEND = 22,
  CMD_SMS_DELETE = 23,
  CMD_SMSC_READ = 25,
  CMD_SMSC_WRITE = 26,
  CMD_SMS_LIST = 29,
  CMD_READ_RINGTONE = 30,
  CMD_WRITE_RINGTONE = 31,
  CMD_PB_READ_RANGE = 32,
  CMD_DIAL = 33,
  CMD_ANSWER = 34,
  CMD_HANGUP = 36,
  CMD_IRMC_PREPARE = 37,
};

// A result is looked at: a dropped failure would be shown as success.
enum [[nodiscard]] DriverResult : int32_t {
  RES_OK = 0,
  RES_NOT_CONNECTED = 3,
  RES_TIMEOUT = 4,
  RES_NOT_SUPPORTED = 7,
  RES_NO_ENTRY = 9,
  RES_EMPTY = 14,
  RES_SMS_SENT = 18,
  RES_SMS_FAILED = 19,
  RES_WRITE_FAILED = 23,
  RES_NO_ENGINE = 32,
  RES_PENDING = 33,  // internal: sent, final response not yet in
  RES_ABORTED = 34,
  RES_ERROR = 35,  // "ERROR", "+CME ERROR:", "+CMS ERROR:"
};

// Why a call ended or a dial was refused: the phone's final result, by its
// V.250 number (PhoneRequest.callEnd, and EV_CALL_STATE's counter when a
// call ends).
enum CallEnd : int32_t {
  CALL_END_NONE = 0,         // ended otherwise (hung up here, the link gone)
  CALL_END_NO_CARRIER = 3,   // "NO CARRIER"
  CALL_END_ERROR = 4,        // "ERROR"
  CALL_END_NO_DIALTONE = 6,  // "NO DIALTONE"
  CALL_END_BUSY = 7,         // "BUSY"
  CALL_END_NO_ANSWER = 8,    // "NO ANSWER"
  CALL_END_PHONE_ERROR = 100,  // "+CME ERROR": its number in phoneError
};

enum DriverControl : int32_t {
  CTL_SET_EVENT_CALLBACK = 1,  // value: DriverEventCallback
  CTL_SET_UCS2 = 2,            // value: 1 on, 0 off
  CTL_IS_UCS2_ACTIVE = 3,
  CTL_IS_UCS2_SUPPORTED = 4,
  CTL_LOGGING = 5,  // value: 1 on, 0 off
  CTL_GET_OBEX = 255,  // value: address of a pointer-sized slot (OBEX driver)
};

enum SessionType : int32_t {
  SESSION_GENERAL = 0,
  SESSION_PHONEBOOK = 1,
  SESSION_MESSAGES = 2,
  SESSION_DIAL = 3,  // argument: the number's length plus one
  SESSION_LOGO = 4,
  SESSION_RINGTONE = 5,
  SESSION_IRMC = 7,
};

// GSM 07.07 storage; the two-letter names are those of "+CPBS" and "+CPMS".
enum PhoneMemory : int32_t {
  MEM_ME = 0,
  MEM_SM = 1,
  MEM_FD = 2,
  MEM_ON = 3,
  MEM_EN = 4,
  MEM_DC = 5,
  MEM_RC = 6,
  MEM_MC = 7,
  MEM_LD = 8,
  MEM_MT = 9,
  MEM_TA = 10,
  MEM_CB = 11,  // only in EV_NEW_SMS
  MEM_UNKNOWN = 255,
};

enum DriverEventCode : int32_t {
  EV_LINK_OPENING = 0,
  EV_LINK_CLOSED = 1,
  EV_LINK_INIT = 2,
  EV_PB_STATUS = 12,
  EV_PB_READ = 13,
  EV_PB_WRITE = 14,
  EV_SMS_STORE = 18,
  EV_CALLER_ID = 19,  // unsolicited
  EV_NEW_SMS = 21,    // unsolicited: memory and index
  EV_SMS_LIST = 29,
  EV_PB_RANGE = 32,
  EV_CALL_STATE = 34,  // unsolicited: data 1 connected, 0 ended (counter: its CallEnd, total: its +CME number)
};

enum DriverEventFlags : uint32_t {
  EVF_MEMORY = 0x1,
  EVF_COUNTER = 0x2,
  EVF_TOTAL = 0x10,
  EVF_DATA = 0x40,
  EVF_UNSOLICITED = 0x10000000,
};

// ---------------------------------------------------------------------------
// Events and hooks

struct DriverEvent {
  int32_t code;     // DriverEventCode, or the running DriverCommand
  int32_t memory;   // PhoneMemory, with EVF_MEMORY
  int32_t counter;  // running count or message index, with EVF_COUNTER
  int32_t total;    // total or used count, with EVF_TOTAL
  uint32_t flags;   // DriverEventFlags
  // With EVF_DATA. EV_CALLER_ID: address of a NUL-terminated copy of the
  // caller's number that lives only for the callback (copy it to keep it).
  // EV_CALL_STATE: the call state.
  uintptr_t data;
};

// Runs on the reader thread (line events) or the calling thread; must not
// block. The result is ignored.
using DriverEventCallback = int32_t (*)(DriverEvent* event);
// Sees every response line (without CR LF) of a raw AT command; 0 marks the
// line as consumed.
using RawLineHook = int32_t (*)(const char* line, int32_t length);

// ---------------------------------------------------------------------------
// Phonebook records

constexpr size_t kPbNameUnits = 51;      // 50 characters and the terminator
constexpr size_t kPbNumberBytes = 49;
constexpr size_t kPbItemTextBytes = 68;
constexpr size_t kPbItemCount = 8;
constexpr size_t kPbLuidUnits = 52;
constexpr size_t kPbItemMaxChars8 = 60;   // what a driver writes at most into an item
constexpr size_t kPbItemMaxChars16 = 30;
// The name field as the phone sent it, when it could not be read.
constexpr size_t kPbRawNameBytes = 201;

enum PhonebookItemKind : int32_t {
  PBI_EMAIL = 8,
  PBI_TEXT9 = 9,    // the program's address
  PBI_TEXT10 = 10,  // the program's note
  PBI_NUMBER = 11,  // 8-bit text; subtype below
  PBI_TEXT19 = 19,  // FBUS driver only
};
enum PhonebookNumberSubtype : int32_t {
  PBN_HOME = 2, PBN_MOBILE = 3, PBN_FAX = 4, PBN_WORK = 6, PBN_GENERAL = 10,
};

struct PhonebookRecordItem {
  int32_t kind;     // PhonebookItemKind
  int32_t subtype;  // PhonebookNumberSubtype for numbers
  union {
    char text[kPbItemTextBytes];             // numbers
    char16_t wtext[kPbItemTextBytes / 2];    // e-mail and the further texts
  };
};

struct PhonebookRecord {
  char16_t name[kPbNameUnits];
  uint8_t deleted;  // 1: CMD_PB_WRITE empties the location
  char number[kPbNumberBytes];  // "+" first for an international number
  int32_t memory;    // PhoneMemory (MEM_ME or MEM_SM)
  int32_t group;     // caller group
  int32_t location;  // index in the memory
  uint8_t phoneBlock[32];  // the program's; no driver touches it
  PhonebookRecordItem items[kPbItemCount];
  int32_t itemCount;
  char16_t luid[kPbLuidUnits];
  PhonebookRecord* next;
  // Read: the phone sent a name the driver could not decode; the name
  // field is empty and must not be written back as the entry's name.
  // rawName holds what the phone sent (cut to its room).
  uint8_t nameUnread;
  char rawName[kPbRawNameBytes];
  // Read: the phone holds an entry at this location that the driver could
  // not read (a +CPBR line or a card that does not parse); only memory and
  // location are valid. The location is taken, and nothing may be written
  // over it.
  uint8_t unreadable;
  // Read: the number's <type> as the phone gave it (129 unknown, 145
  // international, 161 national, ...); 0 when none. Write: kept for a
  // number that is not international, so the phone's type goes back as it
  // came.
  uint8_t numberType;
  // Read: the name came in a set that lacks letters and holds "?", which
  // phones send for a letter they cannot send in it: the phone's name may
  // hold other letters there, so it must not be written back as read.
  uint8_t nameReplaced;
};

enum PhonebookStatusFlags : int32_t {
  PBS_COUNTS_VALID = 0x1,  // used and free
  PBS_RANGE_VALID = 0x2,   // first, last and lengths
};

struct PhonebookStatus {
  int32_t memory;  // in
  int32_t used;
  int32_t free;
  int32_t flags;  // PhonebookStatusFlags
  int32_t first;
  int32_t last;
  int32_t maxNameLength;
  int32_t maxNumberLength;
  uint32_t charsets;  // PhonebookCharset bits names are written in; 0: not known
};

struct PhonebookList {
  int32_t memory;  // in
  int32_t first;
  int32_t last;
  PhonebookRecord* head;
  PhonebookRecord* tail;
};

// ---------------------------------------------------------------------------
// Message records

constexpr size_t kSmsRecordSize = 484;
constexpr size_t kSmsSettingsSize = 112;
constexpr size_t kSmsTimeStampSize = 32;
constexpr size_t kSmsTextBytes = 164;   // the text and its two zero bytes
constexpr size_t kSmsTextMax = kSmsTextBytes - 2;
constexpr size_t kSmsUdhBytes = 12;
constexpr size_t kSmsNumberBytes = 41;
constexpr size_t kSmscNumberBytes = 41;

struct SmsTimeStamp {
  int32_t reserved;
  int32_t year;  // minus 2000
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t timeZone;  // whole hours
};

struct SmsSettingsRecord {
  int32_t one;  // 1 in every record the program creates
  uint8_t reserved4[20];
  uint8_t protocolId;  // 0 text, 38 fax, 34 paging, 50 e-mail
  uint8_t reserved25[3];
  uint8_t validityCode;  // 11, 71, 167, 169, 173 or 255
  uint8_t reserved29[3];
  char serviceCentre[kSmscNumberBytes];
  uint8_t reserved73[39];
};

enum SmsDecodedFlags : uint32_t {
  SMSF_ZONE = 0x1,            // timeZoneQuarters holds the time stamp's zone
  SMSF_REPORT_STATUS = 0x2,   // reportStatus holds a status report's TP-ST
  SMSF_TIME_INVALID = 0x4,    // the time stamp's digits were not a time; it is zeroed
  SMSF_UNDECODABLE = 0x8,     // the PDU could not be decoded: text holds it as the phone gave it
                              // (its octets as 8-bit data, or the line's characters when it was
                              // not hex), cut to the field; fields read before the fault stay
  SMSF_NATIONAL = 0x10,       // nationalLocking and nationalSingle name the tables of the text's
                              // GSM codes (a national text too long for the UTF-16 form)
};

// In the record's first reserved word (offset 448): the text holds GSM
// default-alphabet codes (escapes included, textLength of them), not 8-bit
// Latin text, so that "@" (code 0) and the codes that differ from Latin-1
// read as they were written. Records from older files have a zero word.
constexpr int32_t kSmsGsmCodesMark = 0x4D534730;  // "0GSM"

enum SmsReceived : int32_t { SMS_STORED_OUTGOING = 0, SMS_RECEIVED = 1, SMS_STATUS_REPORT = 2 };

struct SmsRecord {
  SmsTimeStamp timeStamp;  // service-centre time stamp of a received message
  // What the decoder reads beyond the fields above; zero in older files,
  // so each is valid only with its SmsDecodedFlags bit.
  int32_t timeZoneQuarters;  // the zone in quarter hours (+5:30 is 22), with SMSF_ZONE
  int32_t reportStatus;      // TP-ST of a status report (below 0x20 delivered, 0x20..0x3F
                             // still trying, above failed), with SMSF_REPORT_STATUS
  uint32_t decodedFlags;     // SmsDecodedFlags
  uint8_t nationalLocking;   // the tables the GSM codes of the text are read
  uint8_t nationalSingle;    // with (locking, single shift), with SMSF_NATIONAL
  uint8_t reserved46[18];
  int32_t textLength;  // bytes
  int32_t validity;    // minutes
  int32_t hasUdh;
  uint8_t udh[kSmsUdhBytes];  // length octet first; at most 12 bytes kept
  // GSM codes, 8-bit data, 8-bit Latin text, or UTF-16 in host order when
  // ucs2 is set; always followed by two zero bytes.
  alignas(2) uint8_t text[kSmsTextBytes];
  SmsSettingsRecord settings;
  char otherParty[kSmsNumberBytes];   // sender, stored recipient, report's recipient
  char destination[kSmsNumberBytes];  // of an outgoing message
  int32_t reserved448[2];
  int32_t received;  // SmsReceived
  int32_t done;      // read, or sent
  int32_t messageClass;  // -1 none, 0..3, 9: 8-bit class 0 (coding 0xF4)
  uint8_t eightBit;
  uint8_t isNew;  // the program's
  int32_t index;  // in the phone's store
  uint8_t statusReport;
  uint8_t ucs2;
  SmsRecord* next;  // list link; meaningless in files
};

struct SmsList {
  SmsRecord* head;
  SmsRecord* tail;
};

struct SmsCount {
  int32_t count1;
  int32_t stored;  // stored messages; the AT drivers answer -1 (not known)
};

struct OperatorInfo {
  char code[10];  // country code, blank, network code
  char cellId[10];
  char areaCode[10];
};

// ---------------------------------------------------------------------------
// Pictures

constexpr size_t kLogoNetworkBytes = 7;
constexpr size_t kLogoFileNameBytes = 513;
constexpr size_t kLogoBitmapBytes = 864;

enum LogoType : int32_t { LOGO_OPERATOR = 2, LOGO_CALLER_GROUP = 3 };

struct LogoRecord {
  uint8_t height;
  uint8_t width;
  uint16_t packedLength;
  int32_t logoType;  // LogoType
  char networkCode[kLogoNetworkBytes];
  char fileName[kLogoFileNameBytes];  // or the text of a picture message
  uint8_t packedBitmap[kLogoBitmapBytes];  // 1 bit a pixel, MSB first, 1 = black
  uint8_t index;
  uint8_t group;  // 10 for caller-group logos
  uint8_t* data;  // malloc'ed: one-bit rows bottom-up, 4-byte padded, or a file
  int32_t dataLength;
  uint8_t* header;  // malloc'ed 62-byte bitmap-file header
  int32_t headerLength;
  int32_t kind;
};

// ---------------------------------------------------------------------------
// The request block of dPhone::execute: zeroed by the caller, who owns it
// and every record it points to. Records must stay valid until execute
// returns (the reader thread fills them).

struct PhoneRequest {
  SmsRecord* message;                 // 21, 22, 23
  PhonebookRecord* phonebookRecord;   // 13, 14, 33
  PhonebookStatus* phonebookStatus;   // 12
  SmsCount* smsCount;                 // 18
  SmsSettingsRecord* smsSettings;     // 25, 26
  OperatorInfo* operatorInfo;         // 20
  LogoRecord* logo;                   // 7, 8
  CNoteList* noteList;                // 30, 31
  SmsList* smsList;                   // 29
  PhonebookList* phonebookList;       // 32, 37
  int32_t partCounter;
  int32_t index;
  // Out: the driver's DriverResult and the number of the phone's
  // "+CME ERROR"/"+CMS ERROR" answer (0 when it named none).
  int32_t result;
  int32_t phoneError;
  // Out, of a dial the phone refused or that ended before it connected: the
  // CallEnd that says why (CALL_END_NONE otherwise).
  int32_t callEnd;
};

// ---------------------------------------------------------------------------
// Byte layouts (little-endian, as in the message-store files)

// Writes kSmsRecordSize bytes; the link word is written as 0.
void SmsRecordToBytes(const SmsRecord& record, uint8_t* out);
// Reads kSmsRecordSize bytes; the link is set to null.
void SmsRecordFromBytes(const uint8_t* bytes, SmsRecord& record);
void SmsSettingsToBytes(const SmsSettingsRecord& settings, uint8_t* out);
void SmsSettingsFromBytes(const uint8_t* bytes, SmsSettingsRecord& settings);
void SmsTimeStampToBytes(const SmsTimeStamp& stamp, uint8_t* out);
void SmsTimeStampFromBytes(const uint8_t* bytes, SmsTimeStamp& stamp);

// State words of GSM 07.05 ("REC UNREAD" 0 .. "STO SENT" 3) to (received, done).
void SmsStateToFlags(int state, SmsRecord& record);

// Frees every record of a list with std::free and empties it.
void FreePhonebookList(PhonebookList& list);
void FreeSmsList(SmsList& list);
