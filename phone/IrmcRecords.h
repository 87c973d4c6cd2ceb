#pragma once
// The records the IrMC objects fill for the program, and the readers of the
// phone's IrMC text objects (information log, change log, change counter,
// device information). The readers are pure: bytes in, record out; every
// text is bounded to its field.
#include <cstddef>
#include <cstdint>

struct IrmcInfo {
  int32_t TotalRecords = 500;
  int32_t MaximumRecords = 500;
  char DID[50] = {};  // database id; read by the driver variant only
  uint8_t IEL = 4;    // information exchange level: 4 index access, 8 LUIDs and change log
};

constexpr int kIrmcChangeLogEntries = 100;
constexpr int32_t kIrmcChangeLogOverflow = 101;  // the phone cannot list the changes: read it all

// The longest object name either OBEX client carries, and so the longest
// LUID ("telecom/pb/luid/" + LUID + ".vcf"); a longer one is refused, never cut.
constexpr size_t kIrmcMaxObjectName = 255;
constexpr size_t kIrmcMaxLuid = kIrmcMaxObjectName - 20;

struct IrmcChangeLogEntry {
  int32_t deleted = 0;  // 1 for a "D" line
  uint32_t changeCounter = 0;
  char luid[kIrmcMaxLuid + 1] = {};
};

struct IrmcChangeLog {
  char SN[100] = {};
  char DID[52] = {};
  int32_t TotalRecords = 500;
  int32_t MaximumRecords = 500;
  int32_t count = 0;  // kIrmcChangeLogOverflow: overflow
  IrmcChangeLogEntry entries[kIrmcChangeLogEntries];
};

struct IrmcDeviceInfo {
  char MANU[50] = {};
  char MOD[50] = {};
  char SN[50] = {};
};

// One complete vCard, NUL-terminated; the result is not used.
using IrmcCardCallback = int (*)(const char* card);

// "telecom/pb/info.log". withDid: also the DID line (the driver variant).
void ParseIrmcInfo(const char* text, size_t size, IrmcInfo& info, bool withDid);
// "telecom/pb/luid/N.log"; false when it has no "Maximum-Records:" line or
// a line after it is no entry (a log read wrong must not end early). A "*"
// line anywhere, more than 100 entries or a LUID too long to carry are an
// overflow: the log cannot serve the counter asked for, the phone is read
// in full.
bool ParseIrmcChangeLog(const char* text, size_t size, IrmcChangeLog& log);
// "telecom/pb/luid/cc.log": the decimal number before the first line end;
// false when it is none or does not fit 32 bits (IrMC's counters are unsigned
// 32-bit numbers).
bool ParseIrmcChangeCounter(const char* text, size_t size, uint32_t& counter);
// "telecom/devinfo.txt": MANU, MOD and SN at the start of their lines;
// false when none of them is there.
bool ParseIrmcDeviceInfo(const char* text, size_t size, IrmcDeviceInfo& info);

// The object name for a LUID ("telecom/pb/luid/%s.vcf"), or false when the
// LUID is longer than a LUID may be or holds what no LUID holds (path
// separators, control or non-ASCII characters). A null LUID or one
// beginning with "?" names a new object ("telecom/pb/luid/.vcf").
bool IrmcLuidObjectName(const char16_t* luid, char* name, size_t nameSize);

// Whether a LUID names an object by itself: not empty, not a new object's
// "?", at most kIrmcMaxLuid printable ASCII characters without a path
// separator or ":".
inline bool IrmcLuidIsNameable(const char16_t* luid) {
  if (!luid || !luid[0] || luid[0] == u'?') return false;
  size_t n = 0;
  for (; luid[n]; ++n) {
    char16_t c = luid[n];
    if (n >= kIrmcMaxLuid || c <= 0x20 || c >= 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
  }
  return true;
}
