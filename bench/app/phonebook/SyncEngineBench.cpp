// The synchronisation engine's run over the contact list (Start,
// ApplyChoices, PushPending) between the handheld's phonebook and the
// phone's cards as the IrMC store holds them after a read, matching both
// sides by LUID, beside the same engine matching by location id (a phone
// without change log; the floor), with one entry in a hundred changed on
// each side. SIZES (entries, comma-separated; default 1000,5000,20000,50000)
// and ROUNDS (default 5; the median counts) set the runs. One line per
// size; the per-entry time beside the first size's says whether the run
// grows with the entries alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CIrmcPhonebookStore.h"
#include "app/phonebook/CSyncEngine.h"
#include "app/phonebook/CVCardFieldSettings.h"
#include "bench/support/BenchSizes.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

struct Sides {
  CLocalPhonebook local;
  CIrmcPhonebookStore phone;
};

std::unique_ptr<Sides> Make(int n, int32_t level) {
  auto s = std::make_unique<Sides>();
  const int32_t memory = MEMORY_CONTACT_LIST;
  s->local.SetRanges(1, 0xFFFF, 1, 250);
  s->local.SetMemory(memory);
  for (int i = 1; i <= n; ++i) {
    auto name = platform::FormatText(u"Name %05d", i);
    auto luid = platform::FormatText(u"%08X", i * 2654435761u);
    int32_t id = MakeLocationId(i, memory);
    auto* item = static_cast<CPhonebookItem*>(s->local.Create(id));
    item->m_entry.SetName(name.c_str());
    item->m_entry.SetMobileNumber(platform::FormatText(u"+49170%07d", i).c_str());
    item->m_entry.m_nPreferredKind = NUMBER_MOBILE;
    if (level == STORE_LUID) item->m_entry.SetLuid(luid.c_str());
    CPhonebookEntryEx phoneEntry;
    item->ToEntry(&phoneEntry);
    if (i % 100 == 0) {  // changed on the handheld
      item->SaveBackup();
      item->m_entry.SetName((name + u" local").c_str());
      item->SetFlag(ITEM_MODIFIED, 1);
    }
    if (i % 100 == 50) phoneEntry.SetName((name + u" phone").c_str());  // changed on the phone
    s->phone.Create(id)->FromEntry(&phoneEntry);
  }
  return s;
}

// The engine's run alone: the sides are made before the clock starts.
double Engine(int n, int32_t level) {
  auto s = Make(n, level);
  CSyncEngine engine;
  auto t = std::chrono::steady_clock::now();
  engine.Start(level, SYNC_MODE_TWO_WAY, &s->local, &s->phone);
  engine.ApplyChoices();
  engine.PushPending();
  return MsSince(t);
}

}  // namespace

int main() {
  VCardFieldSettings().Reset();
  const int rounds = bench::Rounds(5);
  const std::vector<int> sizes = bench::Sizes("1000,5000,20000,50000");
  // Every round runs every size, so that the per-entry time of each size
  // meets the load the first size's met in the same round; a round's own
  // per-entry growth is the figure a busy machine leaves standing.
  std::vector<std::vector<double>> luid(sizes.size()), location(sizes.size()), ratios(sizes.size()),
      growth(sizes.size());
  for (int round = 0; round < rounds; ++round) {
    double firstPerEntry = 0;
    for (size_t k = 0; k < sizes.size(); ++k) {
      const int n = sizes[k];
      // Alternating, so both meet the same load.
      double a = Engine(n, STORE_LUID), b = Engine(n, STORE_INDEXED);
      luid[k].push_back(a);
      location[k].push_back(b);
      ratios[k].push_back(a / b);
      const double perEntry = a / n;
      if (k == 0) firstPerEntry = perEntry;
      growth[k].push_back(perEntry / firstPerEntry);
    }
  }
  for (size_t k = 0; k < sizes.size(); ++k) {
    const int n = sizes[k];
    double ours = bench::Median(luid[k]), floor = bench::Median(location[k]), perEntry = ours * 1000.0 / n;
    double firstPerEntry = bench::Median(luid[0]) * 1000.0 / sizes[0];
    std::printf("%d entries: by LUID median %.2f ms (%.2f us per entry, %.2fx the per-entry time at %d, median of the "
                "rounds' own %.2fx); floor, by location id: median %.2f ms (%.2f us per entry); ratio %.2f (median of "
                "the rounds' ratios %.2f)\n",
                n, ours, perEntry, perEntry / firstPerEntry, sizes[0], bench::Median(growth[k]), floor,
                floor * 1000.0 / n, ours / floor, bench::Median(ratios[k]));
  }
  return 0;
}
