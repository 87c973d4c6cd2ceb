#pragma once
// The phone side of a synchronisation of the phone's contact list: its
// vCards over IrMC (CIrmcSync), one CVCardItem each, read in full, by index
// or by LUID, and written back by index or by LUID.
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "app/phonebook/CPhoneStore.h"
#include "app/phonebook/CVCardItem.h"
#include "driverapi/DriverTypes.h"
#include "phone/CIrmcSync.h"

class CIrmcPhonebookStore : public CPhoneStore {
 public:
  CIrmcPhonebookStore();
  ~CIrmcPhonebookStore() override;
  CIrmcPhonebookStore(const CIrmcPhonebookStore&) = delete;
  CIrmcPhonebookStore& operator=(const CIrmcPhonebookStore&) = delete;

  void Clear() override;
  void BeginEnum(int32_t memory) override;
  bool AtEnd() override;
  CSyncItem* Next() override;
  void Add(CSyncItem* item) override;
  CSyncItem* Create(int32_t id) override;
  CSyncItem* FindById(int32_t id) override;
  int32_t GetFreeId() override { return 0; }
  CSyncItem* CreateNew() override;
  CSyncItem* FindByLuid(const LuidKey* key) override;
  bool GetInfo(IrmcInfo* info) override;
  bool ReadAll(int32_t kind) override;
  bool Write(int32_t id, CSyncItem* item) override;
  int ReservedOp() override { return 0; }
  bool WriteNew(const char16_t* luid, CSyncItem* item, uint32_t* changeCounter) override;
  bool ReadByLuid(const char16_t* luid) override;
  bool GetChangeCounter(uint32_t* changeCounter) override;
  bool GetChangeLog(uint32_t changeCounter, IrmcChangeLog* log) override;
  bool GetDeviceInfo(IrmcDeviceInfo* info) override;
  bool Open() override;
  bool Close() override;
  int Cancel() override;

  virtual void SetProgressCallback(DriverEventCallback callback) { m_progressCallback = callback; }
  // Takes the object over.
  virtual void SetIrmcSync(CIrmcSync* sync);

  // The per-card callback of the reads: 1 when the card was taken.
  int AddCard(const char* text);
  // Cards of the phone that did not parse: skipped (not taken as empty
  // entries) and counted for the result the user sees.
  int32_t GetSkippedCount() const { return m_nSkipped; }
  int32_t UnreadCount() const override { return m_nSkipped; }
  // By the index or LUID of a card that did not parse; when a card without
  // a LUID line did not parse in a read by LUID, any entry the handheld
  // may have had from the phone.
  bool HoldsUnread(CLocalItem* local) override;
  bool IsUnreadLocation(int32_t id) override { return m_unreadIndexes.count(id) > 0; }

  // The reply of a PUT by LUID (the Application Parameters header): the
  // new object's LUID and the phone's change counter. False when the header
  // is not one or an item runs past its end.
  static bool ParsePutReply(const uint8_t* reply, int32_t length, platform::WString* luid, uint32_t* changeCounter);
  // Siemens phones before the 55 series miss a connect that follows an
  // index PUT too closely. The series is the model's two-digit number
  // (S45, ME45, SL55, CX65); a model without one is taken as an old one.
  static bool NeedsPauseAfterIndexWrite(const IrmcDeviceInfo& info);

 private:
  static int CardCallback(const char* text);
  void NoteUnread(std::string_view card);
  void Report(int32_t code, uint32_t flags, int32_t counter, int32_t total);
  bool PauseAfterIndexWrite();

  std::unique_ptr<CIrmcSync> m_pSync;
  std::list<std::unique_ptr<CVCardItem>> m_items;
  std::list<std::unique_ptr<CVCardItem>>::iterator m_pos = m_items.end();
  int32_t m_nNextId = 0;
  DriverEventCallback m_progressCallback = nullptr;
  std::atomic<int32_t> m_bCancelled{0};
  std::mutex m_cancelMutex;  // Cancel against SetIrmcSync and the destructor

  int32_t m_nTotal = 0, m_nMaximum = 0;  // of the last GetInfo
  int32_t m_nWritten = 0;                // progress counter since Open
  int32_t m_nTaken = 0;                  // cards taken by the running read
  int32_t m_nSkipped = 0;
  int32_t m_nReadKind = STORE_LUID;            // of the running read
  std::set<int32_t> m_unreadIndexes;           // of an index read
  std::set<platform::WString> m_unreadLuids;
  bool m_bUnreadWithoutLuid = false;
  const char16_t* m_pAskedLuid = nullptr;      // the LUID a read by LUID asks for
  int32_t m_nPause = -1;  // -1 not yet known
};
