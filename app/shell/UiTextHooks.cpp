#include "app/shell/UiTextHooks.h"

#include "platform/text/CTextStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

void InstallUiTextHooks(const CTextStore& store) {
  CTextStore::SetMessageBoxHook([](int textId, platform::WStringView text, unsigned type, unsigned) {
    return ui::AppMessageBox(text, type, static_cast<uint32_t>(textId));
  });
  ui::Resources::SetTextLookup(
      [&store](uint32_t id, platform::WString& text) { return store.LoadString(static_cast<int>(id), text); });
}
