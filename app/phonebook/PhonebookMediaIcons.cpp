/*
 * Draws the media strip in code and puts it into the program's resources. RegisterMediaIcons is
 * the way in: on its first run it looks the number up and, if nothing is found, has MediaIcons
 * paint the strip cell by cell. Phone and Box work in strip coordinates, so each caller adds its
 * cell's left edge.
 */
#include "app/phonebook/PhonebookMediaIcons.h"

#include <mutex>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Resources.h"

namespace {

using gdi::Rgb;

void Box(gdi::DC& dc, int l, int t, int r, int b, gdi::Color fill) {
  dc.FillSolidRect({l, t, r, b}, fill);
  dc.FrameRect({l, t, r, b}, gdi::Brush::Solid(Rgb(0, 0, 0)));
}

void Phone(gdi::DC& dc, int x) {
  Box(dc, x + 7, 0, x + 13, 10, Rgb(64, 64, 64));
  dc.FillSolidRect({x + 8, 1, x + 12, 4}, Rgb(128, 255, 128));
}

gdi::Bitmap MediaIcons() {
  // Eight cells make 160 x 10 pixels. Cells 1, 3 and 4 get no drawing and stay wholly in the key
  // colour.
  gdi::Bitmap b(8 * kMediaIconWidth, 10, 24);
  b.Fill(kMediaIconKey);
  gdi::DC dc(&b);
  Phone(dc, 0);
  Phone(dc, 2 * kMediaIconWidth);
  // The SIM card: a chip card with its cut corner.
  const int sim = 5 * kMediaIconWidth;
  Box(dc, sim + 5, 1, sim + 15, 9, Rgb(255, 224, 96));
  dc.FillSolidRect({sim + 8, 3, sim + 12, 7}, Rgb(192, 160, 0));
  // The box's top right pixel goes back to the key colour, so it must follow Box.
  dc.SetPixel(sim + 14, 1, kMediaIconKey);
  // All media: the phone beside the card.
  const int all = 6 * kMediaIconWidth;
  Box(dc, all + 2, 0, all + 8, 10, Rgb(64, 64, 64));
  Box(dc, all + 10, 2, all + 18, 9, Rgb(255, 224, 96));
  // The contact list: a card with a head.
  const int contacts = 7 * kMediaIconWidth;
  Box(dc, contacts + 4, 0, contacts + 16, 10, Rgb(224, 240, 255));
  dc.SelectBrush(gdi::Brush::Solid(Rgb(0, 96, 192)));
  dc.Ellipse(contacts + 6, 2, contacts + 10, 6);
  dc.FillSolidRect({contacts + 11, 3, contacts + 15, 4}, Rgb(0, 0, 0));
  dc.FillSolidRect({contacts + 11, 6, contacts + 15, 7}, Rgb(0, 0, 0));
  return b;
}

}  // namespace

void RegisterMediaIcons() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!ui::Resources::LoadBitmap(kMediaIconsBitmap)) ui::Resources::AddBitmap(kMediaIconsBitmap, MediaIcons());
  });
}
