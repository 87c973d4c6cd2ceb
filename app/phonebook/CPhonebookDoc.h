#pragma once
// The phonebook of the open data file while the program runs: the local
// store of entries, the sorted and filtered index the list shows, lookups
// by initial and by number, the add, replace and delete rules that keep
// each entry's synchronisation state, the transfers to and from the
// contact store, the phone synchronisation runs and the data file.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_set>
#include <vector>

#include "app/phonebook/CPhoneSyncSession.h"
#include "app/phonebook/CPhonebookItem.h"
#include "app/phonebook/PhoneIdentity.h"
#include "app/phonebook/PhonebookDataFile.h"
#include "app/shell/CPhoneClient.h"
#include "app/shell/ProgressStatus.h"
#include "platform/core/Text.h"

class CLocalPhonebook;
class COutlookContactList;
class COutlookExchange;
class CAtPhonebookStore;
class CIrmcPhonebookStore;
class IConflictResolver;
class CPhoneInterface;

enum SortKind : int32_t {
  SORT_NONE = 0,  // reverse store order
  SORT_LOCATION_UP = 1,
  SORT_LOCATION_DOWN = 2,
  SORT_NAME_UP = 3,
  SORT_NAME_DOWN = 4,
  SORT_NUMBER_UP = 5,
  SORT_NUMBER_DOWN = 6,
};

// Media bits of the filter and of a synchronisation.
enum PhonebookMediaBit : int32_t {
  MEDIA_PHONE = 1,
  MEDIA_SIM = 2,
  MEDIA_CONTACT_LIST = 4,
};

class CPhonebookDoc : public CPhoneClient {
 public:
  CPhonebookDoc();
  ~CPhonebookDoc() override;
  CPhonebookDoc(const CPhonebookDoc&) = delete;
  CPhonebookDoc& operator=(const CPhonebookDoc&) = delete;

  // CPhoneClient
  void OnProfileChanged() override;
  // Reads the phone's ranges, so that every placing of an entry before the
  // first synchronisation already uses them.
  void OnLinkUp() override;
  bool GetNameForNumber(char16_t* name, const char16_t* number) override;
  // From the user-interface thread: asks the running synchronisation to
  // stop, and the rest of the chain not to start.
  void Cancel() override;
  // From the user-interface thread when the program must end: the running
  // synchronisation stops after the phone command in flight, and the rest
  // of the chain does not start.
  void Stop();

  void SetMemoryRanges(int32_t phoneFirst, int32_t phoneLast, int32_t simFirst, int32_t simLast);
  // Before entries are placed or edited: the phone's ranges, read once for
  // each link, whichever page brought it up. While the link is down the
  // ranges last read from this phone hold; when none were read yet, the
  // read brings the link up (once until the link changes).
  void RefreshPhoneRanges();
  void Clear();

  void SetFilterMedia(int32_t media) { m_nFilterMedia = media; }
  void SetSortKind(int32_t kind) { m_nSortKind = kind; }
  void SetGroupFilter(int32_t group) { m_nGroupFilter = group; }
  // Not owned: the text must live until the next BuildIndex.
  void SetNameFilter(const char16_t* prefix) { m_pNameFilter = prefix; }
  int BuildIndex();
  int GetCount();
  CPhonebookItem* GetItem(int index);
  // The index position of the item the letter bar jumps to; -1 for none.
  int FindByInitial(char16_t c);
  // The first item, in store order, with a number whose last 11
  // characters are the number's.
  CPhonebookItem* FindByNumber(const char16_t* number);

  // Lowest free location of the memory as the plain index; -1 when full.
  int32_t GetFreeLocation(int32_t memory);
  // The locations the memory has (the phone's ranges); an entry elsewhere
  // would not survive the next load.
  void GetLocationRange(int32_t memory, int32_t& first, int32_t& last) const;
  bool IsLocationInRange(int32_t memory, int32_t location) const;
  CPhonebookItem* AddEntry(const CPhonebookEntry& entry);
  void DeleteEntry(const CPhonebookEntry& entry);
  CPhonebookItem* ReplaceEntry(const CPhonebookEntry& entry);
  // The group editor deleted these groups: every entry of every memory
  // that has one of them is replaced with group -1.
  void ClearDeletedGroups(const std::vector<int32_t>& groups);

