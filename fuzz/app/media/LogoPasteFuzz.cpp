// A clipboard bitmap of any size, depth and content pasted into a logo
// kind (each input picks one), then dragged about and undone: nothing is read or written outside
// the picture, and the paste's rectangle is the pasted picture's own.
#include <cstdlib>
#include <vector>

#include "app/media/CLogoCanvas.h"
#include "app/common/LogoKindTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  static constexpr int kDepths[] = {1, 2, 4, 8, 24, 32};
  const int bpp = kDepths[data[0] % 6];
  const int width = 1 + (data[1] | (data[2] & 1) << 8) % 320;
  const int height = 1 + (data[3] | (data[4] & 1) << 8) % 260;
  const bool topDown = data[5] & 1;
  size_t at = 6;
  std::vector<gdi::RGBQuad> palette;
  if (bpp <= 8)
    for (int i = 0; i < (1 << bpp) && at + 3 <= size; ++i, at += 3) palette.push_back({data[at], data[at + 1], data[at + 2], 0});
  gdi::Bitmap bitmap(width, topDown ? -height : height, bpp, palette);
  if (bitmap.IsEmpty()) return 0;
  for (size_t i = 0; i < bitmap.ImageSize() && at < size; ++i, ++at) bitmap.Bits()[i] = data[at];

  {
    const int kind = (data[5] >> 1) % kLogoKindCount;
    CLogoCanvas canvas;
    if (!canvas.Create()) std::abort();
    const LogoKind& k = LogoKindTable[static_cast<size_t>(kind)];
    canvas.SetPictureSize(k.width, k.height);
    canvas.SetScroll(data[1] % 8, data[3] % 8);
    const gdi::Rect r = canvas.PasteBitmap(bitmap, kind);
    const int w = width < CLogoCanvas::kWorkWidth ? width : CLogoCanvas::kWorkWidth;
    const int h = height < CLogoCanvas::kWorkHeight ? height : CLogoCanvas::kWorkHeight;
    if (r.Width() != w || r.Height() != h || !canvas.IsPastePending()) std::abort();
    // One- and two-bit kinds take only their palettes' colours.
    if (kind <= 7)
      for (int y = 0; y < k.height; ++y)
        for (int x = 0; x < k.width; ++x) {
          const gdi::Color c = canvas.GetPixel(x, y);
          const uint8_t g = gdi::RedOf(c);
          if (gdi::GreenOf(c) != g || gdi::BlueOf(c) != g) std::abort();
          if (kind < 7 && g != 0 && g != 255) std::abort();
        }
    const gdi::Point a = canvas.Anchor();
    canvas.MoveSelection(a.x, a.y, a.x + data[size - 1] % 40 - 20, a.y + data[size / 2] % 30 - 15);
    canvas.EndPaste();
    canvas.MoveSelection(a.x, a.y, a.x - 150, a.y + 100);
    canvas.Undo();
  }
  return 0;
}
