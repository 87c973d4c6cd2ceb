#pragma once
// The program's short message: the shared SmsRecord, the folder it is filed
// in, a cached UTF-16 copy of its text and the bookkeeping of long
// (concatenated) messages. Also how a text is coded into the record and cut
// into parts, and the record layout of the message file with the conversion
// of older record versions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "driverapi/DriverTypes.h"
#include "platform/core/Text.h"

// The program's GSM alphabet test (not the driver core's, which also takes
// the euro sign): true for null and for texts whose every character passes.
bool IsGsmDefaultText(const char16_t* text);

class CSmsMessage {
 public:
  static constexpr int kFileRecordSize = 491;     // version 2 and later
  static constexpr int kOldFileRecordSize = 487;  // versions 0 and 1
  static constexpr int kOldBodySize = 480;
  static constexpr int kGsmSingleSeptets = 160;
  static constexpr int kGsmPartSeptets = 153;
  static constexpr int kUcs2SingleUnits = 70;
  static constexpr int kUcs2PartUnits = 67;
  static constexpr int kUcs2FieldUnits = 80;
  static constexpr int kMaxParts = 255;  // the header's part total is one octet
  static constexpr int kTextUnits = 161;  // the cached text of one record
  // Texts in GSM codes carry the record's mark (the program's own coding,
  // and 7-bit texts from the phone beyond Latin-1); Latin-1 texts from the
  // phone and older files hold 8-bit text and a zero word.
  static constexpr int32_t kGsmCodesMark = kSmsGsmCodesMark;

  CSmsMessage();
  // The record is copied as it stands (messages from the phone, raw imports).
  explicit CSmsMessage(const SmsRecord& record);
  virtual ~CSmsMessage();
  CSmsMessage(const CSmsMessage&) = delete;
  CSmsMessage& operator=(const CSmsMessage&) = delete;

  // A message file's messages are made in the rooms of one
  // platform::ObjectBatch; every message is freed through the batches.
  static void* operator new(size_t size) { return ::operator new(size); }
  static void* operator new(size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
  static void* operator new(size_t, void* room) noexcept { return room; }
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
  static void operator delete(void*, void*) noexcept {}

  // Folder, record and cached text; the group fields are reset. Returns 1.
  virtual int CopyFrom(const CSmsMessage& other);
  // Byte comparison of the two records; 0 when equal.
  virtual int Compare(const CSmsMessage& other) const;

  // The cached text, made on first use: decoded from the record, or for a
  // long message's first part the texts of its parts in order, with
  // kMissingPartMark for each run of parts that have not come. A message
  // that did not decode gives its raw data: its octets as hex, or the
  // characters the phone sent.
  static constexpr int kRawTextUnits = 2 * static_cast<int>(kSmsTextMax) + 1;
  static constexpr char16_t kMissingPartMark[] = u"[...]";
  const char16_t* GetText();
  // Replaces the cached text (a first part's until its group changes); the
  // record is not touched.
  void SetText(platform::WStringView text);
  bool HasCachedText() const { return m_pText != nullptr; }
  void DropCachedText() { m_pText.reset(); }
  // A first part's parts' texts in order, a mark for each run of missing ones.
  platform::WString JoinedText() const;
  // Record text to UTF-16, at most size units with the terminator. Returns 1.
  int DecodeText(char16_t* out, int size) const;
  // Codes text into the record (UCS-2 for flash messages and texts that fail
  // the GSM test, else GSM codes), never beyond the text field. Returns 1.
  int EncodeText(const char16_t* text);

  // True when text fits one message; otherwise false and *partSize (when
  // asked for) is the part size in characters. GSM texts are measured in
  // septets: an extension character takes two.
  static bool CheckLength(const char16_t* text, int* partSize, bool forceUcs2);
  // Septets of text in the default alphabet, extension characters two each.
  static int GsmSeptetCount(platform::WStringView text);
  // The parts a text is sent in: GSM parts of at most 153 septets (an escape
  // pair never split), UCS-2 parts of 67 units (a surrogate pair never
  // split). One part when the text fits one message.
  static std::vector<platform::WString> SplitText(platform::WStringView text, bool ucs2);
  // Whether text is coded as UCS-2 in a message of this class.
  static bool NeedsUcs2(const char16_t* text, int32_t messageClass);

  // Reference -1 clears the header; otherwise 05 00 03 ref total seq.
  void SetConcatHeader(int reference, int total, int sequence);
  // The concatenation element of the header (8- or 16-bit reference, among
  // any other elements): false when there is none or it is malformed (total
  // 0, sequence outside 1..total). *referenceBits says 8 or 16.
  bool GetConcatInfo(int* reference, int* total, int* sequence, int* referenceBits = nullptr) const;

  int GetNumber(char16_t* out, int size) const;
  void SetNumber(platform::WStringView number);
  int GetDestination(char16_t* out, int size) const;
  void SetDestination(platform::WStringView number);

  bool IsNew() const { return m_record.isNew == 1; }
  void ClearNew() { m_record.isNew = 0; }

  // Drops every CR directly followed by LF.
  static platform::WString RemoveCR(platform::WStringView text);
  // Puts a CR before every LF.
  static platform::WString AddCR(platform::WStringView text);

  // The 491-byte file record in a buffer of this thread, valid until the
  // next call; null without a length pointer.
  const uint8_t* ToFileRecord(int* length) const;
  // A message from the file record at *cursor (487 bytes for versions 0 and
  // 1, else 491), made in room when given. With *remaining below the record
  // size the size is stored there and null returned; otherwise the cursor
  // (and *remaining) advance.
  static CSmsMessage* FromFileRecord(const uint8_t** cursor, int* remaining, uint8_t version, void* room = nullptr);
  // Maps a version-0 body (480 bytes) into the 484 bytes of a record.
  static void MapVersion0Body(const uint8_t* body, uint8_t* record);
  // Whether 484 record bytes hold a sound message: flags 0 or 1, a header
  // that fits its field, a text length within the text field, a known
  // class and receive state, terminated numbers.
  static bool IsSoundRecord(const uint8_t* bytes);

  // What a walk through a folder reads of every message lies together,
  // before the record: the folder, whether it is listed, its time stamp.
  int32_t m_nFolder = -1;
  int32_t m_bLaterPart = 0;
  // In a later part that is attached: the group's first part.
  CSmsMessage* m_pHead = nullptr;
  SmsRecord m_record{};
  // In a group's first part: one slot per part (index = sequence - 1); the
  // parts are owned by the store.
  std::vector<CSmsMessage*> m_parts;
  int32_t m_nPartTotal = 0;
  // First part: parts attached so far. Later part: its sequence number.
  int32_t m_nPartCount = 0;
  int32_t m_nGroupId = -1;
  // The store that holds the message (0: none) and its neighbours in the
  // store's list: linked through the messages themselves, since a list node
  // and an index entry for each would cost more than the text it holds.
  uint32_t m_nStoreId = 0;
  CSmsMessage* m_pPrevInStore = nullptr;
  CSmsMessage* m_pNextInStore = nullptr;

 private:
  std::unique_ptr<char16_t[]> m_pText;
};
