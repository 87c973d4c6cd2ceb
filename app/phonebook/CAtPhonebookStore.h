#pragma once
// The phone side of a synchronisation with the phone memory and the SIM:
// both chosen memories read once into CPhoneRecords over the phone
// interface's AT driver, enumerated memory by memory, and the touched ones
// written back entry by entry.
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/phonebook/CPhoneRecord.h"
#include "app/phonebook/CPhoneStore.h"

class CPhoneInterface;
class ProgressStatus;

class CAtPhonebookStore : public virtual CPhoneStore {
 public:
  static constexpr int32_t kNotSelected = 255;
  static constexpr int32_t kAllMemories = 255;

  CAtPhonebookStore() = default;
  ~CAtPhonebookStore() override = default;
  CAtPhonebookStore(const CAtPhonebookStore&) = delete;
  CAtPhonebookStore& operator=(const CAtPhonebookStore&) = delete;

  void SetPhone(CPhoneInterface* phone) { m_pPhone = phone; }
  void SetProgress(ProgressStatus* progress) { m_pProgress = progress; }
  // Media bits: 1 the phone memory, 2 the SIM.
  void SetMemories(int32_t mediaBits);
  void SetCurrentMemory(int32_t memory) { m_nCurrentMemory = memory; }
  // Two-way runs: every location is read again before it is written, and
  // written only while it still holds what the run read there (the handset
  // may have changed it meanwhile). An upload overwrites as asked.
  void SetCheckBeforeWrite(bool on) { m_bCheckBeforeWrite = on; }

  // CPhoneStore
  void Clear() override;
  void BeginEnum(int32_t memory) override;
  bool AtEnd() override;
  CSyncItem* Next() override;
  void Add(CSyncItem*) override {}
  CSyncItem* Create(int32_t id) override;
  CSyncItem* FindById(int32_t id) override;
  int32_t GetFreeId() override { return -1; }
  CSyncItem* CreateNew() override { return nullptr; }
  CSyncItem* FindByLuid(const LuidKey*) override { return nullptr; }
  bool GetInfo(IrmcInfo* info) override;
  bool ReadAll(int32_t kind) override;
  bool Write(int32_t id, CSyncItem* item) override;
  int ReservedOp() override { return 0; }
  bool WriteNew(const char16_t*, CSyncItem*, uint32_t*) override { return false; }
  bool ReadByLuid(const char16_t*) override { return false; }
  bool GetChangeCounter(uint32_t*) override { return false; }
  bool GetChangeLog(uint32_t, IrmcChangeLog*) override { return false; }
  bool GetDeviceInfo(IrmcDeviceInfo*) override { return false; }
  bool Open() override;
  bool Close() override;
  int Cancel() override;
  bool WasRead(int32_t id) override;
  bool HoldsUnread(CLocalItem* local) override;
  bool IsUnreadLocation(int32_t id) override { return m_unread.count(id) > 0; }
  bool IsOutsideRange(int32_t id) override;
  int32_t UnreadCount() const override { return static_cast<int32_t>(m_unread.size()); }

  size_t Count() const { return m_records.size(); }

  // The chosen memories' ranges and text lengths as the phone reports them
  // now; false when the phone did not answer. A memory that gave no range
  // keeps first and last 0.
  bool ReadStatus();
  const PhonebookStatus& Status(int32_t memory) const { return memory == MEM_SM ? m_simStatus : m_phoneStatus; }

  // An entry the phone (or the driver for it) would not take; the commit
  // went on with the others.
  struct Refusal {
    int32_t id;
    platform::WString name;
    int32_t phoneError;  // +CME ERROR number; 0 when the phone named none
    bool noRoom;         // the memory is full
    bool nameUnread;     // not sent: the phone's name of it was never read
    int32_t notSent = 0;  // why the driver did not send it (SyncReport::kNotSent...), 0 when it did
    // Not sent: the phone's name there came with "?" for letters it could
    // not send, and this name may be what it stands for.
    bool nameNotWhole = false;
  };
  const std::vector<Refusal>& Refusals() const { return m_refusals; }
  // Entries written whose names the phone keeps shortened to its text
  // length.
  struct Shortened {
    int32_t id;
    platform::WString name;  // the handheld's
    platform::WString kept;  // what the phone keeps of it
  };
  const std::vector<Shortened>& ShortenedNames() const { return m_shortened; }
  // Entries not written because the phone's entry at their location changed
  // after the run read it; they stay pending, for the next run to compare.
  struct ChangedMeanwhile {
    int32_t id;
    platform::WString name;  // the handheld's
  };
  const std::vector<ChangedMeanwhile>& ChangedOnPhone() const { return m_changedOnPhone; }

 private:
  using List = std::list<std::unique_ptr<CPhoneRecord>>;
  // What a location held as read: enough to tell whether it changed.
  struct AsRead {
    platform::WString name;
    std::string number;
    std::string rawName;
    bool nameUnread = false;
    bool unreadable = false;
    bool nameReplaced = false;
    bool operator==(const AsRead&) const = default;
  };
  static AsRead Snapshot(const PhonebookRecord& r);
  // -1 the link failed, 0 the location changed since the read, 1 unchanged.
  int StillAsRead(const PhonebookRecord& r);
  void Skip();
  bool Cancelled() const { return m_bCancelled.load(); }

  ProgressStatus* m_pProgress = nullptr;
  List m_records;
  List::iterator m_pos = m_records.end();
  int32_t m_nPhoneSelection = kNotSelected;
  int32_t m_nSimSelection = kNotSelected;
  int32_t m_nCurrentMemory = kAllMemories;
  int32_t m_nPendingWrites = 0;
  CPhoneInterface* m_pPhone = nullptr;
  int32_t m_bReadDone = 0;
  std::map<int32_t, CPhoneRecord*> m_byId;
  // Per memory, the first location the read did not reach (a phone that
  // stops at its first empty location); absent: the whole memory was read.
  std::map<int32_t, int32_t> m_readLimit;
  // Per memory, the locations the read covered: the range the phone gave.
  std::map<int32_t, std::pair<int32_t, int32_t>> m_readRange;
  // Location ids of entries the phone holds that the driver could not read.
  std::set<int32_t> m_unread;
  std::atomic<bool> m_bCancelled{false};
  PhonebookStatus m_phoneStatus{};
  PhonebookStatus m_simStatus{};
  std::vector<Refusal> m_refusals;
  std::vector<Shortened> m_shortened;
  std::vector<ChangedMeanwhile> m_changedOnPhone;
  bool m_bCheckBeforeWrite = false;
  // By location id, the entries the read found; a location read and absent
  // here was empty.
  std::map<int32_t, AsRead> m_asRead;
};
