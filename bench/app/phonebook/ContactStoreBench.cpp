// The contact store where users wait, each beside SQLite's own time for the
// same rows in one run: an export of 3,000 entries (15,000 property rows)
// beside sqlite3 inserting them in one transaction; Update Outlook of 3,000
// edited entries beside sqlite3 rewriting their rows; and the contact
// picker's read of 2,000 contacts beside one query reading the same rows.
// Figures are medians of several rounds, reported as ratios.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/common/COutlookSession.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/common/CPoomApp.h"
#include "bench/app/phonebook/FreshContactStore.h"
#include "bench/support/BenchSetup.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "platform/pim/ContactStore.h"

namespace {

constexpr int kEntries = 3000;
constexpr int kPicked = 2000;
// A commit's sync on a shared disk takes anything from 1 to 50 ms, on
// either side: medians of fewer rounds follow single slow syncs.
constexpr int kRounds = 15;  // ROUNDS=N for more, on a busy machine

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TimeMs(const std::function<void()>& fn) {
  auto t = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

std::string StorePath() { return pim::ContactStore::DefaultPath(); }

void FreshStore() {
  bench::ForgetContactStore();
  pim::ContactStore schema;
  schema.Open();
}

void Fill(CPhonebookDoc& doc) {
  doc.SetMemoryRanges(1, kEntries, 1, 250);
  for (int i = 0; i < kEntries; ++i) {
    CPhonebookEntryEx e;
    e.SetMemory(MEMORY_PHONE);
    e.SetLocation(i + 1);
    e.SetName(platform::FormatText(u"First%d Last%d", i, i).c_str());
    e.SetMobileNumber(platform::FormatText(u"+49 170 %07d", i).c_str());
    e.m_nPreferredKind = NUMBER_MOBILE;
    e.SetEmail(platform::FormatText(u"person%d@example.org", i).c_str());
    e.SetCompany(u"Example Ltd");
    doc.AddEntry(e);
  }
}

// sqlite3 alone: the rows of one contact per entry in one transaction.
// rewrite: the contacts exist and their rows are replaced.
double SqliteFloor(bool rewrite) {
  sqlite3* db = nullptr;
  sqlite3_open(StorePath().c_str(), &db);
  sqlite3_stmt* contact = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* prop = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO contact DEFAULT VALUES", -1, &contact, nullptr);
  sqlite3_prepare_v2(db, "DELETE FROM property WHERE oid = ?", -1, &del, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO property(oid, id, value, folded) VALUES(?, ?, ?, ?)", -1, &prop, nullptr);
  double ms = TimeMs([&] {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kEntries; ++i) {
      int64_t oid = i + 1;
      if (rewrite) {
        sqlite3_bind_int64(del, 1, oid);
        sqlite3_step(del);
        sqlite3_reset(del);
      } else {
        sqlite3_step(contact);
        sqlite3_reset(contact);
        oid = sqlite3_last_insert_rowid(db);
      }
      const std::string values[5] = {"Last" + std::to_string(i), "First" + std::to_string(i), "Example Ltd",
                                     "+49 170 " + std::to_string(1000000 + i),
                                     "person" + std::to_string(i) + "@example.org"};
      const int ids[5] = {0x3A11, 0x3A06, 0x3A16, 0x3A1C, 0x4083};
      for (int k = 0; k < 5; ++k) {
        sqlite3_bind_int64(prop, 1, oid);
        sqlite3_bind_int(prop, 2, ids[k]);
        sqlite3_bind_text(prop, 3, values[k].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(prop, 4, values[k].c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(prop);
        sqlite3_reset(prop);
      }
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  sqlite3_finalize(contact);
  sqlite3_finalize(del);
  sqlite3_finalize(prop);
  sqlite3_close(db);
  return ms;
}

// One query reading every property row of the contacts.
double SqliteRead() {
  sqlite3* db = nullptr;
  sqlite3_open(StorePath().c_str(), &db);
  size_t rows = 0;
  double ms = TimeMs([&] {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT oid, id, value FROM property ORDER BY oid", -1, &q, nullptr);
    std::vector<platform::WString> texts;
    while (sqlite3_step(q) == SQLITE_ROW)
      texts.push_back(platform::Utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(q, 2))));
    rows = texts.size();
    sqlite3_finalize(q);
  });
  sqlite3_close(db);
  return rows ? ms : 0;
}

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;
  std::vector<double> exportMs, exportFloor, updateMs, updateFloor, pickMs, pickFloor;
  const char* r = std::getenv("ROUNDS");
  const int rounds = r && std::atoi(r) > 0 ? std::atoi(r) : kRounds;
  for (int round = 0; round < rounds; ++round) {
    FreshStore();
    exportFloor.push_back(SqliteFloor(false));
    updateFloor.push_back(SqliteFloor(true));

    FreshStore();
    CPhonebookDoc doc;
    Fill(doc);
    std::vector<CPhonebookItem*> items = doc.AllItems();
    int exported = 0;
    exportMs.push_back(TimeMs([&] { exported = doc.ExportToOutlook(items); }));
    if (exported != kEntries) {
      std::fprintf(stderr, "export: %d of %d\n", exported, kEntries);
      return 1;
    }
    for (CPhonebookItem* item : items) {
      CPhonebookEntryEx e;
      e.CopyFrom(item->m_entry);
      e.SetEmail((platform::WString(e.GetEmail()) + u".new").c_str());
      doc.ReplaceEntry(e);
    }
    updateMs.push_back(TimeMs([&] { doc.SyncOutlook(1); }));
    if (doc.LastOutlookFailures() != 0) return 1;

    // The picker: a fresh view of the first 2,000 contacts, each read.
    pickMs.push_back(TimeMs([&] {
      COutlookSession* s = COutlookSession::GetInstance();
      int count = 0;
      s->OpenCategory({}, &count);
      for (int i = 1; i <= kPicked && i <= count; ++i) s->GetContact(i);
    }));
    pickFloor.push_back(SqliteRead() * kPicked / kEntries);
  }
  // A round's own ratio meets the load its two figures met; on a busy
  // machine their median says more than the ratio of the medians.
  auto report = [](const char* what, const std::vector<double>& ms, const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (size_t i = 0; i < ms.size(); ++i) ratios.push_back(ms[i] / std::max(floor[i], 0.001));
    std::printf("%-44s %8.1f ms   sqlite3 %7.1f ms   ratio %.2f (median of the rounds' ratios %.2f)\n", what,
                Median(ms), Median(floor), Median(ms) / std::max(Median(floor), 0.001), Median(ratios));
  };
  report("export of 3,000 entries (15,000 rows)", exportMs, exportFloor);
  report("Update Outlook of 3,000 edited entries", updateMs, updateFloor);
  report("contact picker: 2,000 contacts read", pickMs, pickFloor);
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  return 0;
}
