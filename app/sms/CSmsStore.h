#pragma once
// The one message store: every message of every folder in one list (the
// file order and the sending order), the message file "smsdata.smf" with
// the user folders in "smsinfo.smf" beside it (another message file keeps
// them in its own "<file>.folders"), reading from and sending to
// the phone inside a message session, and the groups of long messages.
//
// A long message is one group: its first part holds a slot for every part
// and each attached part points back at it, so deleting, moving or sending
// a group reaches exactly its own parts. Parts from the phone and from a
// file find their group by the concatenation header (reference, part
// total) and the other party's number, through indexes, so joining and
// loading stay O(n log n).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/shell/CPhoneClient.h"
#include "app/shell/ProgressStatus.h"
#include "app/common/CSmsMessage.h"
#include "driverapi/DriverTypes.h"
#include "platform/core/Text.h"

class ISmsFolderFile;
class CSmsFolderTable;
namespace platform {
class ObjectBatch;
}

// Folders the store itself files into (the page passes the numbers).
enum SmsStoreFolder : int32_t {
  SMS_FOLDER_OUTBOX = 300,
  SMS_FOLDER_INBOX = 400,
  SMS_FOLDER_SENT = 500,
  SMS_FOLDER_SENT_PHONE = 550,
  SMS_FOLDER_DELETED = 600,
  SMS_FOLDER_MESSAGES = 700,
};

// Where a text import running on a worker stands, and its cancel.
struct SmsTextImportProgress {
  std::atomic<uint64_t> bytesRead{0}, bytesTotal{0};
  std::atomic<int32_t> filed{0};
  std::atomic<bool> cancel{false};
};

// Whom a message is from or to.
enum class SmsDirection { Unknown, Received, Sent };

class CSmsStore : public CPhoneClient {
 public:
  // Every message in the file order (and the sending order), linked through
  // the messages, which the list owns.
  class MessageList {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = CSmsMessage*;
      using difference_type = std::ptrdiff_t;
      using pointer = CSmsMessage* const*;
      using reference = CSmsMessage*;
      explicit iterator(CSmsMessage* at = nullptr) : m_pAt(at) {}
      CSmsMessage* operator*() const { return m_pAt; }
      iterator& operator++() {
        m_pAt = m_pAt->m_pNextInStore;
        return *this;
      }
      iterator operator++(int) {
        iterator was = *this;
        ++*this;
        return was;
      }
      bool operator==(const iterator& o) const = default;

     private:
      CSmsMessage* m_pAt;
    };
    MessageList() = default;
    MessageList(const MessageList&) = delete;
    MessageList& operator=(const MessageList&) = delete;
    ~MessageList() { Clear(); }
    iterator begin() const { return iterator(m_pFirst); }
    iterator end() const { return iterator(); }
    CSmsMessage* front() const { return m_pFirst; }
    CSmsMessage* back() const { return m_pLast; }
    size_t size() const { return m_nCount; }
    bool empty() const { return m_nCount == 0; }

