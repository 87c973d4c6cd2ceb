#pragma once
// Compares one memory of the local phonebook with the phone side and
// decides, item by item, which version survives: by location id (index
// access) or by LUID (IrMC change tracking). Changes on both sides become
// conflicts, settled by the caller's choices. The engine never talks to the
// phone: it marks phone items touched or deleted, and the session commits.
//
// One run: Start; when the conflict list holds items, a ConflictChoice in
// ITEM_CONFLICT_CHOICE of each and ApplyChoices; PushPending; the commit;
// then PurgeLocal once more. PurgeLocal accepts only what is settled on
// both sides (a local change whose phone item is still touched, not yet
// written, keeps its flags and backup), so it is safe before and after the
// commit, and a failed commit keeps every change it did not write.
//
// What the session owes the engine: PurgeLocal after every successful
// commit; a commit write that succeeded clears the phone item's touched
// flag (Write, WriteNew) and hands a new object's LUID to its partner; an
// upload of everything by LUID writes items that have a LUID under it, so
// the phone's objects are replaced, not doubled; the cancel flag is never
// cleared; GetReport after the run says what the user must be told (the
// conflicts beyond the list went the handheld's way, entries without room).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/phonebook/CConflictList.h"
#include "app/phonebook/CLocalStore.h"
#include "app/phonebook/CPhoneStore.h"
#include "platform/core/Text.h"

class CPhonebookEntry;

// The user's choice of what a run does.
enum SyncMode : int32_t {
  SYNC_MODE_DEFAULT = 1,
  SYNC_MODE_TWO_WAY = 2,          // any value below 3
  SYNC_MODE_DOWNLOAD = 16,        // the phone replaces the handheld
  SYNC_MODE_UPLOAD_ALL = 17,      // the handheld written to the phone whole
  SYNC_MODE_UPLOAD_CHANGES = 32,  // the handheld's changes written to the phone
};

// What a run could not do as asked, for the result the user sees.
struct SyncReport {
  // Conflicts beyond the list's limit: the handheld's version was written.
  int32_t unlistedConflicts = 0;
  // Entries that found no room (a full memory on either side); they keep
  // their changes for a later run.
  int32_t notPlaced = 0;
  // Entries added on both sides at the same location: the handheld's moved
  // to a free location, so neither overwrote the other.
  int32_t moved = 0;
  // Entries the phone would not take; they keep their changes for a later
  // run. Each with the phone's "+CME ERROR" number (0: none named).
  static constexpr int32_t kSent = 0;
  static constexpr int32_t kNotSentControlCharacter = 1;  // a command line cannot carry it
  static constexpr int32_t kNotSentCharacters = 2;        // the phone's character set cannot carry a character
  static constexpr int32_t kNotSentOther = 3;             // a number that is no dial string, a failed write
  static constexpr int32_t kNotSentNumberTooLong = 4;     // longer than the memory's number length: never cut
  struct Refused {
    int32_t id;
    platform::WString name;
    int32_t phoneError;
    // Why Kalumo itself did not send it; kSent: the phone refused it.
    int32_t notSent = kSent;
  };
  std::vector<Refused> refused;
  // Cards of the phone that could not be read: left out on both sides.
  int32_t skippedCards = 0;
  // Cards of the phone read without some of their lines, which could not be
  // read (the debug output names them).
  int32_t partlyReadCards = 0;
  // Locations the phone answered for with data that could not be read:
  // left as they are on both sides, and no entry is placed there.
  std::vector<int32_t> unreadable;
  // Entries not written because the phone's name of them was never read;
  // the name is what the phone sent.
  std::vector<Refused> unreadNames;
  // Entries not written because the phone sent its name of them with "?"
  // for letters it cannot send, and writing would lose those letters; the
  // name is the handheld's.
  std::vector<Refused> notWholeNames;
  // Entries written whose names the phone keeps shortened.
  struct Shortened {
    int32_t id;
    platform::WString name;  // the handheld's
    platform::WString kept;  // the phone's
  };
  std::vector<Shortened> shortened;
  // A read of the phone's phonebook ended before the whole of it came (an
  // object shorter than it announced, cut inside a card): the run stopped
  // before anything was changed on either side.
  bool readCut = false;
  // Entries added on the handheld for which the phone has no free
  // location: they stay on the handheld, pending, and the phone keeps its
  // own entries.
  std::vector<Refused> phoneFull;
  // Entries at locations outside the range the phone gives now: kept on the
  // handheld as they are, never written, and the phone's there never taken
  // as gone.
  std::vector<Refused> outsideRange;
  // Entries not written because the phone's entry at their location changed
  // after the run read it (on the handset, meanwhile): the phone keeps its
  // change, the handheld's waits, and the next run compares the two.
  std::vector<Refused> changedOnPhone;
  // Entries the phone had deleted and this run wrote back, as the handheld
  // keeps them unchanged (a deletion is never undone in silence).
  std::vector<Refused> restored;
  // The phone's phonebook was not the one the last run left: nothing it
  // lacks was taken as deleted, and entries were matched by what they hold,
  // not by the LUIDs or locations of before.
  enum Foreign : int32_t {
    kSamePhonebook = 0,
    kFirstRun = 1,     // no run with this handheld before
    kOtherPhone = 2,   // another serial number
    kNewDatabase = 3,  // another database id: the phonebook was replaced or reset
    kWentBack = 4,     // its change counter went below the last run's: reset, or an older backup restored
    kOtherLevel = 5,   // it synchronises at another level than last time
  };
  int32_t foreign = kSamePhonebook;
  // Entries of the handheld the phone lacked, written to it as new objects.
  int32_t writtenAsNew = 0;
  // Entries the phone lacked, deleted on the handheld after the user's yes.
  int32_t deletedAfterAsking = 0;
  // Cards of the phone without a LUID that Kalumo can use (none, one that
  // another card carries too, or one too long to name): kept, matched by
  // what they hold, but their deletion on the phone cannot be seen.
  int32_t cardsWithoutLuid = 0;
  // Entries changed here whose card has no such LUID: not written (a new
  // object would double it), the change kept.
  int32_t heldWithoutLuid = 0;
  // The level the run synchronised at (3 index, 4 LUID; 0: none).
  int32_t level = 0;
  // The phone answered with an information-exchange level no run can
  // synchronise (IrMC level 2: the whole phonebook only, no change log,
  // no single entries); 0 when none.
  int32_t unsupportedLevel = 0;
};