  // Contact store (Pocket Outlook) transfers. Each is one read and one
  // transaction of the store, so a cut leaves all of it or none; what was
  // not done is in LastOutlookReport.
  // A contact that an entry links already gives that entry, not a second.
  CPhonebookItem* ImportFromOutlook(int32_t oid, int32_t saveTo, int32_t memory);
  // saveTo by contact (SAVE_TO_MOBILE where missing); the number of
  // contacts imported or found imported.
  int ImportFromOutlook(const std::vector<int32_t>& oids, const std::vector<int32_t>& saveTo, int32_t memory);
  // False when no item has the entry's id or the contact could not be
  // created; the item then keeps the link it had.
  bool ExportToOutlook(const CPhonebookEntry& entry);
  // A linked entry updates its contact; an unlinked one links the unlinked
  // contact that holds exactly what it would write (left by an export that
  // was cut before its links were saved), else creates one. The number of
  // entries exported.
  int ExportToOutlook(const std::vector<CPhonebookItem*>& items);
  // direction 0: the phonebook from the contact store, 1: the contact store
  // from the phonebook. Only fields changed since the last exchange are
  // carried; a field changed on both sides goes to the conflict resolver.
  // The number of entries not carried is kept in LastOutlookFailures.
  int SyncOutlook(int direction);
  int LastOutlookFailures() const { return m_nOutlookFailures; }
  struct OutlookReport {
    bool busy = false;    // another process held the store past the wait
    bool failed = false;  // the store could not be reached or failed
    bool notOpened = false;  // failed: the store could not be opened (the log-on failed)
    std::string reason;   // why it failed, when the store could tell
    int notDone = 0;      // entries (or contacts) not carried
    std::vector<int32_t> gone;  // entry ids whose linked contact was deleted
  };
  const OutlookReport& LastOutlookReport() const { return m_outlookReport; }
  // Entries whose contact is gone, unlinked and exported anew.
  int ExportAgain(const std::vector<int32_t>& entryIds);
  const char16_t* NormalizeNumbers(int32_t saveTo, CPhonebookItem* item);

  // Phone synchronisation, on the progress dialog's worker: the contact list
  // over IrMC, phone memory and SIM over AT commands, then the write-back.
  // Each returns 1 on success (or when its media are not chosen), 0 when a
  // step failed; a failed step leaves the entries as it left them.
  int SetSyncOptions(int32_t mode, int32_t media);
  int SyncContactList();
  int SyncMemories();
  int CommitMemories();
  bool HasPendingMemories() const { return m_bPending != 0; }
  // Entries of the media (MEDIA_...) whose handheld change (added, edited,
  // deleted) has not reached the phone yet: what a download would discard.
  int32_t CountUnsentChanges(int32_t media) const;
  // The entries as the data file would hold them, to tell whether a run
  // changed anything.
  std::vector<uint8_t> ContentBytes() const { return BuildDataFile(AllItems(), false); }
  // What the runs since SetSyncOptions could not do as asked.
  const SyncReport& LastSyncReport() const { return m_syncReport; }
  // Who settles conflicts (the page's policy); not owned.
  void SetConflictResolver(IConflictResolver* resolver) { m_pResolver = resolver; }
  // Run once the phone took a commit by LUID (the page saves the data file).
  void SetCommittedHandler(std::function<void()> handler) { m_onCommitted = std::move(handler); }


