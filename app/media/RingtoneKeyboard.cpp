#include "app/media/RingtoneKeyboard.h"

#include "platform/gdi/Brush.h"
#include "platform/gdi/Pen.h"

namespace {

// Notes of the white keys C D E F G A B, and of the black key after each
// (0: none after E and B).
constexpr int kWhiteNotes[7] = {1, 3, 5, 6, 8, 10, 12};
constexpr int kBlackAfter[7] = {2, 4, 0, 7, 9, 11, 0};

bool Inside(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x < right && y >= top && y < bottom;
}

MelodyNote Make(int note, int octave, int ticks) {
  MelodyNote n;
  n.Set(note, static_cast<uint8_t>(octave), static_cast<uint8_t>(ticks), 0);
  return n;
}

}  // namespace

std::optional<MelodyNote> RingtoneKeyboard::HitTest(ui::Point p) const {
  int left = BlockLeft(), top = rect.top;
  if (rest) {
    if (Inside(p.x, p.y, rect.left, rect.top, rect.right, rect.bottom)) return Make(0, kFirstOctave + 1, ticks);
    return std::nullopt;
  }
  for (int i = 0; i < kWhiteKeys; ++i) {
    int after = kBlackAfter[i % 7];
    if (!after || i == kWhiteKeys - 1) continue;
    int boundary = left + (i + 1) * kWhiteWidth;
    if (Inside(p.x, p.y, boundary - 2, top, boundary + 3, top + kBlackHeight))
      return Make(after, kFirstOctave + i / 7, ticks);
  }
  for (int i = 0; i < kWhiteKeys; ++i) {
    int x = left + i * kWhiteWidth;
    if (Inside(p.x, p.y, x, top, x + kWhiteWidth, top + kWhiteHeight))
      return Make(kWhiteNotes[i % 7], kFirstOctave + i / 7, ticks);
  }
  return std::nullopt;
}

void RingtoneKeyboard::Draw(gdi::DC& dc) const {
  int left = BlockLeft(), top = rect.top;
  dc.FillSolidRect({left, top, left + kBlockWidth, top + kWhiteHeight}, gdi::Rgb(255, 255, 255));
  gdi::Pen old = dc.SelectPen(gdi::Pen::Solid(1, gdi::Rgb(0, 0, 0)));
  dc.FrameRect({left, top, left + kBlockWidth + 1, top + kWhiteHeight}, gdi::Brush::Solid(gdi::Rgb(0, 0, 0)));
  for (int i = 0; i + 1 < kWhiteKeys; ++i) {
    int x = left + (i + 1) * kWhiteWidth;
    // Between E and F and between B and C the line runs the whole height;
    // elsewhere the black key covers its upper part.
    bool full = kBlackAfter[i % 7] == 0;
    dc.MoveTo(x, full ? top : top + kWhiteHeight - kShortSeparator);
    dc.LineTo(x, top + kWhiteHeight);
  }
  for (int i = 0; i + 1 < kWhiteKeys; ++i) {
    if (!kBlackAfter[i % 7]) continue;
    int boundary = left + (i + 1) * kWhiteWidth;
    dc.FillSolidRect({boundary - 2, top, boundary + 3, top + kBlackHeight}, gdi::Rgb(0, 0, 0));
  }
  dc.SelectPen(old);
}
