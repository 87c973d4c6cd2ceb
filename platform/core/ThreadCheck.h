#pragma once
// What ThreadSanitizer leaves out in every process of ours that runs under it
// (the program and each test), given by each one's __tsan_default_suppressions.
//
// It cannot see the locks of libraries built without it. Qt's mutexes are its
// own futexes and it paints and talks to the session bus on threads of its
// own, so what Qt itself allocates and copies is left out, and so is the GLib
// main loop its event dispatcher runs on; our code stays checked on both
// sides of every race. The dynamic loader's lock is as hidden when iconv
// loads and unloads its converters.

#if defined(__SANITIZE_THREAD__)
#define KALUMO_THREAD_CHECK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KALUMO_THREAD_CHECK 1
#endif
#endif

#ifdef KALUMO_THREAD_CHECK
#include <dlfcn.h>
#endif

namespace platform {

inline constexpr const char* kThreadCheckSuppressions =
    "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\ncalled_from_lib:libQt6Widgets.so.6\n"
    "called_from_lib:libQt6DBus.so.6\ncalled_from_lib:libQt6XcbQpa.so.6\ncalled_from_lib:libglib-2.0.so.0\n"
    "race:_dl_close_worker\n";

// A library named above must stay loaded: the checker ends the process when
// one is unloaded, as Qt would be where it came only with a module (the
// phone-access library's dialogs) that is closed again, or a platform plugin.
// Called first thing; does nothing without the checker.
inline void KeepThreadCheckLibrariesLoaded() {
#ifdef KALUMO_THREAD_CHECK
  for (const char* library :
       {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6", "libQt6DBus.so.6", "libQt6XcbQpa.so.6",
        "libglib-2.0.so.0"})
    dlopen(library, RTLD_LAZY);
#endif
}

}  // namespace platform
