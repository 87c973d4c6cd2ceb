// The phonebook document on large data files: load and save of 5,000
// entries, clear and protected, and the index rebuilt on each key stroke of
// the find edit, beside the insertion into a chain that walks from its head.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/phonebook/CPhonebookDoc.h"
#include "platform/core/Text.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void Fill(CPhonebookDoc& doc, int count) {
  doc.SetMemoryRanges(1, count, 1, count);
  for (int i = 0; i < count; ++i) {
    CPhonebookEntryEx e;
    e.SetMemory(i % 2 ? MEMORY_SIM : MEMORY_PHONE);
    e.SetLocation(1 + i);
    // Names spread over the alphabet, so prefixes narrow step by step.
    std::u16string name;
    for (int k = i * 7919 % 17576, d = 0; d < 3; ++d, k /= 26) name += static_cast<char16_t>(u'a' + k % 26);
    name += platform::Utf8ToUtf16(" Person " + std::to_string(i));
    e.SetName(name.c_str());
    e.SetMobileNumber(platform::Utf8ToUtf16("+49170" + std::to_string(1000000 + i * 37)).c_str());
    e.SetNote(u"A note of some length, as users write them.");
    e.SetEmail(u"someone@example.org");
    e.m_nPreferredKind = NUMBER_MOBILE;
    doc.AddEntry(e);
  }
}

// The index as a chain walked from its head for every item (the handheld's
// way), for comparison.
int ChainIndex(CPhonebookDoc& doc, const std::u16string& prefix) {
  CPhonebookItem* head = nullptr;
  int count = 0;
  for (CPhonebookItem* item : doc.AllItems()) {
    const char16_t* n = item->m_entry.GetDisplayName(NAME_ORDER_CURRENT);
    if (!n || platform::CompareNoCase(std::u16string_view(n).substr(0, prefix.size()), prefix) != 0) continue;
    CPhonebookItem** link = &head;
    while (*link && platform::CompareNoCase((*link)->m_entry.GetDisplayName(NAME_ORDER_CURRENT), n) <= 0)
      link = &(*link)->m_pNext;
    item->m_pNext = *link;
    *link = item;
    ++count;
  }
  return count;
}

}  // namespace

int main() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kalumo-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  setenv("KALUMO_HOME", tmpl.c_str(), 1);

  CPhonebookDoc doc;
  Fill(doc, 5000);
  for (bool protect : {false, true}) {
    const char16_t* path = protect ? u"\\Bench protected.klf" : u"\\Bench.klf";
    auto t = std::chrono::steady_clock::now();
    const int kRounds = 5;
    for (int i = 0; i < kRounds; ++i) doc.SaveFile(path, protect, u"password");
    double save = MsSince(t) / kRounds;
    CPhonebookDoc other;
    other.SetMemoryRanges(1, 5000, 1, 5000);
    t = std::chrono::steady_clock::now();
    bool ok = true;
    for (int i = 0; i < kRounds; ++i) ok = other.LoadFile(path, protect, u"password") && ok;
    double load = MsSince(t) / kRounds;
    std::printf("5000 entries, %s: save %.1f ms, load %.1f ms (%s, %zu bytes)\n", protect ? "protected" : "clear",
                save, load, ok ? "read back" : "FAILED",
                static_cast<size_t>(std::filesystem::file_size(tmpl + (protect ? "/root/Bench protected.klf" : "/root/Bench.klf"))));
  }

  const std::u16string typed = u"kat person";
  for (int count : {1000, 5000}) {
    CPhonebookDoc d;
    Fill(d, count);
    d.SetFilterMedia(MEDIA_PHONE | MEDIA_SIM);
    d.SetSortKind(SORT_NAME_UP);
    const int kRounds = 20;
    auto t = std::chrono::steady_clock::now();
    size_t shown = 0;
    for (int r = 0; r < kRounds; ++r) {
      for (size_t n = 0; n <= typed.size(); ++n) {
        std::u16string prefix = typed.substr(0, n);
        d.SetNameFilter(n ? prefix.c_str() : nullptr);
        shown += static_cast<size_t>(d.BuildIndex());
      }
    }
    double perKey = MsSince(t) / (kRounds * (typed.size() + 1));
    t = std::chrono::steady_clock::now();
    size_t chained = 0;
    for (size_t n = 0; n <= typed.size(); ++n) chained += static_cast<size_t>(ChainIndex(d, typed.substr(0, n)));
    double chainPerKey = MsSince(t) / (typed.size() + 1);
    std::printf("%d entries, sort by name and filter per key stroke: %.3f ms (chain walked from its head: %.3f ms, "
                "%.1fx; %zu/%zu shown)\n",
                count, perKey, chainPerKey, chainPerKey / perKey, shown / kRounds, chained);
  }
  std::filesystem::remove_all(tmpl);
  return 0;
}
