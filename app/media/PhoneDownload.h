#pragma once
// The loop both download dialogs run: the first read asks the phone for its
// count, the rest follow one by one up to that count, and a read that fails
// ends the loop and is remembered, so the status can say so.
#include <algorithm>
#include <string>

#include "app/shell/CUiHelper.h"
#include "platform/core/Text.h"

struct PhoneDownload {
  int total = 0;       // what the phone said it holds, cut to the bound
  int read = 0;        // reads that came back
  bool failed = false;  // a read failed (the first one: nothing was read)
};

// readNext(index, total or null) reads one item and says whether it came;
// the first call gets the count out-argument.
template <class ReadNext>
PhoneDownload DownloadFromPhone(int bound, ReadNext readNext) {
  PhoneDownload d;
  int total = 0;
  if (!readNext(0, &total)) {
    d.failed = true;
    return d;
  }
  d.read = 1;
  d.total = std::min(total, bound);
  while (d.read < d.total) {
    if (!readNext(d.read, nullptr)) {
      d.failed = true;
      break;
    }
    ++d.read;
  }
  return d;
}

// The status after the download: " N Record(s)", or "Donwnload Failed"
// when nothing came. A read that fails after the first ends the list but is
// not told as a failure: phones that count slots answer an empty slot so,
// and the phone interface does not tell the two apart.
inline platform::WString DownloadStatusText(const PhoneDownload& d, int rows) {
  constexpr int kRecordCountLeft = 65041;
  constexpr int kRecordCountRight = 65042;
  constexpr int kDownloadFailed = 65267;
  if (d.failed && d.read == 0) return LoadText(kDownloadFailed);
  return LoadText(kRecordCountLeft) + platform::Utf8ToUtf16(std::to_string(rows)) + LoadText(kRecordCountRight);
}
