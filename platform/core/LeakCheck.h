#pragma once
// A library built without the leak checker can lose memory of its own that we
// cannot free. Around a call into such a library the checker leaves out what
// the library allocates; a callback of ours that the library calls counts
// again, so that our own leaks are reported whatever is on the stack.
// Without the checker both do nothing.

#if defined(__SANITIZE_ADDRESS__)
#define KALUMO_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALUMO_LEAK_CHECK 1
#endif
#endif
#ifdef KALUMO_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

namespace detail {
inline thread_local int foreignDepth = 0;
}

// Held while the library runs.
class ForeignAllocations {
 public:
  ForeignAllocations() {
#ifdef KALUMO_LEAK_CHECK
    __lsan_disable();
#endif
    ++detail::foreignDepth;
  }
  ~ForeignAllocations() {
    --detail::foreignDepth;
#ifdef KALUMO_LEAK_CHECK
    __lsan_enable();
#endif
  }
  ForeignAllocations(const ForeignAllocations&) = delete;
  ForeignAllocations& operator=(const ForeignAllocations&) = delete;
};

// Held by each callback the library calls.
class OwnAllocations {
 public:
  OwnAllocations() : inside_(detail::foreignDepth > 0) {
#ifdef KALUMO_LEAK_CHECK
    if (inside_) __lsan_enable();
#endif
  }
  ~OwnAllocations() {
#ifdef KALUMO_LEAK_CHECK
    if (inside_) __lsan_disable();
#endif
  }
  OwnAllocations(const OwnAllocations&) = delete;
  OwnAllocations& operator=(const OwnAllocations&) = delete;

 private:
  [[maybe_unused]] const bool inside_;  // read only where the checker is built in
};

}  // namespace platform
