#pragma once
// The one record of a phonebook entry, wherever the program holds one
// (document, data file, phone stores, vCards, Pocket Outlook, dialogs). An
// empty text and an absent one are the same thing: a getter gives null for
// both.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/common/SaveToKind.h"
#include "platform/core/SharedText.h"
#include "platform/core/Text.h"

enum NumberKind : int32_t {
  NUMBER_NONE = 0,
  NUMBER_GENERAL = 9,
  NUMBER_WORK = 10,
  NUMBER_HOME = 11,
  NUMBER_FAX = 12,
  NUMBER_MOBILE = 13,
};

enum EntryMemory : int32_t {
  MEMORY_PHONE = 0,
  MEMORY_SIM = 1,
  MEMORY_CONTACT_LIST = 12,  // the phone's vCards over IrMC: first name kept apart
};

enum NameOrderValue : int32_t {
  NAME_ORDER_FIRST_NAME_FIRST = 7,
  NAME_ORDER_NAME_FIRST = 8,
  NAME_ORDER_CURRENT = -1,
};

// The program-wide name order that NAME_ORDER_CURRENT stands for; the
// phonebook document sets it from "NameOrder" (0 until a profile was
// attached). Written on the user-interface thread, read by the sync worker.
extern std::atomic<int32_t> g_nNameOrder;

constexpr size_t kPhoneBlockBytes = 32;
constexpr size_t kExtraBlockBytes = 32;
// The data file keeps at most this many characters of a text.
constexpr size_t kDataFileTextChars = 255;
// Room of a joined name.
constexpr size_t kJoinedNameChars = 255;

// Joins first name and name by the order (7 first name first, 8 name
// first, other: first name first for simple text): with one blank when
// both are simple text, else directly; cut to kJoinedNameChars.
platform::WString JoinNames(platform::WStringView firstName, platform::WStringView name, int32_t order);

// The entry's phone block: 32 bytes, kept only when one is not 0 (most
// entries hold none).
class CPhoneBlock {
 public:
  CPhoneBlock() = default;
  CPhoneBlock(const CPhoneBlock& other) { *this = other; }
  CPhoneBlock& operator=(const CPhoneBlock& other) {
    if (this != &other) Assign(other.m_bytes ? other.m_bytes->data() : nullptr);
    return *this;
  }
  uint8_t operator[](size_t i) const { return m_bytes ? (*m_bytes)[i] : 0; }
  uint8_t& operator[](size_t i) {
    if (!m_bytes) m_bytes = std::make_unique<std::array<uint8_t, kPhoneBlockBytes>>();
    return (*m_bytes)[i];
  }
  // The kPhoneBlockBytes bytes, zeros when none are kept.
  const uint8_t* data() const;
  // Copies kPhoneBlockBytes bytes; null or zeros keep none.
  void Assign(const uint8_t* bytes);
  void Clear() { m_bytes.reset(); }

 private:
  std::unique_ptr<std::array<uint8_t, kPhoneBlockBytes>> m_bytes;
};

class CPhonebookEntry {
 public:
  // Told after the memory, the location or the LUID changed: a store finds
  // its items by them. Told apart after a name or first name changed: an
  // index sorted by name trusts what it read of them until then.
  class KeyWatcher {
   public:
    virtual void EntryKeyChanged() = 0;
    virtual void EntryNameChanged() = 0;

   protected:
    ~KeyWatcher() = default;
  };

  CPhonebookEntry() = default;
  virtual ~CPhonebookEntry() = default;
  // Copies go through CopyFrom, which says what a copy carries.
  CPhonebookEntry(const CPhonebookEntry&) = delete;
  CPhonebookEntry& operator=(const CPhonebookEntry&) = delete;

  virtual void SetGeneralNumber(const char16_t* text);
  virtual void SetMobileNumber(const char16_t* text);
  virtual void SetWorkNumber(const char16_t* text);
  virtual void SetFaxNumber(const char16_t* text);
  virtual void SetHomeNumber(const char16_t* text);
  virtual void SetNote(const char16_t* text);
  virtual void SetAddress(const char16_t* text);
  virtual void SetEmail(const char16_t* text);
  virtual void SetExtraText(const char16_t* text);
  // Keeps a copy of exactly kExtraBlockBytes bytes; null removes it.
  virtual void SetExtraBlock(const uint8_t* block);
  virtual void SetLuid(const char16_t* text);
  virtual void SetName(const char16_t* text);
  virtual void SetFirstName(const char16_t* text);
  virtual void SetCompany(const char16_t* text);
  virtual void SetTitle(const char16_t* text);
  // Keeps a copy of length bytes; null or a length below 1 removes it.
  virtual void SetBlob(const uint8_t* bytes, int32_t length);

  virtual const char16_t* GetGeneralNumber() const;
  virtual const char16_t* GetMobileNumber() const;
  virtual const char16_t* GetWorkNumber() const;
  virtual const char16_t* GetFaxNumber() const;
  virtual const char16_t* GetHomeNumber() const;
  virtual const char16_t* GetNote() const;
  virtual const char16_t* GetAddress() const;
  virtual const char16_t* GetEmail() const;
  virtual const char16_t* GetExtraText() const;
  virtual const uint8_t* GetExtraBlock() const;
  virtual const char16_t* GetLuid() const;
  virtual const char16_t* GetName() const;
  // Asks the processor for the name's place ahead of a GetName: a walk over
  // many entries then waits for their memory side by side.
  void PrefetchName() const { __builtin_prefetch(&m_name); }
  virtual const char16_t* GetFirstName() const;
  virtual const char16_t* GetCompany() const;
  virtual const char16_t* GetTitle() const;
  virtual const uint8_t* GetBlob(int32_t* length = nullptr) const;

