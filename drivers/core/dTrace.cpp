#include "drivers/core/dTrace.h"

#include <cstdarg>
#include <cstdio>

#include "platform/core/Debug.h"
#include "platform/core/Text.h"

std::atomic<int> g_dTraceLevel{1};

void dTrace(int level, const char16_t* format, ...) {
  if (level > g_dTraceLevel || !format) return;
  va_list ap;
  va_start(ap, format);
  platform::WString text;
  for (const char16_t* f = format; *f; ++f) {
    if (*f != '%' || !f[1]) {
      text.push_back(*f);
      continue;
    }
    char16_t c = *++f;
    char buf[64];
    if (c == 'd' || c == 'x') {
      std::snprintf(buf, sizeof buf, c == 'd' ? "%d" : "%x", va_arg(ap, int));
      for (char* p = buf; *p; ++p) text.push_back(static_cast<unsigned char>(*p));
      platform::DebugOutput(text);
      text.clear();
    } else if (c == 'f') {
      std::snprintf(buf, sizeof buf, "%f", va_arg(ap, double));
      for (char* p = buf; *p; ++p) text.push_back(static_cast<unsigned char>(*p));
      platform::DebugOutput(text);
      text.clear();
    } else if (c == 's') {
      const char* s = va_arg(ap, const char*);
      for (; s && *s; ++s) text.push_back(static_cast<unsigned char>(*s));
      platform::DebugOutput(text);
      text.clear();
    } else {
      text.push_back(c);
    }
  }
  va_end(ap);
  if (!text.empty()) platform::DebugOutput(text);
}