   private:
    friend class CSmsStore;
    void PushBack(CSmsMessage* message);
    void Swap(MessageList& other);
    // Takes the message out of the list; the caller owns it then.
    void Unlink(CSmsMessage* message);
    void Clear();
    CSmsMessage* m_pFirst = nullptr;
    CSmsMessage* m_pLast = nullptr;
    size_t m_nCount = 0;
  };

  static constexpr uint8_t kFileMarker[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF1};
  static constexpr uint8_t kFileVersion = 2;
  static constexpr size_t kHeaderSize = 9;
  static constexpr size_t kRawRecordSize = kSmsRecordSize;
  static constexpr char16_t kRegistryKey[] = u"Software\\KELTO\\Vintrel\\SMSData";

  CSmsStore();
  ~CSmsStore() override;
  CSmsStore(const CSmsStore&) = delete;
  CSmsStore& operator=(const CSmsStore&) = delete;

  // The phone link's smart-message path: part 1 opens the message session,
  // the last part ends it.
  bool SendMessagePart(CSmsMessage* message, int part, int count) override;
  // Stops the running reading or sending at its next step; what was not
  // sent stays unsent.
  void Cancel() override;

  void DeleteAll();
  void SetReceiveMode(int mode) { m_nReceiveMode = mode; }
  int GetReceiveMode() const { return m_nReceiveMode; }
  void SetDeliveryReport(int on) { m_bDeliveryReport = on; }
  // Validity in minutes put into every text message sent; 0 keeps each
  // message's own.
  void SetValidity(int minutes) { m_nValidity = minutes; }
  // The folder table that reads and writes the user folders; may be null.
  void SetFolderFile(ISmsFolderFile* folders) { m_pFolders = folders; }
  // Told of each message just before it is freed (null: all of them), so
  // that a list showing it lets it go.
  void SetRemovalObserver(std::function<void(const CSmsMessage*)> observer) { m_onRemoval = std::move(observer); }

  // The messages of a folder as they are listed: a later part of a long
  // message goes with its first part, and alone while that has not come.
  void BeginFolder(int folder);
  CSmsMessage* NextInFolder();

  // A fresh message (a copy of message when given) in folder, stamped now;
  // owned by the caller until inserted. Null when out of memory.
  CSmsMessage* NewMessage(const CSmsMessage* message, int folder);
  // Files a copy of message with its text coded, in parts when it is long.
  // Returns the (first) message, or null when the text needs more than 255
  // parts.
  CSmsMessage* AddMessage(const CSmsMessage& message, int folder);
  CSmsMessage* CopyMessage(const CSmsMessage& message, int folder) { return AddMessage(message, folder); }
  // Takes an already coded message and joins it to its group. Returns 1.
  int Insert(CSmsMessage* message);
  void DeleteMessage(CSmsMessage* message);
  void MoveMessage(CSmsMessage* message, int folder);
  static bool IsGroupHead(const CSmsMessage& message);
  // A long message some of whose parts have not come: its text holds the
  // parts there are, in order, with CSmsMessage::kMissingPartMark where
  // parts are missing.
  static bool IsIncomplete(const CSmsMessage& message);
  // The Inbox holds what came in, the Outbox and Sent what goes out; the
  // Messages folder and the user folders hold either (moved or imported
  // there), told apart by the numbers a message carries: a destination
  // makes it one that went out, an other party alone one that came in.
  // Unknown elsewhere and for a text without numbers.
  static SmsDirection DirectionOf(const CSmsMessage& message);

  bool ReadPhoneMessages(int receivedFolder, int storedFolder, bool reloadAll);
  bool SendMessage(CSmsMessage* message, int folder);
  bool SendFolder(int fromFolder, int toFolder);
  bool OpenService();
  void CloseService();

  bool Load(const char16_t* path);
  // Removes the temporary copies a save killed part-way left beside the
  // message file at path; Load does it too, before it reads.
  static void RemoveStaleCopies(const char16_t* path);
  // Load in two steps, so that a large file is read on a worker while the
  // program goes on: BeginLoad starts the read, and done (when given) is
  // called on the worker once the file was read; FinishLoad, on the store's
  // own thread, waits for a read still running and files what it read,
  // with Load's result. The store changes only in FinishLoad, so it is
  // never saved half read. BeginLoad is false when the store is loaded or
  // a read runs.
  bool BeginLoad(const char16_t* path, std::function<void()> done);
  bool FinishLoad();
  // Stops a read BeginLoad started and drops what it read: the store stays
  // as it was, unloaded.
  void DropLoad();
  bool IsLoading() const { return m_pLoad != nullptr; }
  // A read BeginLoad started has ended on its worker: FinishLoad will not wait.
  bool IsLoadDone() const;
  // A read runs or ran of the message file at path, and once it has ended,
  // that file is still the one it read (not replaced or written since).
  // FinishLoad reads a file that changed so again before it files anything.
  bool IsLoadOf(const char16_t* path) const;
  // Called on the worker before it reads, with the flag that a close of
  // the store sets: tests hold a read there.
  static void SetReadHookForTests(std::function<void(const std::atomic<bool>& stop)> hook);
  bool Save(const char16_t* path, bool forced);
  // The message file's bytes: marker, version 2, one 491-byte record each.
  void Serialize(std::vector<uint8_t>& out) const;
  // Reads a message file. False, with nothing in out, for a file that is
  // not a sound message file of versions 0 to 2 (no marker and not a whole
  // number of sound 487-byte records, an unknown version, a cut or damaged
  // record).
  static bool ParseMessageFile(const uint8_t* bytes, size_t size, std::vector<std::unique_ptr<CSmsMessage>>& out,
                               uint8_t* version);

  // Imports keep their files until the store holding their messages was
  // saved: a successful Save deletes them (and notes "GotPredefined"); a
  // file waiting so is not imported twice. ImportRawFile: true when there
  // is no file or its messages were taken; false, with nothing taken and the
  // file left, when it cannot be read or holds no message.
  bool ImportRawFile(const char16_t* path, int folder, bool deleteAfter);
  bool ImportPredefined(const char16_t* path, int folder);

  // The message text format: UTF-16 lines of comma-ended, escaped fields; a
  // folder line "[Head:number,name]" before each folder's messages when all
  // folders go, then one line per message: text, destination, other party,
  // time "yyyy/mm/dd hh:mm:ss" with the year field (years since 2000).
  // Export writes a file with a byte-order mark (created anew, replaced
  // only when complete); false when it cannot be written.
  bool ExportText(platform::WStringView path, int folder, const CSmsFolderTable& folders);
  // Imports a file of that format (UTF-16 with or without its mark) into
  // folder, or by its folder lines when folder is 0. False when it cannot be
  // read; *filed (when given) counts the messages filed.
  bool ImportText(platform::WStringView path, int folder, CSmsFolderTable& folders, int* filed = nullptr);
  // folder -1: every folder of the table with its folder line.
  void WriteTextExport(platform::WString& out, int folder, const CSmsFolderTable& folders) const;
  // Files the messages of text (lines end in CR LF, CR or LF); the count filed.
  int ReadTextImport(platform::WStringView text, int folder, CSmsFolderTable& folders);
  // Reads a message text file in codePage piece by piece, so that no more
  // than a piece and its longest line are held at a time: an 8-bit file up
  // to its first zero byte, a byte-order mark of the page skipped. A cancel
  // stops it between pieces; the messages filed until then stay, each whole
  // with all its parts. False when the file cannot be read or converted.
  bool ImportEncodedText(platform::WStringView path, int codePage, int folder, CSmsFolderTable& folders,
                         SmsTextImportProgress& progress);
  static bool IsHeadLine(platform::WStringView line);
  // The number of a folder line's field ("[Head:710,Work]"), -1 when it has
  // none; the name between the comma and "]" into *name.
  static int ParseHeadLine(platform::WStringView line, platform::WString* name = nullptr);

  void GetProgress(ProgressStatus::Snapshot* out) const;
  void ReleaseProgress() {}

  static bool IsValidTime(const SmsTimeStamp& t);
  // Compared in one time base: both stamps taken back to UTC by their zone.
  static bool IsNewer(const SmsTimeStamp& a, const SmsTimeStamp& b);

  const MessageList& Messages() const { return m_messages; }
  size_t Count() const { return m_messages.size(); }
  bool IsDirty() const { return m_bDirty != 0; }
  // A message was changed in place (read), or the store otherwise.
  void MarkDirty() {
    m_bDirty = 1;
    ++m_nChanges;
  }
  // Counts the changes, so that a failed save is told once per change.
  uint32_t Changes() const { return m_nChanges; }
  bool IsLoaded() const { return m_bLoaded != 0; }
  uint8_t FileVersion() const { return m_nFileVersion; }
  const SmsTimeStamp& NewestTime() const { return m_newestTime; }

 private:
  struct GroupKey {
    int reference;
    int total;
    std::string party;
    bool operator<(const GroupKey& o) const;
  };

  // Where a message file's records lie, told by its first bytes and size.
  struct FileLayout {
    uint8_t version = 0;
    size_t offset = 0, recordSize = 0;
    uint64_t records = 0;
  };
  // False for an unknown version or a size that is not whole records.
  static bool LayoutOf(const uint8_t* head, size_t headSize, uint64_t size, FileLayout* layout);
  // Appends the messages of whole records, made in the batch's rooms; false
  // at a damaged one.
  static bool ParseRecords(const uint8_t* bytes, size_t size, uint8_t version,
                           std::vector<std::unique_ptr<CSmsMessage>>& out, platform::ObjectBatch& batch);
  // ParseMessageFile on a file read piece by piece: its bytes are never held
  // whole (they would cost as many page faults as the messages).
  // A stop set meanwhile ends the read as failed.
  static bool ReadMessageFile(const std::string& hostPath, std::vector<std::unique_ptr<CSmsMessage>>& out,
                              uint8_t* version, const std::atomic<bool>* stop = nullptr);
  static std::string PartyOf(const CSmsMessage& message);
  // The lines of text into current (a folder line moves it when folder is 0).
  int ReadTextLines(platform::WStringView text, int folder, int& current, CSmsFolderTable& folders);
  static bool KeyOf(const CSmsMessage& message, GroupKey* key, int* sequence);
  static void Attach(CSmsMessage* head, CSmsMessage* part, int sequence);
  // The messages and what finds their groups: the store's own, or what a
  // read files on its worker for the store to take over whole.
  struct Filed {
    explicit Filed(uint32_t id) : storeId(id) {}
    MessageList messages;
    // First parts in arrival order; later parts that no first part has
    // taken yet, in list order.
    std::map<GroupKey, std::list<CSmsMessage*>> heads;
    std::map<GroupKey, std::list<CSmsMessage*>> waitingParts;
    // Last reference given to a long message for each recipient.
    std::map<std::string, int> lastReference;
    const uint32_t storeId;

    void Append(std::unique_ptr<CSmsMessage> message);
    // Takes a coded message and joins it to its group; a part its group
    // holds already is freed.
    void Insert(CSmsMessage* message);
    void JoinGroup(CSmsMessage* message);
    // A part whose group (or the parts waiting for their first part) holds
    // the same part already.
    bool IsKnownPart(const CSmsMessage& message) const;
    void NoteReference(const CSmsMessage& message);
    void Clear();
  };
  // Takes what a read filed: whole into an empty store, else message by
  // message, so that they join the groups of what is there.
  void TakeOver(Filed& read);
  void Append(std::unique_ptr<CSmsMessage> message);
  static bool SamePart(const CSmsMessage& a, const CSmsMessage& b);
  void Unindex(CSmsMessage* message);
  void Destroy(CSmsMessage* message);
  int NextReference(const std::string& party);
  // The message and, for a group's first part, its attached parts in
  // sequence order that lie in the first part's folder.
  std::vector<CSmsMessage*> GroupOf(CSmsMessage* message);
  bool SendOne(CSmsMessage* message);
  void MarkSent(CSmsMessage* message, int folder);
  void WriteNewestTime();
  static std::string Fingerprint(const SmsRecord& record);
  struct Paths {
    platform::WString messages, folders;
    platform::WString sharedFolders;  // the folder's "smsinfo.smf" when folders is another file
  };
  // A read of the message file, here or under way on its worker.
  struct PendingLoad;
  std::unique_ptr<PendingLoad> PrepareLoad(const char16_t* path);
  static void ReadFile(PendingLoad& load);
  static Paths PathsFor(const char16_t* path);
  bool LoadFolders(const Paths& paths, bool fromRegistry);
  void FinishImports();
  bool IsImportPending(const std::string& host) const;

  int32_t m_nReceiveMode = 1;
  SmsTimeStamp m_newestTime{};
  // Tells this store's messages from any other's.
  const uint32_t m_nId;
  Filed m_filed;
  MessageList& m_messages = m_filed.messages;
  std::map<GroupKey, std::list<CSmsMessage*>>& m_heads = m_filed.heads;
  std::map<GroupKey, std::list<CSmsMessage*>>& m_waitingParts = m_filed.waitingParts;
  std::map<std::string, int>& m_lastReference = m_filed.lastReference;
  CSmsMessage* m_cursor = nullptr;
  int32_t m_nCursorFolder = 0;
  int32_t m_bLoaded = 0;
  int32_t m_bDeliveryReport = 0;
  int32_t m_bDirty = 0;
  uint32_t m_nChanges = 0;
  uint8_t m_nFileVersion = 0;
  int32_t m_nValidity = 0;

  ISmsFolderFile* m_pFolders = nullptr;
  std::function<void(const CSmsMessage*)> m_onRemoval;
  platform::WString m_path;      // of the last load or save; empty: the default
  bool m_bHavePath = false;
  std::string m_refusedFile;     // a message file that load refused: never written over
  std::atomic<bool> m_bCancelled{false};
  std::vector<std::string> m_importedFiles;  // host paths deleted after the next save
  bool m_bPredefinedPending = false;
  std::unique_ptr<PendingLoad> m_pLoad;
};
