// The phone interface's whole-list reads and its phone-status read, each
// against a scripted phone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "tests/phone/FakeDriver.h"
#include "tests/phone/PhoneInterfaceFixture.h"

namespace {

using fakedriver::g_script;
using Log = std::vector<std::string>;

// With the default flags only first and last count, and used 0 does not mean an empty memory:
// Range(1, 5) still has all five locations read.
PhonebookStatus Range(int first, int last, int used = 0, int free = 0, int flags = PBS_RANGE_VALID) {
  PhonebookStatus s{};
  s.flags = flags;
  s.first = first;
  s.last = last;
  s.used = used;
  s.free = free;
  return s;
}

// emplace does not overwrite, so an entry given in more wins over the RES_OK of the range.
// Filled(1, 2, {{3, RES_NO_ENTRY}}) yields 1 and 2 readable and 3 without an entry.
std::map<int, DriverResult> Filled(int from, int to, std::map<int, DriverResult> more = {}) {
  for (int i = from; i <= to; ++i) more.emplace(i, RES_OK);
  return more;
}

class PhoneReads : public PhoneInterfaceFixture {
 protected:
  void SetUp() override {
    // Has to come first: the base assigns the whole profile and would undo the change below.
    PhoneInterfaceFixture::SetUp();
    // Sessions without the retry path, so that a failed begin stays one call.
    profile.LinkOnDemand = 1;
  }
};

// The read queries the status, works out a range and reads it location by location within one
// session, adding only successful records. Empty locations are passed over; an error ends the read
// with 0 but keeps the records so far.
TEST_F(PhoneReads, PhonebookMemory) {
  const struct {
    const char* name;
    int memory;
    // Takes effect for memory 0 only. There the first RES_NO_ENTRY ends the read and still counts
    // as success; in memory 1 the same answer is skipped.
    uint8_t stopAtFirstEmpty;
    int beginResult;
    DriverResult statusResult;
    // The range comes from first and last if they are flagged valid, else from the counts, else it
    // is 1 to 1000. With used 2 and free 3 the read covers 1 to 2 + 3 = 5.
    PhonebookStatus status;
    std::map<int, DriverResult> locations;  // not listed: empty location (14)
    int expected;
    std::vector<int> records;
    // Shows where the walk stopped. With three entries used, the third is found at location 9, so
    // 20 is not tried although the range runs to 250.
    int lastRead;  // 0: none
    // Filled in once there is a range to read. An empty memory and a reversed range both return 1
    // without a single read and leave these fields alone.
    int listFirst, listLast;  // -7: left as it was
  } cases[] = {
      {"last location empty", 0, 0, 1, RES_OK, Range(1, 5), Filled(1, 4), 1, {1, 2, 3, 4}, 5, 1, 5},
      {"used count ends the read", 1, 0, 1, RES_OK, Range(1, 250, 3, 247, 3),
       {{2, RES_OK}, {5, RES_OK}, {9, RES_OK}, {20, RES_OK}}, 1, {2, 5, 9}, 9, 1, 250},
      {"first no-entry ends a phone-memory read", 0, 1, 1, RES_OK, Range(1, 10),
       Filled(1, 2, {{3, RES_NO_ENTRY}, {4, RES_OK}}), 1, {1, 2}, 3, 1, 10},
      {"no-entry skipped in the SIM", 1, 1, 1, RES_OK, Range(1, 10), Filled(1, 2, {{3, RES_NO_ENTRY}, {4, RES_OK}}),
       1, {1, 2, 4}, 10, 1, 10},
      {"no-entry skipped without the flag", 0, 0, 1, RES_OK, Range(1, 10),
       Filled(1, 2, {{3, RES_NO_ENTRY}, {4, RES_OK}}), 1, {1, 2, 4}, 10, 1, 10},
      {"an error keeps what was read", 0, 0, 1, RES_OK, Range(1, 10), Filled(1, 2, {{3, RES_ERROR}, {4, RES_OK}}), 0,
       {1, 2}, 3, 1, 10},
      {"a time-out is an error", 1, 0, 1, RES_OK, Range(1, 10), {{1, RES_TIMEOUT}}, 0, {}, 1, 1, 10},
      {"counts only: 1 to used + free", 0, 0, 1, RES_OK, Range(0, 0, 2, 3, PBS_COUNTS_VALID),
       {{1, RES_OK}, {4, RES_OK}}, 1, {1, 4}, 4, 1, 5},
      {"no flags: 1 to 1000", 0, 0, 1, RES_OK, Range(0, 0, 0, 0, 0), {{1000, RES_OK}}, 1, {1000}, 1000, 1, 1000},
      {"nothing used", 0, 0, 1, RES_OK, Range(1, 250, 0, 250, 3), {{1, RES_OK}}, 1, {}, 0, -7, -7},
      {"reversed range", 0, 0, 1, RES_OK, Range(9, 3), {{3, RES_OK}}, 1, {}, 0, -7, -7},
      {"status fails", 0, 0, 1, RES_ERROR, Range(1, 10), Filled(1, 10), 0, {}, 0, -7, -7},
      {"session fails", 0, 0, 0, RES_OK, Range(1, 10), Filled(1, 10), 0, {}, 0, -7, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    profile.StopAtFirstEmpty = c.stopAtFirstEmpty;
    OpenWith(12);
    std::vector<int> reads;
    g_script.beginResults = {c.beginResult};
    // Plays the phone for this case. It refers to c and reads, so it is replaced in each round.
    g_script.execute = [&](DriverCommand command, PhoneRequest* r) {
      if (command == CMD_PB_STATUS) {
        EXPECT_EQ(r->phonebookStatus->memory, c.memory);
        *r->phonebookStatus = c.status;
        return c.statusResult;
      }
      EXPECT_EQ(command, CMD_PB_READ);
      PhonebookRecord* rec = r->phonebookRecord;
      EXPECT_EQ(rec->memory, c.memory);
      EXPECT_EQ(rec->name[0], 0);  // a fresh record every time
      reads.push_back(rec->location);
      auto it = c.locations.find(rec->location);
      DriverResult result = it == c.locations.end() ? RES_EMPTY : it->second;
      // The number carries the location, so location 5 gives "+495". The check after the read can
      // then tell whether each record kept its own data.
      if (result == RES_OK) std::snprintf(rec->number, sizeof rec->number, "+49%d", rec->location);
      else rec->name[0] = u'x';  // what a failed read leaves must not reach the list
      return result;
    };
    PhonebookList list{};
    list.memory = c.memory;
    // A value no case produces, to show whether the read touched the fields.
    list.first = list.last = -7;
    PhoneRequest request{};
    request.phonebookList = &list;
    EXPECT_EQ(phone->ReadPhonebookMemory(&request, 42), c.expected);

    std::vector<int> records;
    for (PhonebookRecord* r = list.head; r; r = r->next) {
      records.push_back(r->location);
      EXPECT_EQ(std::string(r->number), "+49" + std::to_string(r->location));
      EXPECT_EQ(r->name[0], 0);
      // The tail must point at the last record, or a later append would lose part of the list.
      if (!r->next) {
        EXPECT_EQ(list.tail, r);
      }
    }
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(reads.empty() ? 0 : reads.back(), c.lastRead);
    EXPECT_EQ(list.first, c.listFirst);
    EXPECT_EQ(list.last, c.listLast);
    Log log = fakedriver::TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "begin 1 42");
    // A session that failed to begin must not be ended. One that did begin is ended once, on the
    // error paths too.
    EXPECT_EQ(std::count(log.begin(), log.end(), "end"), c.beginResult ? 1 : 0);
    if (c.beginResult) {
      EXPECT_EQ(log.back(), "end");
    }
    // The records belong to the caller's list, also after a failed read, so each round frees them.
    FreePhonebookList(list);
  }
}

// Both ends of the range are read: 250 records, in ascending order from 1 to 250.
TEST_F(PhoneReads, FullRangeReadsEveryLocation) {
  OpenWith(12);
  g_script.execute = [](DriverCommand command, PhoneRequest* r) {
    if (command == CMD_PB_STATUS) *r->phonebookStatus = Range(1, 250);
    return RES_OK;
  };
  PhonebookList list{};
  PhoneRequest request{};
  request.phonebookList = &list;
  EXPECT_EQ(phone->ReadPhonebookMemory(&request, 0), 1);
  int n = 0;
  for (PhonebookRecord* r = list.head; r; r = r->next) EXPECT_EQ(r->location, ++n);
  EXPECT_EQ(n, 250);
  FreePhonebookList(list);
}

// ReadSmsList first asks the driver for the whole list. Only RES_NOT_SUPPORTED leads to the
// fallback, which reads messages one by one from index 1; RES_EMPTY is a success with no messages,
// and other errors fail.
TEST_F(PhoneReads, MessageList) {
  const struct {
    const char* name;
    DriverResult listResult, countResult;
    // Upper limit for the fallback if positive. With 2 it stops after message 2 without trying 3.
    // With -1 or 0 it goes on to the first message that cannot be read.
    int32_t stored;
    std::set<int> present;
    int expected;
    std::vector<int> indexes;
    // Single reads sent, the failing one included: with 1, 2, 3 and 5 present, the attempt at 4 is
    // the fourth and last.
    int reads;
  } cases[] = {
      {"list answers", RES_OK, RES_OK, 0, {}, 1, {4, 9}, 0},
      {"empty list", RES_EMPTY, RES_OK, 0, {}, 1, {}, 0},
      {"list fails", RES_ERROR, RES_OK, 0, {}, 0, {}, 0},
      {"fallback reads to the first gap", RES_NOT_SUPPORTED, RES_OK, -1, {1, 2, 3, 5}, 1, {1, 2, 3}, 4},
      {"fallback stops at the count", RES_NOT_SUPPORTED, RES_OK, 2, {1, 2, 3, 4}, 1, {1, 2}, 2},
      {"fallback with message 1 missing", RES_NOT_SUPPORTED, RES_OK, 3, {2, 3}, 1, {}, 1},
      {"fallback reads the first whatever the count", RES_NOT_SUPPORTED, RES_OK, 0, {1, 2}, 1, {1, 2}, 3},
      {"count fails", RES_NOT_SUPPORTED, RES_ERROR, 0, {1}, 0, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWith(12);
    SmsList list{};
    PhoneRequest request{};
    request.smsList = &list;
    int reads = 0;
    g_script.execute = [&](DriverCommand command, PhoneRequest* r) {
      switch (command) {
        case CMD_SMS_LIST:
          // The list command gets the caller's own request, as the driver appends straight to the
          // caller's list.
          EXPECT_EQ(r, &request);
          if (c.listResult == RES_OK) {
            for (int index : {4, 9}) {
              // calloc leaves next null, which ends the chain at the newest record.
              auto* m = static_cast<SmsRecord*>(std::calloc(1, sizeof(SmsRecord)));
              m->index = index;
              (list.tail ? list.tail->next : list.head) = m;
              list.tail = m;
            }
          }
          return c.listResult;
        case CMD_SMS_STATUS:
          r->smsCount->count1 = -1;
          r->smsCount->stored = c.stored;
          return c.countResult;
        case CMD_SMS_READ:
          ++reads;
          // The fallback takes a failed read as the end of the messages, not as an error, so the
          // expected result is still 1.
          return c.present.count(r->message->index) ? RES_OK : RES_ERROR;
        default:
          ADD_FAILURE() << command;
          return RES_NOT_SUPPORTED;
      }
    };
    EXPECT_EQ(phone->ReadSmsList(&request, 3), c.expected);
    std::vector<int> indexes;
    for (SmsRecord* m = list.head; m; m = m->next) indexes.push_back(m->index);
    EXPECT_EQ(indexes, c.indexes);
    EXPECT_EQ(reads, c.reads);
    Log log = fakedriver::TakeLog();
    // The list command, the count and the single reads share one session, which is ended on the
    // failing paths too.
    EXPECT_EQ(log.front(), "begin 2 3");
    EXPECT_EQ(log.back(), "end");
    FreeSmsList(list);
  }
}

// The count is unknown and every read succeeds, so neither can end the fallback. Only its own
// limit of 200 does.
TEST_F(PhoneReads, MessageFallbackReadsAtMost200) {
  OpenWith(12);
  g_script.execute = [](DriverCommand command, PhoneRequest* r) {
    if (command == CMD_SMS_LIST) return RES_NOT_SUPPORTED;
    if (command == CMD_SMS_STATUS) r->smsCount->stored = -1;
    return RES_OK;
  };
  SmsList list{};
  PhoneRequest request{};
  request.smsList = &list;
  EXPECT_EQ(phone->ReadSmsList(&request, 0), 1);
  int n = 0;
  for (SmsRecord* m = list.head; m; m = m->next) EXPECT_EQ(m->index, ++n);
  EXPECT_EQ(n, 200);
  FreeSmsList(list);
}

// ReadPhoneStatus uses two sessions, one for both memory ranges and one for the operator. A failed
// command only costs its own value and the result stays 1; a failed session makes the result 0.
TEST_F(PhoneReads, PhoneStatus) {
  const struct {
    const char* name;
    DriverResult meResult;
    PhonebookStatus me;
    DriverResult smResult;
    PhonebookStatus sm;
    DriverResult opResult;
    const char* op;  // 10 bytes at most, copied without terminator
    std::deque<int> begins;
    int expected;
    // Counts of 10 used and 90 free give the range 1 to 100. If the SIM query then fails, smFirst
    // is 0 and smLast equals the phone memory's last, 100; the 9 in the failed answer is not used.
    int32_t meFirst, meLast, smFirst, smLast;
    // Set once the first session has run, so it is 1 even if both the second session and the
    // result fail.
    uint8_t valid;
    const char* operatorCode;
  } cases[] = {
      {"ranges and operator", RES_OK, Range(1, 500), RES_OK, Range(1, 250), RES_OK, "262 01", {}, 1, 1, 500, 1, 250, 1,
       "262 01"},
      {"counts only; SIM fails", RES_OK, Range(0, 0, 10, 90, PBS_COUNTS_VALID), RES_ERROR, Range(1, 9), RES_OK,
       "310 260", {}, 1, 1, 100, 0, 100, 1, "310 260"},
      {"phone memory fails; SIM names nothing", RES_TIMEOUT, Range(1, 9), RES_OK, Range(1, 9, 0, 0, 0), RES_OK,
       "228 01", {}, 1, 0, 0, 0, 0, 1, "228 01"},
      {"operator fails", RES_OK, Range(1, 500), RES_OK, Range(1, 250), RES_ERROR, "", {}, 1, 1, 500, 1, 250, 1, "old"},
      {"operator fills its field", RES_OK, Range(1, 500), RES_OK, Range(1, 250), RES_OK, "1234567890", {}, 1, 1, 500,
       1, 250, 1, "1234567890"},
      {"second session fails", RES_OK, Range(1, 500), RES_OK, Range(1, 250), RES_OK, "262 01", {1, 0}, 0, 1, 500, 1,
       250, 1, "old"},
      {"first session fails", RES_OK, Range(1, 500), RES_OK, Range(1, 250), RES_OK, "262 01", {0}, 0, 0, 0, 0, 0, 0,
       "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWith(12);
    profile.StatusValid = 0;
    // 99 appears in no expected result, so a field the read left untouched would show.
    profile.PhoneMemoryFirst = profile.PhoneMemoryLast = profile.SimMemoryFirst = profile.SimMemoryLast = 99;
    profile.Ucs2Supported = 1;  // the driver's: stays as the driver set it
    // Survives unless the operator query succeeds, so a failure must not blank the code already
    // known.
    std::strcpy(profile.OperatorCode, "old");
    g_script.beginResults = c.begins;
    std::vector<int> memories;
    g_script.execute = [&](DriverCommand command, PhoneRequest* r) {
      if (command == CMD_PB_STATUS) {
        memories.push_back(r->phonebookStatus->memory);
        bool me = r->phonebookStatus->memory == MEM_ME;
        *r->phonebookStatus = me ? c.me : c.sm;
        return me ? c.meResult : c.smResult;
      }
      EXPECT_EQ(command, CMD_GET_OPERATOR);
      // Copies without a terminator and at most the field's size. "1234567890" fills it, so the
      // interface has to end the string itself when it stores the code in the profile.
      std::memcpy(r->operatorInfo->code, c.op, std::min(std::strlen(c.op), sizeof r->operatorInfo->code));
      return c.opResult;
    };
    EXPECT_EQ(phone->ReadPhoneStatus(), c.expected);
    EXPECT_EQ(profile.PhoneMemoryFirst, c.meFirst);
    EXPECT_EQ(profile.PhoneMemoryLast, c.meLast);
    EXPECT_EQ(profile.SimMemoryFirst, c.smFirst);
    EXPECT_EQ(profile.SimMemoryLast, c.smLast);
    EXPECT_EQ(profile.StatusValid, c.valid);
    EXPECT_EQ(profile.Ucs2Supported, 1);
    EXPECT_STREQ(profile.OperatorCode, c.operatorCode);
    Log log = fakedriver::TakeLog();
    if (c.expected) {
      // Phone memory is asked before the SIM, and each just once.
      EXPECT_EQ(memories, (std::vector<int>{MEM_ME, MEM_SM}));
      EXPECT_EQ(log, (Log{"begin 1 0", "exec 12", "exec 12", "end", "begin 0 0", "exec 20", "end"}));
    }
  }
}

}  // namespace
