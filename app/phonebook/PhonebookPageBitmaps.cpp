/*
 * Paints the page's image strips in code and adds them to the program's resources.
 * RegisterPhonebookPageBitmaps runs once and hands each finished strip to AddIfMissing, which
 * keeps a picture already there. Each painter fills a ground colour first and then draws its cells
 * at fixed offsets, so a new or moved cell means changing the strip's width and the offsets
 * together.
 */
#include "app/phonebook/PhonebookPageBitmaps.h"

#include <mutex>

#include "app/shell/CPageView.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Resources.h"

namespace {

using gdi::Rgb;

const gdi::Color kWhite = Rgb(255, 255, 255);
const gdi::Color kBlack = Rgb(0, 0, 0);

gdi::Bitmap Blank(int w, int h, gdi::Color c) {
  gdi::Bitmap b(w, h, 24);
  b.Fill(c);
  return b;
}

void Box(gdi::DC& dc, int l, int t, int r, int b, gdi::Color fill) {
  dc.FillSolidRect({l, t, r, b}, fill);
  dc.FrameRect({l, t, r, b}, gdi::Brush::Solid(kBlack));
}

// A handset (phone memory), a card with a cut corner (SIM), a person
// (contact list); x is the cell's left edge.
void Handset(gdi::DC& dc, int x) {
  Box(dc, x + 3, 0, x + 8, 10, Rgb(64, 64, 64));
  dc.FillSolidRect({x + 4, 1, x + 7, 4}, Rgb(128, 255, 128));
}
void SimCard(gdi::DC& dc, int x) {
  Box(dc, x + 1, 1, x + 10, 9, Rgb(255, 208, 64));
  dc.FillSolidRect({x + 4, 3, x + 7, 7}, Rgb(160, 120, 0));
}
void Person(gdi::DC& dc, int x) {
  // Ellipse uses the selected brush and pen, while FillSolidRect brings its own colour. Both
  // selections stay in the DC afterwards, so later line drawing has to select its own pen.
  dc.SelectBrush(gdi::Brush::Solid(Rgb(0, 96, 192)));
  dc.SelectPen(gdi::Pen::Solid(1, Rgb(0, 96, 192)));
  dc.Ellipse(x + 3, 0, x + 8, 5);
  dc.FillSolidRect({x + 2, 5, x + 9, 10}, Rgb(0, 96, 192));
}

// 0 linked to a contact, 1 not linked, 2 added, 3 modified, 4 deleted,
// 5 SIM, 6 phone, 7 contact list.
gdi::Bitmap RowImages() {
  gdi::Bitmap b = Blank(96, 10, kWhite);
  gdi::DC dc(&b);
  Person(dc, 0);
  dc.FillSolidRect({12 + 3, 4, 12 + 9, 6}, Rgb(128, 128, 128));
  dc.FillSolidRect({24 + 5, 1, 24 + 7, 9}, Rgb(0, 160, 0));
  dc.FillSolidRect({24 + 2, 4, 24 + 10, 6}, Rgb(0, 160, 0));
  dc.SelectPen(gdi::Pen::Solid(1, Rgb(0, 0, 192)));
  dc.MoveTo(36 + 2, 8);
  dc.LineTo(36 + 9, 1);
  dc.FillSolidRect({36 + 2, 8, 36 + 4, 10}, Rgb(0, 0, 192));
  dc.SelectPen(gdi::Pen::Solid(2, Rgb(192, 0, 0)));
  dc.MoveTo(48 + 2, 1);
  dc.LineTo(48 + 10, 9);
  dc.MoveTo(48 + 10, 1);
  dc.LineTo(48 + 2, 9);
  SimCard(dc, 60);
  Handset(dc, 72);
  Person(dc, 84);
  return b;
}

// 0 unchecked, 1 checked.
gdi::Bitmap CheckImages() {
  gdi::Bitmap b = Blank(32, 10, kWhite);
  gdi::DC dc(&b);
  // The inside is one step off kWhite, so a comparison with pure white matches the ground but not
  // the box.
  for (int x : {0, 16}) Box(dc, x + 2, 0, x + 12, 10, Rgb(255, 255, 254));
  dc.SelectPen(gdi::Pen::Solid(2, kBlack));
  dc.MoveTo(16 + 4, 5);
  dc.LineTo(16 + 6, 8);
  dc.LineTo(16 + 10, 2);
  return b;
}

// 0 ascending, 1 descending; black is the key colour.
gdi::Bitmap HeaderArrows() {
  gdi::Bitmap b = Blank(28, 10, kBlack);
  for (int row = 0; row < 5; ++row)
    for (int x = 7 - row; x <= 7 + row; ++x) {
      // Row 0 sets pixel 6 at height 2 here and pixel 20 at height 6 in the second cell. Row 4
      // sets pixels 2 to 10 at height 6 and 16 to 24 at height 2, so the second arrow is the first
      // upside down.
      b.SetPixel(x - 1, 2 + row, Rgb(96, 96, 96));
      b.SetPixel(14 + x - 1, 6 - row, Rgb(96, 96, 96));
    }
  return b;
}

// Sync with phone, sync with Outlook, write SMS; 16 x 16 each.
gdi::Bitmap ToolBar() {
  gdi::Bitmap b = Blank(48, 16, kIconKeyColor);
  gdi::DC dc(&b);
  Box(dc, 4, 1, 12, 15, Rgb(64, 64, 64));
  dc.FillSolidRect({5, 3, 11, 7}, Rgb(128, 255, 128));
  Box(dc, 17, 3, 31, 13, Rgb(255, 240, 160));
  dc.FillSolidRect({19, 5, 24, 7}, Rgb(0, 96, 192));
  Box(dc, 33, 4, 47, 13, Rgb(255, 255, 224));
  dc.SelectPen(gdi::Pen::Solid(1, kBlack));
  dc.MoveTo(33, 4);
  dc.LineTo(40, 9);
  dc.LineTo(47, 4);
  return b;
}

// The bitmap is an argument, so the caller has already painted it when the lookup is made; if the
// number is taken, the painted one is dropped.
void AddIfMissing(uint32_t id, const gdi::Bitmap& bitmap) {
  if (!ui::Resources::LoadBitmap(id)) ui::Resources::AddBitmap(id, bitmap);
}

}  // namespace

void RegisterPhonebookPageBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddIfMissing(kRowImagesBitmap, RowImages());
    AddIfMissing(kCheckImagesBitmap, CheckImages());
    AddIfMissing(kHeaderArrowsBitmap, HeaderArrows());
    AddIfMissing(kPhonebookToolBarBitmap, ToolBar());
  });
}
