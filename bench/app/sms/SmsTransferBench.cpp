// Message export and import as text: 1,000 and 10,000 messages in 20
// folders, in UTF-8 and CP1252. Export is the text format plus the code-page
// conversion; import is the conversion back plus filing every message
// through AddMessage into its folder (the user folders made anew). Both
// sizes are printed so the growth shows; best of five runs. Then a file of
// 275,941 messages (about 50 MB of UTF-8) is imported as the page imports
// it, piece by piece, and as a whole text for comparison, each in a child
// process whose peak memory is printed beside the store's own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/CodePage.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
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

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// In a child: the peak before and after, the time and the count filed.
void Measure(const char* name, bool whole, const platform::WString& path) {
  std::fflush(stdout);
  pid_t child = fork();
  if (child != 0) {
    int status = 0;
    waitpid(child, &status, 0);
    return;
  }
  CSmsFolderTable folders;
  folders.AddFixedFolders();
  CSmsStore store;
  const long before = PeakKb();
  auto t0 = Clock::now();
  int filed = 0;
  if (whole) {
    // The file whole, its text whole in UTF-16, then filed.
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile(*platform::ResolveDevicePath(path), bytes);
    std::string source(bytes.begin(), bytes.end());
    platform::WString text;
    platform::ToUnicode(65001, source, text);
    filed = store.ReadTextImport(text, 0, folders);
  } else {
    SmsTextImportProgress progress;
    store.ImportEncodedText(path, 65001, 0, folders, progress);
    filed = progress.filed;
  }
  auto t1 = Clock::now();
  std::printf("%-8s import of %d messages: %8.0f ms, peak %ld MB (%ld MB before)\n", name, filed, Ms(t0, t1),
              PeakKb() / 1024, before / 1024);
  std::fflush(stdout);
  _exit(0);
}

void LargeImport() {
  platform::CreateDeviceFolders(u"\\My Documents");
  const platform::WString path = u"\\My Documents\\Large.csv";
  {
    std::ofstream out(*platform::ResolveDevicePath(path), std::ios::binary);
    std::string line;
    for (int i = 0; i < 275941; ++i) {
      if (i % 20000 == 0) out << "[Head:" << 710 + 10 * (i / 20000) << "\\,Folder " << i / 20000 << "],\r\n";
      line = "Message " + std::to_string(i) + " caf\xC3\xA9 au lait \\, with a comma, and some more words to read" +
             std::string(60 + i % 40, 'x') + ",,+49170" + std::to_string(1000000 + i % 500) + ",0024/06/01 10:20:30,\r\n";
      out << line;
    }
  }
  std::printf("file: %.1f MB\n", std::filesystem::file_size(*platform::ResolveDevicePath(path)) / 1048576.0);
  Measure("pieces", false, path);
  Measure("whole", true, path);
  std::filesystem::remove(*platform::ResolveDevicePath(path));
}

}  // namespace

int main() {
  for (auto [page, name] : {std::pair{65001, "UTF-8"}, std::pair{1252, "CP1252"}})
    for (int count : {1000, 10000}) Run(count, page, name);
  LargeImport();
  return 0;
}
