#pragma once
// The contact store: SQLite at $KALUMO_HOME/contacts.db, shared between
// processes. It offers the two views the handheld had of the same contacts:
// the object model (contact items with named properties, restricted by
// category and sorted) and the property-record view (records of property id
// and value, in database order), plus the categories list in its order, a
// modification stamp and a change log from which ChangeWatcher reports every
// change, whichever process made it.
//
// Object ids are never reused, also after deletion. An instance holds one
// connection and may be used from several threads.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/Text.h"

struct sqlite3;

namespace pim {

using Oid = int32_t;  // 0 names no contact

// The object id of the contacts database itself (the second word of a
// change notice).
constexpr Oid kContactsDatabaseOid = 1;

// Codes of change notices; the record codes are the handheld's.
enum ChangeCode : uint32_t {
  kRecordCreated = 1025,
  kRecordDeleted = 1027,
  kRecordChanged = 1030,
  // The reader fell so far behind that notices were dropped from the log:
  // anything may have changed.
  kChangesLost = 1,
};

struct ChangeNotice {
  uint32_t code;  // ChangeCode
  Oid record;
  Oid database;
};

// The object-model view of one contact.
class ContactItem {
 public:
  Oid oid = 0;
  std::vector<platform::WString> categories;  // in the contact's order

  // By property name (compared without case); empty when the contact has
  // no such value or the name is unknown.
  platform::WString Get(platform::WStringView name) const;
  // False for an unknown name. An empty value removes the property.
  bool Set(platform::WStringView name, platform::WStringView value);
  platform::WString GetById(uint32_t id) const;
  // The value moved out and the property removed: for a reader that keeps
  // the values elsewhere.
  platform::WString TakeById(uint32_t id);
  void SetById(uint32_t id, platform::WStringView value);
  // The same, taking the value over: for a writer that made it for the item.
  void PutById(uint32_t id, platform::WString&& value);
  const std::map<uint32_t, platform::WString>& Values() const { return values_; }

 private:
  std::map<uint32_t, platform::WString> values_;
};

// The property-record view of one contact: every property it has, by
// ascending property id.
struct PropertyValue {
  uint32_t id;
  platform::WString text;
};
struct ContactRecord {
  Oid oid = 0;
  std::vector<PropertyValue> properties;
  // Null when the record has no such property.
  const platform::WString* Find(uint32_t id) const;
};

// How the last call of a store went.
enum class StoreResult {
  Ok,
  NotFound,  // no such contact
  Busy,      // another process held the store past the wait
  Failed,    // not open, or the database failed
};

class ContactStore {
 public:
  static std::string DefaultPath();  // $KALUMO_HOME/contacts.db
  // Clock milliseconds a call (or a whole Operation) waits for a store that
  // another process holds.
  static constexpr uint64_t kBusyWaitMs = 10000;

  // While one lives, every call on the store shares one wait for a held
  // store (the time spent waiting counts): a long exchange gives up once,
  // not once per contact.
  class Operation {
   public:
    explicit Operation(ContactStore& store);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

   private:
    ContactStore& store_;
  };

  ContactStore() = default;
  ~ContactStore();
  ContactStore(const ContactStore&) = delete;
  ContactStore& operator=(const ContactStore&) = delete;

  // Opens the store, creating it when it is missing; a store that is there
  // is only read, so another program may be writing to it. False when the
  // file cannot be opened or is not a contact store, and when it must be
  // created while another program holds it (LastResult Busy).
  bool Open(const std::string& path = DefaultPath());
  void Close();
  bool IsOpen() const;
  const std::string& Path() const { return path_; }
  // Why the last Open failed, in the database's and the system's words
  // (empty after one that succeeded).
  const std::string& OpenError() const { return openError_; }

  // Object model.
  // The contacts carrying category (every contact for an empty name),
  // sorted by the property sortBy without regard to case (0: by object
  // id), ties in object-id order.
  std::vector<Oid> Items(platform::WStringView category = {}, uint32_t sortBy = 0, bool descending = false);
  bool GetContact(Oid oid, ContactItem& out);
  // The new contact's object id, 0 on failure. Unknown categories join the
  // categories list.
  Oid CreateContact(const ContactItem& item);
  // Replaces the values and categories of the contact item.oid; false when
  // there is no such contact or the write failed.
  bool UpdateContact(const ContactItem& item);
  bool DeleteContact(Oid oid);

  // Batches. The contacts with these ids in one read (absent ones are left
  // out, in the order given); false when the store could not be read.
  bool GetContacts(const std::vector<Oid>& oids, std::vector<ContactItem>& out);
  // Creates and updates in one transaction: all of them or none. created
  // receives the new ids in order; an update of a contact that is gone is
  // skipped and its id listed in gone. Without read an update replaces the
  // contact's values and categories. With read (the contacts as they were
  // read, one for each update) an update writes only what it changed from
  // its read contact, and only while the store still holds what was read
  // there: a contact that another program changed since in anything the
  // update changes is left as it is and its id listed in moved.
  bool WriteContacts(const std::vector<ContactItem>& creates, const std::vector<ContactItem>& updates,
                     std::vector<Oid>* created, std::vector<Oid>* gone,
                     const std::vector<ContactItem>* read = nullptr, std::vector<Oid>* moved = nullptr);

  // How the last call went (on any thread), and why the last one that
  // Failed did: "no space left on the device", "the folder is read-only" or
  // the database's and the system's words.
  StoreResult LastResult() const { return result_.load(); }
  std::string LastError();

  // Property records.
  std::vector<Oid> RecordOids();  // database order
  bool ReadRecord(Oid oid, ContactRecord& out);

  // The categories list, in its order.
  std::vector<platform::WString> Categories();
  // Appends a category; true also when it is listed already. Empty names
  // and names with "," (the separator of the categories property) are
  // refused.
  bool AddCategory(platform::WStringView name);

  // Time of the last change as a FILETIME (100 ns since 1601); strictly
  // increasing with every change. 0 when the store is not open.
  uint64_t ModificationStamp();

  // The change log: the sequence number of the last change, and the
  // changes after seq (lost is set when some were pruned already).
  int64_t LastChangeSeq();
  std::vector<ChangeNotice> ChangesSince(int64_t seq, int64_t* last, bool* lost);

 private:
  struct Writer;
  bool ReadItem(Oid oid, ContactItem& out);
  int ReadSchema(bool* complete);
  // Called with m_ held at the start of each call.
  void StartWait();
  StoreResult Fail();
  std::string FailureReason() const;
  static int OnBusy(void* self, int count);
  bool Exec(const char* sql);

  std::mutex m_;
  sqlite3* db_ = nullptr;
  std::string path_;
  std::string openError_;
  std::string lastError_;
  int operations_ = 0;
  std::chrono::steady_clock::duration waitLeft_{};
  std::atomic<StoreResult> result_{StoreResult::Ok};
};

}  // namespace pim
