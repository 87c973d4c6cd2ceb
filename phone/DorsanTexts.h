#pragma once
// The phone-access library's own texts and message boxes. The library is a
// module of its own: it carries its own built-in texts 1 to 16 and its own
// text store on "\Windows\Dorsan.rcx", apart from the program's.
#include <functional>

#include "platform/core/Text.h"
#include "platform/text/BuiltinStrings.h"
#include "platform/text/CTextStore.h"

inline constexpr char16_t kDorsanTextFile[] = u"\\Windows\\Dorsan.rcx";

// Texts 1 to 16, built in.
BuiltinStringTable& DorsanStrings();
// The library's text store (built-in texts as the fallback); opened by the
// connection manager.
CTextStore& DorsanTextStore();
// Text id of the library (1 to 16) from its text store.
platform::WString DorsanText(int id);

// A message box without owner (text, caption, CTextStore's box type); the
// answer is the button pressed. Until the window framework installs a hook
// the text goes to the debug output and the box answers as if dismissed
// (CTextStore::DefaultAnswer).
using DorsanMessageBoxHook = std::function<int(platform::WStringView text, platform::WStringView caption, unsigned type)>;
void SetDorsanMessageBoxHook(DorsanMessageBoxHook hook);
int DorsanMessageBox(platform::WStringView text, platform::WStringView caption, unsigned type);
// What a box shows when no window framework can: the debug output, and the
// answer of a dismissed box.
int UnshownMessageBox(platform::WStringView text, platform::WStringView caption, unsigned type);
