#pragma once
// The loop both download dialogs run: the first read asks the phone for its
// count of slots, the rest follow one by one up to that count. A slot the
// phone says holds nothing is passed over; a read that fails ends the loop
// and is remembered, so the status can say so.
#include <algorithm>
#include <string>

#include "app/shell/CUiHelper.h"
#include "platform/core/Text.h"

enum class SlotRead { Item, Empty, Failed };

struct PhoneDownload {
  int total = 0;        // slots the phone said it has, cut to the bound
  int slots = 0;        // slots asked for and answered (an item or empty)
  int read = 0;         // items that came
  bool failed = false;  // a read failed (with slots 0: the first one)
};

// readNext(index, total or null) reads one slot and says what it held; the
// first call gets the count out-argument.
template <class ReadNext>
PhoneDownload DownloadFromPhone(int bound, ReadNext readNext) {
  PhoneDownload d;
  int total = 0;
  SlotRead first = readNext(0, &total);
  if (first == SlotRead::Failed) {
    d.failed = true;
    return d;
  }
  d.slots = 1;
  d.read = first == SlotRead::Item ? 1 : 0;
  d.total = std::min(total, bound);
  while (d.slots < d.total) {
    SlotRead next = readNext(d.slots, nullptr);
    if (next == SlotRead::Failed) {
      d.failed = true;
      break;
    }
    ++d.slots;
    if (next == SlotRead::Item) ++d.read;
  }
  return d;
}

// The status after the download: " N Record(s)"; "Donwnload Failed" when
// the first read failed; a later failure says so with the rows listed
// before it.
inline platform::WString DownloadStatusText(const PhoneDownload& d, int rows) {
  constexpr int kRecordCountLeft = 65041;
  constexpr int kRecordCountRight = 65042;
  constexpr int kDownloadFailed = 65267;
  if (d.failed && d.slots == 0) return LoadText(kDownloadFailed);
  platform::WString count = LoadText(kRecordCountLeft) + platform::Utf8ToUtf16(std::to_string(rows)) + LoadText(kRecordCountRight);
  if (d.failed) return LoadText(kDownloadFailed) + u" after" + count;
  return count;
}
