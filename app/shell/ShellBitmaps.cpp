#include "app/shell/ShellBitmaps.h"

#include <mutex>

#include "app/shell/CPageView.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Resources.h"

namespace {

using gdi::Rgb;

gdi::Bitmap Blank(int w, int h) {
  gdi::Bitmap b(w, h, 24);
  b.Fill(kIconKeyColor);
  return b;
}

void Box(gdi::DC& dc, int l, int t, int r, int b, gdi::Color fill) {
  dc.FillSolidRect({l, t, r, b}, fill);
  dc.FrameRect({l, t, r, b}, gdi::Brush::Solid(Rgb(0, 0, 0)));
}

// One 20 x 20 cell per page: phonebook, messages, dialer, logos, ring tones.
gdi::Bitmap PageIcons() {
  gdi::Bitmap b = Blank(100, 20);
  gdi::DC dc(&b);
  // Phonebook: a book with a spine.
  Box(dc, 3, 2, 17, 18, Rgb(0, 96, 192));
  dc.FillSolidRect({5, 2, 7, 18}, Rgb(0, 48, 128));
  // Messages: an envelope.
  Box(dc, 22, 5, 38, 16, Rgb(255, 255, 224));
  dc.SelectPen(gdi::Pen::Solid(1, Rgb(0, 0, 0)));
  dc.MoveTo(22, 5);
  dc.LineTo(30, 11);
  dc.LineTo(38, 5);
  // Dialer: a handset.
  Box(dc, 46, 2, 54, 18, Rgb(64, 64, 64));
  dc.FillSolidRect({47, 4, 53, 9}, Rgb(128, 255, 128));
  for (int y = 11; y < 17; y += 2)
    for (int x = 47; x < 53; x += 2) dc.SetPixel(x, y, Rgb(255, 255, 255));
  // Logos: a picture.
  Box(dc, 62, 3, 78, 17, Rgb(224, 240, 255));
  dc.FillSolidRect({64, 11, 76, 16}, Rgb(0, 160, 0));
  dc.FillSolidRect({70, 5, 74, 9}, Rgb(255, 192, 0));
  // Ring tones: a note.
  dc.FillSolidRect({90, 3, 92, 15}, Rgb(0, 0, 0));
  dc.FillSolidRect({92, 3, 97, 5}, Rgb(0, 0, 0));
  dc.SelectBrush(gdi::Brush::Solid(Rgb(0, 0, 0)));
  dc.Ellipse(84, 12, 92, 18);
  return b;
}

gdi::Bitmap FindButton(bool active) {
  gdi::Bitmap b = Blank(20, 20);
  gdi::DC dc(&b);
  if (active) Box(dc, 0, 0, 20, 20, Rgb(255, 255, 160));
  dc.SelectPen(gdi::Pen::Solid(2, Rgb(0, 0, 0)));
  dc.SelectBrush(gdi::Brush::Solid(Rgb(200, 230, 255)));
  dc.Ellipse(3, 3, 13, 13);
  dc.MoveTo(12, 12);
  dc.LineTo(17, 17);
  return b;
}

// Combined by AND with the background: white keeps it, black draws.
gdi::Bitmap DropArrow() {
  gdi::Bitmap b(16, 10, 24);
  b.Fill(Rgb(255, 255, 255));
  for (int row = 0; row < 5; ++row)
    for (int x = 3 + row; x < 13 - row; ++x) b.SetPixel(x, 2 + row, Rgb(0, 0, 0));
  return b;
}

gdi::Bitmap FolderAndFile() {
  gdi::Bitmap b = Blank(32, 16);
  gdi::DC dc(&b);
  Box(dc, 1, 4, 15, 14, Rgb(255, 208, 64));
  dc.FillSolidRect({1, 2, 7, 4}, Rgb(255, 208, 64));
  Box(dc, 19, 1, 29, 15, Rgb(255, 255, 255));
  for (int y = 4; y < 13; y += 3) dc.FillSolidRect({21, y, 27, y + 1}, Rgb(128, 128, 128));
  return b;
}

void AddIfMissing(uint32_t id, const gdi::Bitmap& bitmap) {
  if (!ui::Resources::LoadBitmap(id)) ui::Resources::AddBitmap(id, bitmap);
}

}  // namespace

void RegisterShellBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddIfMissing(kPageIconsBitmap, PageIcons());
    AddIfMissing(kFindButtonBitmap, FindButton(false));
    AddIfMissing(kFindButtonActiveBitmap, FindButton(true));
    AddIfMissing(kDropArrowBitmap, DropArrow());
    AddIfMissing(248, FolderAndFile());
  });
}
