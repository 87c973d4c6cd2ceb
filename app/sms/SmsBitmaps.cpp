#include "app/sms/SmsBitmaps.h"

#include <mutex>

#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/Resources.h"

namespace {

using gdi::Rgb;

constexpr gdi::Color kWhite = Rgb(255, 255, 255);
constexpr gdi::Color kBlack = Rgb(0, 0, 0);

void Box(gdi::DC& dc, int l, int t, int r, int b, gdi::Color fill) {
  dc.FillSolidRect({l, t, r, b}, fill);
  dc.FrameRect({l, t, r, b}, gdi::Brush::Solid(kBlack));
}

void Envelope(gdi::DC& dc, int x, int y, int w, int h, gdi::Color fill) {
  Box(dc, x, y, x + w, y + h, fill);
  dc.SelectPen(gdi::Pen::Solid(1, kBlack));
  dc.MoveTo(x, y);
  dc.LineTo(x + w / 2, y + h / 2 + 1);
  dc.LineTo(x + w - 1, y);
}

// Root, Outbox, Inbox, Sent, Deleted, Messages, user folder: 16 x 16 each.
gdi::Bitmap FolderImages() {
  gdi::Bitmap b(112, 16, 24);
  b.Fill(kWhite);
  gdi::DC dc(&b);
  Envelope(dc, 1, 3, 14, 10, Rgb(255, 255, 192));                     // root
  Envelope(dc, 17, 5, 12, 9, Rgb(255, 255, 192));                     // Outbox: with an arrow out
  dc.FillSolidRect({27, 2, 31, 4}, Rgb(0, 128, 0));
  Envelope(dc, 33, 5, 12, 9, Rgb(192, 224, 255));                     // Inbox: with an arrow in
  dc.FillSolidRect({44, 12, 48, 14}, Rgb(0, 0, 192));
  Envelope(dc, 49, 4, 14, 10, Rgb(192, 255, 192));                    // Sent
  Box(dc, 68, 3, 76, 15, Rgb(192, 192, 192));                         // Deleted: a bin
  dc.FillSolidRect({66, 2, 78, 4}, Rgb(96, 96, 96));
  Box(dc, 83, 2, 93, 15, Rgb(255, 255, 255));                         // Messages: a page
  for (int y = 5; y < 14; y += 3) dc.FillSolidRect({85, y, 91, y + 1}, Rgb(128, 128, 128));
  Box(dc, 97, 5, 111, 14, Rgb(255, 208, 64));                         // user folder
  dc.FillSolidRect({97, 3, 103, 5}, Rgb(255, 208, 64));
  return b;
}

// New (a closed envelope), read (an open one): 14 x 14 each.
gdi::Bitmap RowImages() {
  gdi::Bitmap b(28, 14, 24);
  b.Fill(kWhite);
  gdi::DC dc(&b);
  Envelope(dc, 1, 3, 12, 9, Rgb(255, 224, 64));
  Box(dc, 15, 6, 27, 13, Rgb(240, 240, 240));
  dc.SelectPen(gdi::Pen::Solid(1, kBlack));
  dc.MoveTo(15, 6);
  dc.LineTo(21, 2);
  dc.LineTo(27, 6);
  return b;
}

// Ascending and descending arrows: 14 x 14 each.
gdi::Bitmap HeaderImages() {
  gdi::Bitmap b(28, 14, 24);
  b.Fill(kWhite);
  for (int row = 0; row < 5; ++row) {
    for (int x = 7 - row; x <= 7 + row; ++x) {
      b.SetPixel(x - 1, 4 + row, kBlack);        // up
      b.SetPixel(14 + x - 1, 9 - row, kBlack);   // down
    }
  }
  return b;
}

// Receive, Send, Write: 16 x 16 each.
gdi::Bitmap ToolbarImages() {
  gdi::Bitmap b(48, 16, 24);
  b.Fill(Rgb(192, 192, 192));
  gdi::DC dc(&b);
  Envelope(dc, 1, 5, 13, 9, Rgb(192, 224, 255));
  dc.FillSolidRect({6, 1, 9, 5}, Rgb(0, 0, 192));
  Envelope(dc, 17, 5, 13, 9, Rgb(192, 255, 192));
  dc.FillSolidRect({27, 1, 30, 5}, Rgb(0, 128, 0));
  Box(dc, 34, 2, 46, 14, Rgb(255, 255, 255));
  dc.SelectPen(gdi::Pen::Solid(2, Rgb(0, 0, 0)));
  dc.MoveTo(37, 12);
  dc.LineTo(44, 5);
  return b;
}

void AddIfMissing(uint32_t id, const gdi::Bitmap& bitmap) {
  if (!ui::Resources::LoadBitmap(id)) ui::Resources::AddBitmap(id, bitmap);
}

}  // namespace

void RegisterSmsBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddIfMissing(kFolderImagesBitmap, FolderImages());
    AddIfMissing(kRowImagesBitmap, RowImages());
    AddIfMissing(kHeaderImagesBitmap, HeaderImages());
    AddIfMissing(kSmsToolbarBitmap, ToolbarImages());
  });
}
