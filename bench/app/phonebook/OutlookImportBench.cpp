// Import from Outlook as the page runs it, every contact of the store into
// the contact list: the import dialog's list (the store's contacts sorted
// by name, each read when "Select All" picks it), the import, and the
// page's list index built again; at several store sizes, beside an
// in-process SQLite read of the same property rows. The import per contact
// should stay about the same as the store grows. SIZES (default 2,500,
// 10,000 and 50,000 contacts) and ROUNDS (default 3) as the other sized
// benches; the measured path is the function ImportAllContacts, for
// valgrind --tool=callgrind --toggle-collect='*ImportAllContacts*'.
#include <malloc.h>
#include <sqlite3.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/common/COutlookSession.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "bench/app/phonebook/FreshContactStore.h"
#include "bench/support/BenchSetup.h"
#include "bench/support/BenchSizes.h"
#include "platform/core/Text.h"
#include "platform/pim/ContactStore.h"

namespace {

double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Real and processor time of fn: on a busy machine the processor time is
// the steadier figure, as the waits for a processor are left out.
struct Times {
  double ms = 0, cpuMs = 0;
};
Times TimeOf(const std::function<void()>& fn) {
  const double cpu = CpuMs();
  auto t = std::chrono::steady_clock::now();
  fn();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count(), CpuMs() - cpu};
}

// A store of n contacts, each with names, company, mobile number and e-mail.
std::vector<int32_t> FillStore(int n) {
  bench::ForgetContactStore();
  pim::ContactStore store;
  std::vector<pim::Oid> oids;
  if (!store.Open()) return {};
  std::vector<pim::ContactItem> creates(n);
  for (int i = 0; i < n; ++i) {
    pim::ContactItem& c = creates[i];
    c.Set(u"LastName", platform::FormatText(u"Last%d", i));
    c.Set(u"FirstName", platform::FormatText(u"First%d", i));
    c.Set(u"CompanyName", u"Example Ltd");
    c.Set(u"MobileTelephoneNumber", platform::FormatText(u"+49170%07d", i));
    c.Set(u"Email1Address", platform::FormatText(u"person%d@example.org", i));
  }
  std::vector<pim::Oid> gone;
  if (!store.WriteContacts(creates, {}, &oids, &gone)) return {};
  return std::vector<int32_t>(oids.begin(), oids.end());
}

// SQLite alone: the property rows of every contact read as texts.
Times SqliteRead(size_t* rows) {
  sqlite3* db = nullptr;
  sqlite3_open(pim::ContactStore::DefaultPath().c_str(), &db);
  Times times = TimeOf([&] {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT oid, id, value FROM property ORDER BY oid", -1, &q, nullptr);
    std::vector<platform::WString> texts;
    while (sqlite3_step(q) == SQLITE_ROW)
      texts.push_back(platform::Utf8ToUtf16(reinterpret_cast<const char*>(sqlite3_column_text(q, 2))));
    *rows = texts.size();
    sqlite3_finalize(q);
  });
  sqlite3_close(db);
  return times;
}

// What the page does from the import dialog's OK with every contact
// picked to the list shown again.
__attribute__((noinline)) int ImportAllContacts(CPhonebookDoc& doc) {
  COutlookSession* session = COutlookSession::GetInstance();
  int count = 0;
  if (!session || !session->OpenCategory({}, &count) || !session->Sort(u"FirstName", false)) return -1;
  std::vector<int32_t> oids, saveTo;
  for (int i = 1; i <= session->GetCount(); ++i) {
    if (const COutlookContact* c = session->GetContact(i)) {
      oids.push_back(c->m_nOid);
      saveTo.push_back(c->m_nKind);
    }
  }
  const int done = doc.ImportFromOutlook(oids, saveTo, MEMORY_CONTACT_LIST);
  doc.BuildIndex();
  return done;
}

}  // namespace

int main() {
  bench::Home home;
  if (!home.ok()) return 1;
  const std::vector<int> sizes = bench::Sizes("2500,10000,50000");
  const int rounds = bench::Rounds(3);
  double firstPerContact = 0, firstCpuPerContact = 0;
  for (int n : sizes) {
    std::vector<double> ours, floor, oursCpu, floorCpu;
    for (int round = 0; round < rounds; ++round) {
      const std::vector<int32_t> oids = FillStore(n);
      if (static_cast<int>(oids.size()) != n) {
        std::fprintf(stderr, "the store took %zu of %d contacts\n", oids.size(), n);
        return 1;
      }
      size_t rows = 0;
      malloc_trim(0);
      const Times read = SqliteRead(&rows);
      floor.push_back(read.ms);
      floorCpu.push_back(read.cpuMs);
      CPhonebookDoc doc;
      int done = 0;
      // A started program's import pays the page faults of its memory;
      // memory that an earlier round freed would spare the smaller sizes
      // theirs.
      malloc_trim(0);
      const Times import = TimeOf([&] { done = ImportAllContacts(doc); });
      ours.push_back(import.ms);
      oursCpu.push_back(import.cpuMs);
      if (done != n) {
        std::fprintf(stderr, "import: %d of %d\n", done, n);
        return 1;
      }
    }
    const double ms = bench::Median(ours), floorMs = bench::Median(floor);
    const double cpuMs = bench::Median(oursCpu), floorCpuMs = bench::Median(floorCpu);
    const double perContact = ms / n, cpuPerContact = cpuMs / n;
    if (firstPerContact == 0) firstPerContact = perContact, firstCpuPerContact = cpuPerContact;
    std::printf("%6d contacts: import median %.1f ms (%.4f ms per contact), sqlite3 read %.1f ms, ratio %.2f,"
                " per contact over %d's %.2f; processor time %.1f ms (%.4f ms per contact), sqlite3 %.1f ms,"
                " ratio %.2f, per contact over %d's %.2f\n",
                n, ms, perContact, floorMs, ms / std::max(floorMs, 0.001), sizes.front(), perContact / firstPerContact,
                cpuMs, cpuPerContact, floorCpuMs, cpuMs / std::max(floorCpuMs, 0.001), sizes.front(),
                cpuPerContact / firstCpuPerContact);
  }
  bench::ForgetContactStore();
  return 0;
}
