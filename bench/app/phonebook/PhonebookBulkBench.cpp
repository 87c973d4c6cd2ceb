// Select All + Delete and Copy/Move of every entry, the way the phonebook
// page runs them, at each size of SIZES (entries, default 1,000, 5,000 and
// 50,000), beside a load of the same data file in the same run. Each should
// grow with the entries alone: the time per entry at each size is printed
// beside the first size's. The measured paths are the functions
// DeleteAllEntries, CopyAllEntries and LoadEntries, for
// valgrind --tool=callgrind --toggle-collect='*DeleteAllEntries*'.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/phonebook/CPhonebookDoc.h"
#include "bench/support/BenchFrame.h"
#include "platform/core/Text.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::vector<int> Sizes() {
  std::vector<int> sizes;
  const char* text = std::getenv("SIZES");
  std::stringstream in(text && *text ? text : "1000,5000,50000");
  for (std::string part; std::getline(in, part, ',');)
    if (int n = std::atoi(part.c_str()); n > 0) sizes.push_back(n);
  return sizes;
}

int Rounds() {
  const char* text = std::getenv("ROUNDS");
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 5;
}

__attribute__((noinline)) bool LoadEntries(CPhonebookDoc& doc, const platform::WString& path) {
  return doc.LoadFile(path, false, u"");
}

// The page's Delete: the selected entries copied first, each deleted, the
// list's index built again.
__attribute__((noinline)) int DeleteAllEntries(CPhonebookDoc& doc) {
  std::vector<std::unique_ptr<CPhonebookEntryEx>> entries;
  for (int i = 0; i < doc.GetCount(); ++i) {
    entries.push_back(std::make_unique<CPhonebookEntryEx>());
    doc.GetItem(i)->CopyEntryTo(entries.back().get());
  }
  for (const auto& entry : entries) doc.DeleteEntry(*entry);
  return doc.BuildIndex();
}

// The page's Copy/Move to the SIM: each entry at the lowest free location,
// then (a move) deleted where it was.
__attribute__((noinline)) int CopyAllEntries(CPhonebookDoc& doc, bool move) {
  std::vector<std::unique_ptr<CPhonebookEntryEx>> sources;
  for (int i = 0; i < doc.GetCount(); ++i) {
    sources.push_back(std::make_unique<CPhonebookEntryEx>());
    doc.GetItem(i)->CopyEntryTo(sources.back().get());
  }
  int copied = 0;
  for (const auto& source : sources) {
    int32_t location = doc.GetFreeLocation(MEMORY_SIM);
    if (location < 0) break;
    CPhonebookEntryEx copy;
    copy.CopyFrom(*source);
    copy.SetMemory(MEMORY_SIM);
    copy.SetLocation(location);
    copy.SetLuid(nullptr);
    if (doc.AddEntry(copy)) ++copied;
    if (move) doc.DeleteEntry(*source);
  }
  doc.BuildIndex();
  return copied;
}

struct Figures {
  double load = 1e300, remove = 1e300, copy = 1e300, move = 1e300, removeAdded = 1e300;
};

}  // namespace

int main() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kalumo-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  setenv("KALUMO_HOME", tmpl.c_str(), 1);
  const int rounds = Rounds();
  std::printf("best of %d rounds; per entry in microseconds; \"ratio\" is ours over the load of the same file\n",
              rounds);
  double firstPerEntry[4] = {};
  bool first = true;
  for (int count : Sizes()) {
    const platform::WString path = u"\\Bulk.klf";
    if (!bench::WritePhonebookFile(path, count)) return 1;
    Figures f;
    bool ok = true;
    // A fresh document on the file, every entry listed; synced: as after a
    // sync (a delete marks it), else as the file has them, added since (a
    // delete removes it).
    auto fresh = [&](CPhonebookDoc& doc, bool synced) {
      doc.SetMemoryRanges(1, count, 1, count);
      ok = LoadEntries(doc, path) && ok;
      if (synced)
        for (CPhonebookItem* item : doc.AllItems()) item->AcceptChanges();
      doc.SetFilterMedia(MEDIA_PHONE | MEDIA_SIM | MEDIA_CONTACT_LIST);
      doc.BuildIndex();
    };
    auto measure = [&](double& best, bool synced, const std::function<bool(CPhonebookDoc&)>& run) {
      CPhonebookDoc doc;
      fresh(doc, synced);
      auto t = Clock::now();
      ok = run(doc) && ok;
      best = std::min(best, MsSince(t));
    };
    for (int r = 0; r < rounds; ++r) {
      {
        CPhonebookDoc doc;
        doc.SetMemoryRanges(1, count, 1, count);
        auto t = Clock::now();
        ok = LoadEntries(doc, path) && ok;
        f.load = std::min(f.load, MsSince(t));
      }
      measure(f.remove, true, [](CPhonebookDoc& doc) { return DeleteAllEntries(doc) == doc.GetCount(); });
      measure(f.removeAdded, false, [](CPhonebookDoc& doc) { return DeleteAllEntries(doc) == 0; });
      measure(f.copy, true, [count](CPhonebookDoc& doc) { return CopyAllEntries(doc, false) == count; });
      measure(f.move, true, [count](CPhonebookDoc& doc) { return CopyAllEntries(doc, true) == count; });
    }
    const double us = 1000.0 / count;
    const double perEntry[4] = {f.remove * us, f.copy * us, f.move * us, f.removeAdded * us};
    if (first) std::copy(perEntry, perEntry + 4, firstPerEntry);
    first = false;
    const char* names[4] = {"delete all", "copy all", "move all", "delete all added"};
    std::printf("%d entries: load %.1f ms (%.2f us/entry)%s\n", count, f.load, f.load * us, ok ? "" : " FAILED");
    for (int k = 0; k < 4; ++k)
      std::printf("%d entries: %s %.1f ms, %.2f us/entry, ratio %.2f to the load, per entry %.2fx the first size's\n",
                  count, names[k], perEntry[k] * count / 1000.0, perEntry[k], perEntry[k] / (f.load * us),
                  perEntry[k] / firstPerEntry[k]);
  }
  std::filesystem::remove_all(tmpl);
  return 0;
}