  // The data file. The password flag says whether the file is protected.
  // kind: 1 the old text format, any other the data file.
  static bool IsPasswordProtected(platform::WStringView path, int kind);
  bool ProbeFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys);
  // Replaces the entries only when the whole file was read.
  bool LoadFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys);
  // path empty: the current path.
  bool SaveFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys);
  // skipped (may be null) counts the entries that found no free location.
  bool ImportDataFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                      int* skipped = nullptr);
  bool ImportTextFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                      int* skipped = nullptr);
  // The open data file with the keys of its password (the password itself
  // is not kept). The keys and the protected flag follow the file: a file
  // without the container is read without them (the ones given are not
  // kept), a protected one needs a password (NeedsPassword when it is
  // empty), and both change only when the file was read whole. Only the
  // key files are written with now is kept.
  bool OpenDataFile(platform::WStringView path, const EncFileKeys& keys);
  // An empty phonebook written to path, protected exactly when the password
  // is not empty. False, with the open phonebook and its file unchanged,
  // when the file cannot be written.
  bool NewDataFile(platform::WStringView path, const EncFileKeys& keys);
  // Saves with the open file's key; path empty: the current path.
  bool SaveDataFile(platform::WStringView path);
  // Reads the clear data file at path on a worker while the program goes on
  // with its start: the next OpenDataFile of that path takes what it read
  // (waiting for it) while the file is still the one read, any other open
  // reads afresh. Nothing of the document changes before then.
  void BeginReadAhead(platform::WStringView path);
  // Drops a read begun and not taken, once its worker ended.
  void DropReadAhead();
  // A read begun is still running.
  bool IsReadingAhead() const;
  bool HasPassword() const { return !m_keys.Empty(); }
  // The open file was protected with the older key, which drops part of its
  // password: saving it protects it with the whole password.
  bool OpenedWithWeakerKey() const { return m_bWeakerKey; }

  // Why the last file operation failed (None after a success).
  DataFileError LastFileError() const { return m_lastFileError; }
  const platform::WString& GetCurrentPath() const { return m_currentPath; }
  int32_t GetFileVersion() const { return m_nFileVersion; }
  bool IsProtected() const { return m_bProtected != 0; }
  bool HasMarker() const { return m_bMarker != 0; }

  // Progress of the running phone operation.
  ProgressStatus::Snapshot GetProgress() const;
  bool TryGetProgress(ProgressStatus::Snapshot& out, uint32_t waitMs) const;

  CLocalPhonebook* GetLocalStore() const { return m_pLocal.get(); }
  // The phone and SIM the memory was last synchronised with (as the data
  // file keeps it; unknown for older files), and the ones linked now.
  PhoneIdentity SyncedWith(int32_t memory) const;
  const PhoneIdentity& LinkedPhone() const { return m_linkedPhone; }
  // Every item of every memory in store order.
  std::vector<CPhonebookItem*> AllItems() const;

 private:
  struct ReadAhead;
  // The read begun for path, when it is still the file's: into contents,
  // with its result as the last file error.
  bool TakeReadAhead(platform::WStringView path, DataFileContents& contents);

  CPhonebookItem* FindItem(int32_t id) const;
  CPhonebookItem* FindItem(const CPhonebookEntry& entry) const;
  void RemoveItem(CPhonebookItem* item);
  // Drops the index rows of items removed since the index was read.
  void DropUnindexed();
  // Keeps the index rows that keep(row) accepts, in their order, with their
  // places and marks.
  template <class Keep>
  void KeepIndexRows(Keep keep);
  void AppendItem(std::unique_ptr<CPhonebookItem> item);
  bool ReplaceAll(std::vector<std::unique_ptr<CPhonebookItem>> items);

  // The record of the last exchange with the contact store: the one this
  // document holds unsaved, else the file's.
  COutlookExchange TakeExchange();
  // Kept until the data file holding the entries it describes is saved: a
  // process killed between the two must not leave a record that claims
  // entry values the saved file lacks (the next exchange would take the
  // file's older values for the user's changes and write them over the
  // contacts).
  void KeepExchange(COutlookExchange state);

  void PublishRun(CPhoneSyncSession* run);
  // phone: the one a run read from (null for what no read gave).
  void AddToReport(const SyncReport& report, CPhoneInterface* phone = nullptr);
  void ReadPhoneRanges();
  // Asks the phone who it and its SIM are (AT+CGSN, AT+CIMI).
  void ReadPhoneIdentity();
  // Another phone or SIM than the memory's: true when the user chose to
  // merge, false to leave the memory alone (the default).
  bool AskMergeWithOther(int32_t memory);
  // The memories whose runs ended well are synchronised with the phone
  // linked now, unless they were only merged with it.
  void TakeSyncedIdentities();
  bool CanNarrowIndex(platform::WStringView filter) const;
  bool NarrowIndex(platform::WStringView filter);
  bool NarrowByNumber(const platform::WString& folded);
  void BuildWholeIndex(platform::WStringView filter);
  void TakeMemoryRanges(const CAtPhonebookStore& store);
  void EndMemoryRun();

  // Stores before runs: a run holds pointers to its stores.
  std::unique_ptr<CLocalPhonebook> m_pLocal;
  std::unique_ptr<CAtPhonebookStore> m_pAtStore;
  std::unique_ptr<CIrmcPhonebookStore> m_pIrmcStore;
  std::unique_ptr<CPhoneSyncSession> m_pIrmcRun;
  std::unique_ptr<CPhoneSyncSession> m_pMemoryRun;
  // The running session as the cancel button reaches it.
  std::mutex m_cancelLock;
  CSyncCancelHandle m_runCancel;
  std::atomic<bool> m_bCancelled{false};
  IConflictResolver* m_pResolver = nullptr;
  std::function<void()> m_onCommitted;
  // The link the ranges were last asked on (g_nLinkChanges then; -1 none),
  // and whether the phone gave any.
  int64_t m_nRangesLink = -1;
  bool m_bRangesRead = false;
  int32_t m_nPhonePending = 0;
  int32_t m_nSimPending = 0;
  std::unique_ptr<COutlookContactList> m_pOutlook;
  int32_t m_nSyncMedia = 0;
  int32_t m_nSyncMode = 0;
  int32_t m_bPending = 0;
  SyncReport m_syncReport;
  std::map<int32_t, PhoneIdentity> m_syncedWith;
  // Per memory, the count of its last sync as the data file keeps it (0:
  // the file does not tell); the registry keeps the newest per phone, so a
  // file older than the last sync is told apart.
  std::map<int32_t, uint32_t> m_syncCount;
  bool IsOlderThanLastSync(int32_t memory);
  PhoneIdentity m_linkedPhone;
  // What the memories of the running chain become synchronised with.
  std::map<int32_t, PhoneIdentity> m_runIdentity;
  // Entries outside the phone's range the user was told of.
  std::set<int32_t> m_toldOutsideRange;
  std::vector<CPhonebookItem*> m_index;
  std::unordered_set<const CPhonebookItem*> m_unindexed;
  // Beside each index row: its item's place in the store at the build (the
  // order of ties), and what a narrowing reads of it without touching the
  // item: the first character of the name its filter read, case folded (0:
  // no name), whether that name is the joined one of a contact, and where
  // m_indexNames holds the whole name case folded.
  struct IndexMark {
    char16_t initial = 0;
    bool joined = false;
    uint32_t nameAt = 0;
  };
  std::vector<uint32_t> m_indexPositions;
  std::vector<IndexMark> m_indexMarks;
  // The rows' names as the last whole build read them, case folded, each
  // ended by a 0, in store order: a narrowing reads them from this one
  // block instead of from thousands of items far apart in memory.
  std::vector<char16_t> m_indexNames;
  // What the last BuildIndex was asked for, and the store as it stood.
  struct IndexBuild {
    bool valid = false;
    platform::WString filter;
    int32_t media = 0, group = 0, sortKind = 0, nameOrder = 0;
    size_t count = 0;
    uint64_t removals = 0;
    uint64_t changes = 0;
    uint64_t edits = 0;
  };
  IndexBuild m_lastBuild;
  // Grows with every change of entries made through the document.
  std::atomic<uint64_t> m_nEdits{0};
  int32_t m_nFilterMedia = MEDIA_SIM;
  int32_t m_nSortKind = SORT_NONE;
  int32_t m_nGroupFilter = -1;
  const char16_t* m_pNameFilter = nullptr;
  int32_t m_nFileVersion = 0;
  int32_t m_bProtected = 0;
  int32_t m_bMarker = 0;
  platform::WString m_currentPath;
  void KeepKeys(const EncFileKeys& keys);
  EncFileKeys m_keys;  // of the open data file; empty when it is not protected
  bool m_bWeakerKey = false;
  bool m_bLoadedLegacyKey = false;  // the last file loaded was protected with the older key
  DataFileError m_lastFileError = DataFileError::None;
  std::unique_ptr<ReadAhead> m_pReadAhead;
  int m_nOutlookFailures = 0;
  OutlookReport m_outlookReport;
  std::unique_ptr<COutlookExchange> m_pUnsavedExchange;
};
