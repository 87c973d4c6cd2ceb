// The message file as the store loads it: any bytes, never a crash; a file
// that is taken is written back as version 2 and reads back the same.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/sms/CSmsStore.h"
#include "fuzz/support/FuzzHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string unused = fuzzsupport::PrepareFuzzHome(u"\\My Documents", u"\\My Documents\\smsdata.smf");
  std::vector<std::unique_ptr<CSmsMessage>> messages;
  uint8_t version = 0;
  if (!CSmsStore::ParseMessageFile(data, size, messages, &version)) return 0;
  static CSmsStore store;  // built once: it reads the registry
  store.DeleteAll();
  for (auto& m : messages) store.Insert(m.release());
  for (const auto& m : store.Messages()) (void)m->GetText();
  std::vector<uint8_t> written;
  store.Serialize(written);
  std::vector<std::unique_ptr<CSmsMessage>> again;
  if (!CSmsStore::ParseMessageFile(written.data(), written.size(), again, &version) || version != 2 ||
      again.size() != store.Count())
    __builtin_trap();
  auto it = store.Messages().begin();
  for (const auto& m : again) {
    if (m->Compare(**it) != 0 || m->m_nFolder != (*it)->m_nFolder) __builtin_trap();
    ++it;
  }
  // Deleting every listed message leaves no part behind that a group held.
  for (int folder : {300, 400, 500, 550, 600, 700}) {
    store.BeginFolder(folder);
    while (CSmsMessage* m = store.NextInFolder()) store.DeleteMessage(m);
  }
  return 0;
}
