#pragma once
// The Ring Tone editor's piano keyboard: 21 white and 15 black keys of the
// octaves 4, 5 and 6 in a block centred at the top of its rectangle, the
// duration of the next note and the rest flag.
#include <cstdint>
#include <optional>

#include "platform/gdi/DC.h"
#include "platform/melody/CNoteList.h"
#include "platform/ui/Messages.h"

struct RingtoneKeyboard {
  static constexpr int kWhiteKeys = 21;
  static constexpr int kWhiteWidth = 10;
  static constexpr int kWhiteHeight = 48;
  static constexpr int kBlackWidth = 5;
  static constexpr int kBlackHeight = 30;
  static constexpr int kShortSeparator = 18;
  static constexpr int kBlockWidth = kWhiteKeys * kWhiteWidth;
  static constexpr int kFirstOctave = 4;

  ui::Rect rect;
  int32_t firstKey = 1;  // C
  int32_t ticks = 32;
  int32_t rest = 0;

  // Left edge of the key block.
  int BlockLeft() const { return rect.left + (rect.Width() - kBlockWidth) / 2; }
  // The note a tap at point gives; nothing outside every key.
  std::optional<MelodyNote> HitTest(ui::Point point) const;
  void Draw(gdi::DC& dc) const;
};
