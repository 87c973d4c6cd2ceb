// The synchronisation engine's matching of both sides for 1,000 and 10,000
// entries, by location id and by LUID, with one entry in a hundred changed
// on each side; beside it the cost of matching through the local store's
// list look-ups (one FindById or FindByLuid per phone entry), the O(n*m)
// way (best of five runs each). The ratio 10,000 : 1,000 shows the growth: about 13 for n log n,
// about 100 for n*m.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CSyncEngine.h"
#include "tests/app/phonebook/SyncFakes.h"

namespace {

using testsupport::FakePhoneStore;

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

struct Sides {
  CLocalPhonebook local;
  FakePhoneStore phone;
};

std::unique_ptr<Sides> Make(int n, int32_t level) {
  auto s = std::make_unique<Sides>();
  s->phone.level = level;
  int32_t memory = level == STORE_LUID ? MEMORY_CONTACT_LIST : MEMORY_PHONE;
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
    auto* card = s->phone.Put(id, name.c_str(), level == STORE_LUID ? luid.c_str() : nullptr);
    item->ToEntry(&card->entry);
    if (i % 100 == 0) {  // changed on the handheld
      item->SaveBackup();
      item->m_entry.SetName((name + u" local").c_str());
      item->SetFlag(ITEM_MODIFIED, 1);
    }
    if (i % 100 == 50) card->entry.SetName((name + u" phone").c_str());  // changed on the phone
  }
  return s;
}

double Engine(int n, int32_t level) {
  auto s = Make(n, level);
  CSyncEngine engine;
  auto t = std::chrono::steady_clock::now();
  engine.Start(level, SYNC_MODE_TWO_WAY, &s->local, &s->phone);
  engine.ApplyChoices();
  engine.PushPending();
  return MsSince(t);
}

double ListLookups(int n, int32_t level) {
  auto s = Make(n, level);
  auto t = std::chrono::steady_clock::now();
  size_t found = 0;
  s->phone.BeginEnum(0);
  while (!s->phone.AtEnd()) {
    CSyncItem* r = s->phone.Next();
    found += level == STORE_LUID ? s->local.FindByLuid(r->GetLuid()) != nullptr
                                 : s->local.FindById(r->GetId()) != nullptr;
  }
  double ms = MsSince(t);
  if (found != size_t(n)) std::printf("  (found %zu of %d)\n", found, n);
  return ms;
}

// The best of five runs: the machine is shared.
template <class Fn>
double Best(Fn fn) {
  double best = fn();
  for (int i = 0; i < 4; ++i) best = std::min(best, fn());
  return best;
}

}  // namespace

int main() {
  for (int32_t level : {STORE_INDEXED, STORE_LUID}) {
    const char* by = level == STORE_LUID ? "LUID" : "location id";
    double e1 = Best([&] { return Engine(1000, level); }), e10 = Best([&] { return Engine(10000, level); });
    double l1 = Best([&] { return ListLookups(1000, level); }), l10 = Best([&] { return ListLookups(10000, level); });
    std::printf("by %s: engine run 1,000 entries %.2f ms, 10,000 entries %.2f ms (ratio %.1f)\n", by, e1, e10, e10 / e1);
    std::printf("by %s: list look-ups 1,000 entries %.2f ms, 10,000 entries %.2f ms (ratio %.1f)\n", by, l1, l10,
                l10 / l1);
  }
  return 0;
}
