// What a long session keeps of its syncs: "Sync. with Phone" of phone
// memory and SIM, as the document runs it on the progress dialog's worker,
// through the phone link, Dorsan and Dorsan02 against the simulated phone,
// SYNCS times in one process (default 200), one entry changed on the phone
// before each. After a warm-up of WARMUP syncs (default 20) the heap in use
// (mallinfo2) and the resident memory are read, half way through the rest
// and at the end: their growth per sync in each half, beside the heap the
// first sync kept. The phone's transcript is cleared before each sync, so
// the bench's phone keeps nothing either.
//
// Then the same run again in a process of its own with the threads' malloc
// caches off (GLIBC_TUNABLES=glibc.malloc.tcache_count=0): a chunk that a
// thread's cache holds counts as in use, so the first run's few bytes a
// sync are those caches filling (each sync's worker is a new thread), and
// what the second run still shows is what the syncs keep.
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/phonebook/CPhonebookDoc.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "bench/support/BenchSetup.h"
#include "platform/ui/Application.h"
#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/PhoneSim.h"

extern char** environ;

namespace {

constexpr char16_t kBase[] = u"\\My Documents\\Repeated";

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

size_t HeapInUse() {
  malloc_trim(0);
  return mallinfo2().uordblks;
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

phonesim::PhoneState State() {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  for (const char* memory : {"SM", "ME"}) {
    phonesim::Phonebook* book = state.FindPhonebook(memory);
    book->entries.clear();
    for (int i = 1; i <= 20; ++i)
      book->entries[i] = {i, "+4917" + std::to_string(1000000 + i), 145,
                          platform::Utf8ToUtf16(std::string(memory) + " entry " + std::to_string(i))};
  }
  return state;
}

constexpr char kUncachedRun[] = "KALUMO_BENCH_UNCACHED_RUN";

// The bench again, with the threads' malloc caches off; its exit status.
int RunUncached() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("GLIBC_TUNABLES=", 0) != 0) env.emplace_back(*e);
  env.emplace_back("GLIBC_TUNABLES=glibc.malloc.tcache_count=0");
  env.emplace_back(std::string(kUncachedRun) + "=1");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) return 1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main() {
  const bool uncached = std::getenv(kUncachedRun) != nullptr;
  const int syncs = EnvInt("SYNCS", 200), warmup = std::min(EnvInt("WARMUP", 20), syncs - 1);
  bench::Home home;
  if (!home.ok()) return 1;
  ui::Application app;
  phonesim::PhoneSim sim(State(), phonesim::PhoneSim::Options());
  if (!bench::StartPhone(sim) || !bench::WriteCableSettings(kBase, sim)) return 1;

  // No test driver: its log and its dialogs' time-outs would be what the
  // process keeps. The progress dialog ends itself when the chain ends.
  CPhonebookDoc doc;
  auto link = std::make_unique<CPhoneLink>();
  if (!link->LoadAccessLibrary()) return 1;
  link->AddClient(&doc);
  if (!link->OpenProfile(kBase) || !g_pPhone) return 1;

  auto syncOnce = [&](int n) {
    // The phone changed one entry since the last sync.
    sim.Access([n](phonesim::CommandInterpreter& p) {
      p.State().FindPhonebook(n % 2 ? "SM" : "ME")->entries[1 + n % 20].name =
          platform::Utf8ToUtf16("changed " + std::to_string(n));
    });
    sim.ClearTranscript();
    CSyncProgressDlg dlg;
    dlg.job.workerRoutine = [&](CSyncProgressDlg&) {
      doc.SetSyncOptions(SYNC_MODE_TWO_WAY, MEDIA_PHONE | MEDIA_SIM);
      return doc.SyncContactList() && doc.SyncMemories() && doc.CommitMemories() ? 1 : 0;
    };
    return dlg.DoModal() == ui::IDOK && dlg.job.result == 1;
  };

  const size_t heapBefore = HeapInUse();
  size_t firstKept = 0;
  // Heap and resident memory after the warm-up, half way through the rest
  // and at the end: growth that goes on through both halves is kept by
  // every sync; growth in the first half alone is a cache filling up.
  const int marks[3] = {warmup, warmup + (syncs - warmup) / 2, syncs};
  size_t heap[3] = {}, rss[3] = {};
  int failed = 0;
  for (int n = 0; n <= syncs; ++n) {
    for (int m = 0; m < 3; ++m)
      if (n == marks[m]) heap[m] = HeapInUse(), rss[m] = ResidentBytes();
    if (n == syncs) break;
    if (!syncOnce(n)) ++failed;
    if (n == 0) firstKept = HeapInUse() > heapBefore ? HeapInUse() - heapBefore : 0;
  }
  auto perSync = [&](const size_t* v, int from, int to) {
    return (static_cast<double>(v[to]) - static_cast<double>(v[from])) / (marks[to] - marks[from]);
  };
  if (uncached) std::printf("again with the threads' malloc caches off (tcache_count=0): ");
  std::printf("%d syncs of phone memory and SIM (20 + 20 entries)%s, after %d to warm up; bytes kept a sync, first "
              "half / second half: heap %+.0f / %+.0f, resident %+.0f / %+.0f; the first sync kept %zu bytes of heap; "
              "ratio (second half's heap a sync over the first sync's) %.4f\n",
              syncs, failed ? " (SOME FAILED)" : "", warmup, perSync(heap, 0, 1), perSync(heap, 1, 2),
              perSync(rss, 0, 1), perSync(rss, 1, 2), firstKept,
              firstKept ? perSync(heap, 1, 2) / static_cast<double>(firstKept) : 0.0);
  std::printf("heap in use %zu at the start, %zu / %zu / %zu after %d / %d / %d syncs; resident %zu / %zu / %zu\n",
              heapBefore, heap[0], heap[1], heap[2], marks[0], marks[1], marks[2], rss[0], rss[1], rss[2]);
  std::fflush(stdout);
  link->Disconnect();
  link.reset();
  sim.Stop();
  if (failed) return 1;
  return uncached ? 0 : RunUncached();
}
