#pragma once
// Level-gated diagnostic trace to the debug output. Format conversions: %d
// and %x take an int, %f a double, %s an 8-bit string (widened); any other
// character after "%" is copied as it is.
#include <atomic>

// Fixed at 1; read by the reader threads of every link.
extern std::atomic<int> g_dTraceLevel;

void dTrace(int level, const char16_t* format, ...);
