// Arbitrary bytes as a Unicode text file: line and field reading, section
// search and seeking, and every text-store lookup over the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/support/FuzzHome.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/text/CUnicodeTextFile.h"

namespace {

constexpr char16_t kPath[] = u"\\Temp\\fuzz.txt";
std::string g_hostPath;

void ReadAsTextFile(size_t size) {
  CUnicodeTextFile f(kPath, true);
  char16_t field[300];
  int sizes[] = {1, 2, 10, 256, 300};
  int lines = 0;
  while (f.ReadLine() && ++lines < 200) {
    int s = sizes[lines % 5];
    while (f.GetField(field, s, lines & 1)) {
    }
  }
  f.Seek(0);
  f.FindSection(u"Menu");
  f.ReadLine();
  f.Seek(static_cast<int64_t>(size / 2));
  while (f.ReadLine() && ++lines < 400) f.GetField(field, 256, true);
  f.Tell();
}

void LookUpAsLanguageFile() {
  static BuiltinStringTable table("fuzz");
  CTextStore store(table);
  if (!store.Open(kPath)) return;
  for (int s = 0; s < 4; ++s) store.SeekSection(s);
  platform::WString text;
  char16_t buffer[32];
  for (int id : {0, 1, 65097, -1}) {
    store.LoadString(id, text);
    store.LoadStringBuffer(table, id, buffer, 32);
    store.FindDialogTexts(id);
    store.FindMenuTexts(id, std::vector<std::vector<int>>{{1, 0, 2}, {-1, 3}, {4}});
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_hostPath = fuzzsupport::PrepareFuzzHome(u"\\Temp", kPath);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_hostPath.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  ReadAsTextFile(size);
  LookUpAsLanguageFile();
  return 0;
}