  virtual void SetMemory(int32_t memory);
  virtual int32_t GetMemory() const;
  void SetLocation(int32_t location);
  int32_t GetLocation() const { return m_nLocation; }
  // Not copied: the watcher belongs to the holder of this entry.
  void SetKeyWatcher(KeyWatcher* watcher) { m_pKeyWatcher = watcher; }

  // The name field exactly as the phone sent it (one character a byte),
  // when the driver could not read it. While the entry has no name of its
  // own the phone's name is unread: it is shown as such and never written
  // over with an empty one. A name typed over it is one the phone has not
  // confirmed yet.
  void SetUnreadName(const char16_t* text);
  const char16_t* GetUnreadName() const { return m_rare ? TextOrNull(m_rare->unreadName) : nullptr; }
  bool HasUnreadName() const { return m_rare && !m_rare->unreadName.empty() && m_name.empty(); }

  // Frees every text and block and resets the numbers, except the
  // preferred kind and the reserved flag.
  virtual void Clear();
  virtual void CopyFrom(const CPhonebookEntry& other);
  // 0 when equal; LUID, Outlook OID, preferred kind, phone block, extra
  // text, extra block and reserved flag take no part. The unread names
  // count only where neither entry has a name.
  virtual int Compare(const CPhonebookEntry& other) const;

  // Plain members; the block's pointer first, so the numbers pack without
  // a gap (a large book holds many entries).
  CPhoneBlock m_phoneBlock;
  int32_t m_nGroup = 0;
  int32_t m_nReservedNumber = 0;
  int32_t m_nOutlookOid = -1;
  int32_t m_nReservedFlag = 0;
  int32_t m_nPreferredKind = NUMBER_NONE;

 protected:
  static const char16_t* TextOrNull(const platform::SharedText& s) { return s.OrNull(); }
  static void Assign(platform::SharedText& field, const char16_t* text) { field.Assign(text); }
  const platform::SharedText& NameText() const { return m_name; }
  const platform::SharedText& FirstNameText() const { return m_firstName; }
  void SetNameText(const platform::SharedText& text) {
    m_name = text;
    NameChanged();
  }

 private:
  void KeyChanged() {
    if (m_pKeyWatcher && !m_bHoldKeyNotice) m_pKeyWatcher->EntryKeyChanged();
  }
  void NameChanged() {
    if (m_pKeyWatcher) m_pKeyWatcher->EntryNameChanged();
  }
  // Clear and CopyFrom tell the watcher once, at their end.
  class KeyNoticeBatch;

  // Fields few entries hold: kept apart, made when the first is set.
  struct RareFields {
    platform::SharedText note, address, email, extraText, company, title, unreadName;
    std::optional<std::array<uint8_t, kExtraBlockBytes>> extraBlock;
    std::optional<std::vector<uint8_t>> blob;
  };
  RareFields& Rare();
  // Sets a rare text; an empty one makes no room for it.
  void AssignRare(platform::SharedText RareFields::*field, const char16_t* text);
  const char16_t* RareText(platform::SharedText RareFields::*field) const {
    return m_rare ? TextOrNull((*m_rare).*field) : nullptr;
  }

  // Texts are shared with the copies of the entry (a backup, the display
  // name): a copy costs a count per text, and a book of many entries holds
  // mostly empty fields.
  int32_t m_nMemory = MEMORY_SIM;
  int32_t m_nLocation = -1;
  bool m_bHoldKeyNotice = false;
  KeyWatcher* m_pKeyWatcher = nullptr;
  platform::SharedText m_luid;
  platform::SharedText m_general, m_mobile, m_work, m_fax, m_home;
  platform::SharedText m_firstName, m_name;
  std::unique_ptr<RareFields> m_rare;
  // The texts above, for Clear and CopyFrom.
  static platform::SharedText CPhonebookEntry::*const kInlineTexts[8];
};

// The number of a NumberKind; null for no or an unknown kind.
const char16_t* NumberOfKind(const CPhonebookEntry& entry, int32_t kind);
// Sets the number of a NumberKind; false (nothing set) for another kind.
bool SetNumberOfKind(CPhonebookEntry& entry, int32_t kind, const char16_t* number);

// The form in which entries are created: adds the display-name cache and
// the single number of old data-file records (neither is carried by
// CopyFrom).
class CPhonebookEntryEx : public CPhonebookEntry {
 public:
  const char16_t* GetDisplayName(int32_t order);
  void SetDisplayName(const char16_t* text) { Assign(m_displayName, text); }
  void MergeNames(int32_t order);
  // The number of the preferred kind; null for no or an unknown kind.
  const char16_t* GetPreferredNumber() const { return GetNumberOfKind(m_nPreferredKind); }
  const char16_t* GetNumberOfKind(int32_t kind) const { return NumberOfKind(*this, kind); }
  void SetLegacyNumber(const char16_t* text) { Assign(m_legacyNumber, text); }
  const char16_t* GetLegacyNumber() const { return TextOrNull(m_legacyNumber); }
  const char16_t* GetCachedDisplayName() const { return TextOrNull(m_displayName); }

  // The entry's data-file record, read with the file's version: every
  // field is checked against length; null when the record is damaged.
  // consumed: the bytes the record took.
  static std::unique_ptr<CPhonebookEntryEx> Parse(const uint8_t* bytes, size_t length, size_t* consumed,
                                                  int32_t version);
  // Reads the record into this entry; false when it is damaged.
  bool ParseRecord(const uint8_t* bytes, size_t length, size_t* consumed, int32_t version);
  // Appends the record in the newest layout; its length.
  size_t Write(std::vector<uint8_t>& out);

 private:
  platform::SharedText m_displayName;
  platform::SharedText m_legacyNumber;
};