class CSyncEngine {
 public:
  CSyncEngine() = default;
  virtual ~CSyncEngine() = default;
  CSyncEngine(const CSyncEngine&) = delete;
  CSyncEngine& operator=(const CSyncEngine&) = delete;

  // The modes a run knows: two-way (0 to 2), download and the two uploads.
  // Any other mode is refused, never run as if it had synchronised.
  static bool IsRunnableMode(int32_t mode) {
    return (mode >= 0 && mode < 3) || mode == SYNC_MODE_DOWNLOAD || mode == SYNC_MODE_UPLOAD_ALL ||
           mode == SYNC_MODE_UPLOAD_CHANGES;
  }
  // False at once when cancelled or for a mode that is not runnable.
  virtual bool Start(int32_t level, int32_t mode, CLocalStore* local, CPhoneStore* phone);
  virtual void ApplyChoices();
  virtual bool SyncIndexed();
  virtual bool SyncIrmc();
  virtual void ResetTouched();
  virtual void PurgeLocal();
  void PushPending();
  // Two-way runs by location with another phone or SIM than the one the
  // handheld's locations belong to: nothing is matched by location, and
  // nothing on either side is overwritten or deleted (MergeIndexed).
  void SetMergeOnly(bool on) { m_bMergeOnly = on; }
  // From any thread; never cleared for the life of the engine.
  void Cancel() { m_bCancelled.store(true); }
  bool IsCancelled() const { return m_bCancelled.load(); }

  // Before Start: the phone is not the one the LUIDs of the handheld came
  // from. Entries are then matched by content (an equal card links, one of
  // the same name is a conflict), and, with writeUnlinked, every live entry
  // left without a LUID is written to the phone as a new object.
  void SetRelink(bool relink, bool writeUnlinked) {
    m_bRelink = relink;
    m_bWriteUnlinked = writeUnlinked;
  }

  // Null before Start and after ApplyChoices.
  CConflictList* GetConflictList() { return m_pConflicts.get(); }
  const SyncReport& GetReport() const { return m_report; }

 protected:
  int32_t m_nLevel = STORE_INDEXED;
  int32_t m_nMode = SYNC_MODE_DEFAULT;
  CLocalStore* m_pLocal = nullptr;
  CPhoneStore* m_pPhone = nullptr;
  std::unique_ptr<CConflictList> m_pConflicts;
  std::atomic<bool> m_bCancelled{false};
  SyncReport m_report;
  bool m_bMergeOnly = false;
  bool m_bRelink = false;
  bool m_bWriteUnlinked = false;

 private:
  bool TwoWay() const { return m_nMode < 3; }
  std::vector<CLocalItem*> LocalItems();
  std::vector<CSyncItem*> PhoneItems();
  bool SyncIndexedTwoWay();
  bool MergeIndexed();
  bool SyncIrmcTwoWay();
  bool PushUpdate(CLocalItem* item);
  bool PushDelete(CLocalItem* item);
  bool PushByLuid(CLocalItem* item);
  void Placed(CLocalItem* item, bool ok);
  bool PhoneWritePending(CLocalItem* item, const std::map<CLocalItem*, CSyncItem*>& partners);
  void Conflict(CLocalItem* item);
  // A location in the phone's range free on both sides for an entry added
  // on the handheld; -1 when the phone is full.
  int32_t FreeLocationFor(CLocalItem* item);
  // Moves an entry added on the handheld to a free location (pushed later
  // by PushPending); when there is none it waits above the range, told.
  void Relocate(CLocalItem* item);
  void TellPhoneFull(CLocalItem* item);
  void TellOutsideRange(CLocalItem* item);

  // Conflicts the caller left alone in this run (skip or undecided).
  std::set<CLocalItem*> m_skipped;
  // Entries at a location the phone could not read: left as they are.
  std::set<CLocalItem*> m_held;
  // Deleted items whose location a new local entry took, by that entry.
  std::map<CLocalItem*, CLocalItem*> m_replacedBy;
  // Items listed as conflicts in this run.
  std::set<CLocalItem*> m_inConflict;
  // Phone entries new to the handheld in this run, with their local items.
  std::vector<std::pair<CLocalItem*, CSyncItem*>> m_fromPhone;
  // Entries added here that waited above the range for room: a deletion
  // the conflicts settle may free a location in the same run.
  std::vector<CLocalItem*> m_waitingForRoom;
  void PlaceWaiting();
};

// Whether the phone item already holds what the local item would put there
// (compared through the phone's form of the local entry).
bool SamePhoneContent(CLocalItem* local, CSyncItem* phone);
// entry with only the fields the phone item carries taken from it.
void MergePhoneFields(CLocalItem* local, CSyncItem* phone, CPhonebookEntry* merged);
