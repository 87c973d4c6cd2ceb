#include "phone/DorsanTexts.h"

#include <mutex>

#include "platform/core/Debug.h"

namespace {

constexpr BuiltinString kTexts[] = {
    {1, u"Program will now try to connect with your phone. Please activate the communication unit on your phone "
        u"according to the manual of the phone."},
    {2, u"Connection is OK!"},
    {3, u"Connection failed!\nPlease recheck your phone model and connection settings, and make sure your IR ports "
        u"are aligned/cable is firmly secured."},
    {4, u"Serial"},
    {5, u"Infrared"},
    {6, u"Bluetooth"},
    {7, u"Communication"},
    {8, u"Even"},
    {9, u"Odd"},
    {10, u"None"},
    {11, u"Mark"},
    {12, u"Space"},
    {13, u"Xon/Xoff"},
    {14, u"Hardware"},
    {15, u"None"},
    {16, u"Built-In"},
};
const BuiltinStringsRegistration kRegistration("Dorsan", "DorsanTexts", kTexts);

struct HookSlot {
  std::mutex mutex;
  DorsanMessageBoxHook hook;
};

HookSlot& Hook() {
  static HookSlot slot;
  return slot;
}

}  // namespace

BuiltinStringTable& DorsanStrings() {
  static BuiltinStringTable table("Dorsan");
  static const bool added = table.Add(kTexts);
  (void)added;
  return table;
}

CTextStore& DorsanTextStore() {
  static CTextStore store(DorsanStrings());
  return store;
}

platform::WString DorsanText(int id) {
  platform::WString text;
  DorsanTextStore().LoadString(id, text);
  return text;
}

void SetDorsanMessageBoxHook(DorsanMessageBoxHook hook) {
  std::lock_guard lock(Hook().mutex);
  Hook().hook = std::move(hook);
}

int DorsanMessageBox(platform::WStringView text, platform::WStringView caption, unsigned type) {
  DorsanMessageBoxHook hook;
  {
    std::lock_guard lock(Hook().mutex);
    hook = Hook().hook;
  }
  return hook ? hook(text, caption, type) : UnshownMessageBox(text, caption, type);
}

int UnshownMessageBox(platform::WStringView text, platform::WStringView caption, unsigned type) {
  platform::DebugOutput(platform::WString(caption) + u": " + platform::WString(text) + u"\n");
  return CTextStore::DefaultAnswer(type);
}
