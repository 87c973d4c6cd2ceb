#pragma once
// Level-gated diagnostic trace to the debug output. Format conversions: %d
// and %x take an int, %f a double, %s an 8-bit string (widened); any other
// character after "%" is copied as it is.
extern int g_dTraceLevel;  // fixed at 1

void dTrace(int level, const char16_t* format, ...);
