// Message export and import as text: 1,000 and 10,000 messages in 20
// folders, in UTF-8 and CP1252. Export is the text format plus the code-page
// conversion; import is the conversion back plus filing every message
// through AddMessage into its folder (the user folders made anew). Both
// sizes are printed so the growth shows; best of five runs.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/CodePage.h"
#include "platform/core/Text.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void Fill(CSmsStore& store, CSmsFolderTable& folders, int count) {
  std::vector<int> numbers;
  for (const auto& e : folders.Entries())
    if (e.number != 0) numbers.push_back(e.number);
  for (int i = 0; numbers.size() < 20; ++i) numbers.push_back(folders.CreateFolder(u"Folder " + platform::Utf8ToUtf16(std::to_string(i))));
  for (int i = 0; i < count; ++i) {
    CSmsMessage m;
    m.SetNumber(platform::Utf8ToUtf16("+49170" + std::to_string(1000000 + i % 500)));
    m.SetText(platform::Utf8ToUtf16("Message " + std::to_string(i) + ", with a comma and caf\xC3\xA9 au lait"));
    CSmsMessage* head = store.AddMessage(m, numbers[static_cast<size_t>(i) % numbers.size()]);
    head->m_record.timeStamp = {0, 24, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, 0};
  }
}

void Run(int count, int codePage, const char* name) {
  CSmsFolderTable folders;
  folders.AddFixedFolders();
  CSmsStore store;
  Fill(store, folders, count);
  double exportMs = 1e9, importMs = 1e9;
  size_t bytes = 0;
  int filed = 0;
  for (int run = 0; run < 5; ++run) {
    auto t0 = Clock::now();
    platform::WString text;
    store.WriteTextExport(text, -1, folders);
    std::string out;
    platform::FromUnicode(codePage, text, out);
    auto t1 = Clock::now();
    exportMs = std::min(exportMs, Ms(t0, t1));
    bytes = out.size();

    CSmsFolderTable target;
    target.AddFixedFolders();
    CSmsStore back;
    // As on the page: a number that messages carry is never a new folder's.
    target.SetNumberInUse([&back](int number) {
      for (const auto& m : back.Messages())
        if (m->m_nFolder == number) return true;
      return false;
    });
    auto t2 = Clock::now();
    platform::WString in;
    platform::ToUnicode(codePage, out, in);
    filed = back.ReadTextImport(in, 0, target);
    auto t3 = Clock::now();
    importMs = std::min(importMs, Ms(t2, t3));
  }
  std::printf("%-7s %6d messages: export %8.1f ms (%5.2f us/message, %zu bytes), import %8.1f ms (%5.2f us/message, %d filed)\n",
              name, count, exportMs, exportMs * 1000 / count, bytes, importMs, importMs * 1000 / count, filed);
}

}  // namespace

int main() {
  for (auto [page, name] : {std::pair{65001, "UTF-8"}, std::pair{1252, "CP1252"}})
    for (int count : {1000, 10000}) Run(count, page, name);
  return 0;
}
