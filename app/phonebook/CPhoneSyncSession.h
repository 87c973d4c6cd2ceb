#pragma once
// One synchronisation of one local memory with one phone store: finds how
// the phone can be synchronised (index access, or LUIDs with the change
// log), reads the phone as cheaply as the IrMC anchor of the last run
// allows, has each conflict settled, commits what the phone must get, and
// keeps the anchor (serial number, database id, change counter) for the
// PhoneProfile.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "app/phonebook/CSyncEngine.h"
#include "app/phonebook/IConflictResolver.h"
#include "phone/IrmcRecords.h"

struct PhoneProfile;
class CPhoneSyncSession;

// Reaches a session from another thread (the cancel button) for as long as
// it lives; once the session is gone, Cancel does nothing.
class CSyncCancelHandle {
 public:
  void Cancel();
  void Stop();

 private:
  friend class CPhoneSyncSession;
  struct Link {
    std::mutex mutex;
    CPhoneSyncSession* session = nullptr;
  };
  std::shared_ptr<Link> m_link;
};

class CPhoneSyncSession : public CSyncEngine {
 public:
  CPhoneSyncSession();
  ~CPhoneSyncSession() override;

  void SetLocalStore(CLocalStore* store) { m_pLocalStore = store; }
  void SetPhoneStore(CPhoneStore* store);
  void SetConflictResolver(IConflictResolver* resolver) { m_pResolver = resolver; }
  // Called once the phone has taken a commit by LUID, with the anchor
  // already in the profile: the owner saves the data file (the new LUIDs)
  // and the profile together there, so a later failure cannot leave the
  // phone's new objects without their LUIDs on the handheld.
  void SetCommittedHandler(std::function<void()> handler) { m_onCommitted = std::move(handler); }

  // Keeps the profile's anchor fields and takes their values.
  int LoadAnchor(PhoneProfile* profile);
  bool Open();
  bool Run(int32_t mode);
  int32_t GetPendingCount() const { return m_nPending; }
  bool Commit(int32_t memory);
  // Writes the anchor back when the run has ended, then closes the store.
  bool Close();
  // From another thread: Cancel ends the phone command in flight too,
  // Stop lets it finish and starts no other.
  void Cancel();
  void Stop() { CSyncEngine::Cancel(); }
  CSyncCancelHandle GetCancelHandle() const;

  int32_t GetLevel() const { return m_nLevel; }
  uint32_t GetAnchorChangeCounter() const { return m_nAnchorChangeCounter; }
  const char* GetAnchorSerial() const { return m_szAnchorSerial; }
  const char* GetAnchorDatabaseId() const { return m_szAnchorDatabaseId; }

 private:
  bool RenewIdentity();
  bool ReadInFull();
  bool ReadChanges(const IrmcChangeLog& log);
  // After a full read of a phone whose LUIDs the handheld knows: a local
  // LUID the phone no longer holds was deleted there.
  void NoteDeletionsOfFullRead();
  // A failed read of the phone's cards: noted for the user unless cancelled.
  bool ReadFailed();
  void DropLuids();
  // Why the phonebook the phone holds is not the one the anchor knows
  // (SyncReport::Foreign), from what the log told and the counter now.
  int32_t ForeignKind(const IrmcChangeLog& log, bool* readCounter);
  // After a full read: LUIDs that cannot name one object (two cards carry
  // one, too long to name, two entries here carry one) are dropped on both
  // sides, so such entries are matched by what they hold. The number of
  // the phone's cards left without a LUID.
  int32_t SetAsideUnusableLuids();
  // A run over a phonebook that is not the anchor's: the handheld's links
  // are forgotten (kept aside for the question), entries matched by content.
  void PrepareRelink(int32_t foreign, bool wholeWithLuids);
  // At index level after a run at the LUID level: local entries take the
  // locations of the phone's cards that hold them (equal, else of the same
  // name); the rest go after the phone's cards, to be written as new.
  void RelinkByIndex();
  // Entries the phone lacks that came from a phone before: deleted here
  // only after the user's yes.
  void AskBeforeHandheldDeletions(const std::vector<CLocalItem*>& candidates);
  void ResolveConflicts();
  void StoreAnchor();

  int32_t m_nSessionMode = SYNC_MODE_DEFAULT;
  uint32_t m_nAnchorChangeCounter = 0;  // the phone's counter: unsigned 32-bit, as IrMC has it
  char m_szAnchorSerial[100] = {};
  char m_szAnchorDatabaseId[52] = {};
  IrmcInfo m_phoneInfo{};
  CPhoneStore* m_pPhoneStore = nullptr;
  CLocalStore* m_pLocalStore = nullptr;
  uint32_t m_nAnsweredChangeCounter = 0;
  PhoneProfile* m_pAnchorBlock = nullptr;
  int32_t m_nPending = 0;
  int32_t m_nAnchorLevel = 0;  // of the anchor's run; 0 unknown
  int32_t m_nForeign = 0;      // SyncReport::Foreign of the running run
  int32_t m_nDeletedAfterAsking = 0;
  int32_t m_nCardsWithoutLuid = 0;
  int32_t m_nFirstNewIndex = 0;  // of a relink by index: the first location after the phone's cards
  // Local entries that carried a LUID before a relink forgot it.
  std::set<CLocalItem*> m_linkedBefore;

  IConflictResolver* m_pResolver = nullptr;
  std::function<void()> m_onCommitted;
  bool m_bRunDone = false;  // the last Run succeeded
  bool m_bEnded = false;    // and whatever it left for the phone was committed
  std::shared_ptr<CSyncCancelHandle::Link> m_cancelLink;
};
