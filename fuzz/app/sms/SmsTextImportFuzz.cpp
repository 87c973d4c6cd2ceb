// A message text file from anywhere: any units, never a crash; what was
// filed exports and imports again to as many messages.
#include <cstdint>
#include <cstdlib>

#include "app/sms/CSmsFolderTable.h"
#include "app/sms/CSmsStore.h"
#include "fuzz/support/FuzzHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string home = fuzzsupport::PrepareFuzzHome(u"\\My Documents", u"\\My Documents\\unused.csv");
  static CSmsStore store, again;  // built once: they read the registry
  store.DeleteAll();
  again.DeleteAll();
  platform::WString text;
  for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  // The first byte: into a folder, or by the folder lines.
  const int folder = size > 0 && (data[0] & 1) ? SMS_FOLDER_SENT : 0;
  CSmsFolderTable folders;
  folders.AddFixedFolders();
  int filed = store.ReadTextImport(text, folder, folders);
  platform::WString exported;
  store.WriteTextExport(exported, -1, folders);
  CSmsFolderTable target;
  target.AddFixedFolders();
  if (again.ReadTextImport(exported, 0, target) != filed) std::abort();
  return 0;
}
