// The canvas's drawing tools through the drawing window, pixel by pixel on
// small pictures at zoom 1, with Undo after each; selection moves, pastes,
// the clipboard, panning and point mapping.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include "app/shell/UiTextHooks.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Clipboard.h"
#include "tests/app/media/LogoEditTestUtil.h"

namespace logotest {
namespace {

using Picture = std::vector<std::string>;

const Picture kBlank(8, std::string(12, '.'));
const Picture kDark(8, std::string(12, '#'));

struct ToolCase {
  const char* what;
  int tool;
  int penWidth;
  gdi::Color foreground, background;
  Picture before;
  std::vector<ui::Point> path;
  Picture after;
};

const ToolCase kToolCases[] = {
    {"pencil segments and their end pixels", 4, 1, kBlack, kWhite, kBlank, {{1, 1}, {5, 1}, {5, 4}},
     {"............", ".#####......", ".....#......", ".....#......", ".....#......", "............", "............",
      "............"}},
    {"pencil two wide", 4, 2, kBlack, kWhite, kBlank, {{1, 1}, {4, 1}},
     {"............", ".####.......", ".####.......", "............", "............", "............", "............",
      "............"}},
    {"eraser clipped at the edges, in the background colour", 5, 1, kBlack, kBlack, kBlank,
     {{0, 0}, {0, 1}, {11, 7}},
     {"##..........", "##..........", "##..........", "............", "............", "............",
      "..........##", "..........##"}},
    {"line: only the last rubber band stays, end pixel included", 6, 1, kBlack, kWhite, kBlank,
     {{1, 1}, {8, 6}, {4, 1}},
     {"............", ".####.......", "............", "............", "............", "............", "............",
      "............"}},
    {"white line leaves the rest of the picture", 6, 1, kWhite, kWhite, kDark, {{0, 0}, {3, 0}},
     {"....########", "############", "############", "############", "############", "############",
      "############", "############"}},
    {"hollow rectangle from its end back to its anchor", 8, 1, kBlack, kWhite, kBlank, {{6, 4}, {9, 7}, {2, 1}},
     {"............", "..#####.....", "..#...#.....", "..#...#.....", "..#####.....", "............", "............",
      "............"}},
    {"hollow rectangle in white stays hollow", 8, 1, kWhite, kWhite, kDark, {{2, 1}, {6, 4}},
     {"############", "##.....#####", "##.###.#####", "##.###.#####", "##.....#####", "############",
      "############", "############"}},
    {"hollow rectangle keeps what is inside", 8, 1, kRed, kWhite,
     {"............", "............", "....##......", "............", "............", "............", "............",
      "............"},
     {{2, 1}, {6, 4}},
     {"............", "..rrrrr.....", "..r.##r.....", "..r...r.....", "..rrrrr.....", "............", "............",
      "............"}},
    {"filled rectangle covers", 9, 1, kBlack, kWhite, kBlank, {{1, 1}, {3, 2}},
     {"............", ".###........", ".###........", "............", "............", "............", "............",
      "............"}},
    {"filled rectangle in white", 9, 2, kWhite, kWhite, kDark, {{10, 6}, {8, 5}},
     {"############", "############", "############", "############", "############", "########...#",
      "########...#", "############"}},
};

TEST_F(LogoEditTest, ToolPixelsAndUndo) {
  Open(8, 12, 8, 1);
  for (const auto& c : kToolCases) {
    SCOPED_TRACE(c.what);
    Paint(Pixels(), c.before);
    host->SelectTool(c.tool);
    host->SetPenWidth(c.penWidth);
    host->SetColours(c.foreground, c.background);
    Stroke(c.path);
    EXPECT_EQ(Rows(Pixels(), 12, 8), c.after);
    EXPECT_TRUE(host->draw.IsModified());
    host->Undo();
    EXPECT_EQ(Rows(Pixels(), 12, 8), c.before);
    host->draw.SetModified(false);
  }
}

TEST_F(LogoEditTest, EllipsesTouchTheirBoxAndStayHollowInWhite) {
  Open(8, 12, 8, 1);
  for (int tool : {10, 11}) {
    for (gdi::Color fg : {kBlack, kWhite}) {
      SCOPED_TRACE(testing::Message() << "tool " << tool << " colour " << fg);
      Paint(Pixels(), fg == kWhite ? kDark : kBlank);
      const gdi::Color ground = fg == kWhite ? kBlack : kWhite;
      host->SelectTool(tool);
      host->SetPenWidth(1);
      host->SetColours(fg, kWhite);
      Stroke({{1, 0}, {9, 6}});
      // The box runs from the anchor to the end pixel, both included.
      for (ui::Point p : {ui::Point{5, 0}, {5, 6}, {1, 3}, {9, 3}}) EXPECT_EQ(Pixels().GetPixel(p.x, p.y), fg);
      for (ui::Point p : {ui::Point{1, 0}, {9, 6}, {10, 3}, {5, 7}}) EXPECT_EQ(Pixels().GetPixel(p.x, p.y), ground);
      EXPECT_EQ(Pixels().GetPixel(5, 3), tool == 11 ? fg : ground);
      host->Undo();
    }
  }
}

TEST_F(LogoEditTest, SprayFramesAndTheirCycle) {
  // Six rows of six, leftmost in bit 5.
  const uint8_t frames[10][6] = {{0x0C, 0x12, 0x36, 0x29, 0x12, 0x0C}, {0x08, 0x14, 0x2A, 0x15, 0x02, 0x08},
                                 {0x08, 0x14, 0x2B, 0x12, 0x14, 0x08}, {0x0C, 0x04, 0x15, 0x2A, 0x00, 0x0C},
                                 {0x08, 0x14, 0x0D, 0x2A, 0x12, 0x04}, {0x08, 0x12, 0x0C, 0x33, 0x0A, 0x08},
                                 {0x0C, 0x1A, 0x39, 0x2D, 0x10, 0x04}, {0x0C, 0x0A, 0x15, 0x12, 0x04, 0x0C},
                                 {0x0C, 0x08, 0x17, 0x2A, 0x04, 0x0C}, {0x04, 0x10, 0x37, 0x0A, 0x14, 0x0C}};
  auto expect = [&](int frame) {
    Picture want = kBlank;
    for (int r = 0; r < 6; ++r)
      for (int col = 0; col < 6; ++col)
        if ((frames[frame][r] >> (5 - col)) & 1) want[static_cast<size_t>(1 + r)][static_cast<size_t>(2 + col)] = 'r';
    return want;
  };
  Open(8, 12, 8, 1);
  host->SelectTool(14);
  host->SetColours(kRed, kWhite);
  Down({5, 4});
  EXPECT_EQ(Rows(Pixels(), 12, 8), expect(0));
  // Each tick stamps the next frame of the program's one counter.
  for (int i = 0; i < 10; ++i) {
    Paint(Pixels(), kBlank);
    host->draw.SendMessage(ui::WM_TIMER, CLogoDrawWnd::kSprayTimer);
    EXPECT_EQ(Rows(Pixels(), 12, 8), expect(CLogoDrawWnd::SprayCounter())) << i;
  }
  // The real timer goes on stamping while the stylus rests.
  Paint(Pixels(), kBlank);
  EXPECT_TRUE(driver.RunUntil([&] { return Rows(Pixels(), 12, 8) != kBlank; }));
  Up({5, 4});
  // A white foreground sprays nothing.
  Paint(Pixels(), kDark);
  host->SetColours(kWhite, kWhite);
  for (int f = 0; f < 10; ++f) host->canvas.Spray(f, 5, 4);
  EXPECT_EQ(Rows(Pixels(), 12, 8), kDark);
}

TEST_F(LogoEditTest, TextTypedDraggedAndCommitted) {
  Open(8, 60, 24, 1);
  Paint(Pixels(), Picture(24, std::string(60, '.')));
  host->SelectTool(7);
  driver.SetText(host->textEdit, u"Hi");
  const ui::Rect r = host->draw.GetSelection();
  ASSERT_FALSE(r.IsEmpty());
  EXPECT_EQ(r.TopLeft(), (ui::Point{0, 0}));
  auto inkIn = [&](const ui::Rect& area) {
    int n = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 60; ++x)
        if (Pixels().GetPixel(x, y) != kWhite && area.Contains(x, y)) ++n;
    return n;
  };
  const int ink = inkIn(r);
  EXPECT_GT(ink, 4);
  EXPECT_EQ(inkIn({0, 0, 60, 24}), ink);
  // Dragged by (20, 5) from inside the text.
  Stroke({{1, 1}, {11, 3}, {21, 6}});
  const ui::Rect moved = r.Offset(20, 5);
  EXPECT_EQ(host->draw.GetSelection(), moved);
  EXPECT_EQ(inkIn(moved), ink);
  EXPECT_EQ(inkIn({0, 0, 60, 24}), ink);
  // A tap outside commits it: it stays, and the box is empty for the next.
  Stroke({{55, 20}});
  EXPECT_EQ(host->textEdit.GetWindowText(), u"");
  EXPECT_EQ(inkIn(moved), ink);
  EXPECT_FALSE(host->draw.HasSelectionOrText());

  // White text on black shows its glyphs, not a white box.
  Paint(Pixels(), Picture(24, std::string(60, '#')));
  host->SetColours(kWhite, kWhite);
  host->SelectTool(7);
  driver.SetText(host->textEdit, u"Hi");
  const ui::Rect w = host->draw.GetSelection();
  int white = 0;
  for (int y = w.top; y < w.bottom; ++y)
    for (int x = w.left; x < w.right; ++x) white += Pixels().GetPixel(x, y) == kWhite;
  EXPECT_GT(white, 4);
  EXPECT_LT(white, w.Width() * w.Height() / 2);
}

TEST_F(LogoEditTest, SelectionMovesLeaveAWhiteHole) {
  Open(8, 12, 8, 1);
  const Picture before = {"............", ".###........", ".r..........", "............",
                          "............", "............", "............", "............"};
  Paint(Pixels(), before);
  host->SetColours(kBlack, kBlack);
  host->SelectTool(0);
  Stroke({{1, 1}, {2, 2}, {3, 2}});
  EXPECT_EQ(host->draw.GetSelection(), (ui::Rect{1, 1, 4, 3}));
  Stroke({{2, 1}, {4, 2}, {7, 4}});
  const Picture moved = {"............", "............", "............", "............",
                         "......###...", "......r.....", "............", "............"};
  EXPECT_EQ(Rows(Pixels(), 12, 8), moved);
  EXPECT_EQ(host->draw.GetSelection(), (ui::Rect{6, 4, 9, 6}));
  // A second drag moves what the first one left.
  Stroke({{7, 4}, {8, 5}});
  EXPECT_EQ(Rows(Pixels(), 12, 8)[5], ".......###..");
  EXPECT_EQ(Rows(Pixels(), 12, 8)[6], ".......r....");
  // A tap outside drops the selection; the picture keeps the move.
  Stroke({{0, 7}});
  EXPECT_FALSE(host->draw.HasSelectionOrText());
  EXPECT_EQ(Rows(Pixels(), 12, 8)[5], ".......###..");
}

TEST_F(LogoEditTest, PastedPictureFloatsAndKeepsItsOwnRectangle) {
  Open(8, 12, 8, 1);
  const Picture before = {"............", ".r..........", "............", "............",
                          "............", "............", "............", "............"};
  Paint(Pixels(), before);
  gdi::Bitmap pasted(3, 2, 24);
  pasted.Fill(kBlack);
  host->SelectTool(0);
  const ui::Rect r = host->canvas.PasteBitmap(pasted, 8);
  EXPECT_EQ(r, (ui::Rect{0, 0, 3, 2}));
  host->draw.SetSelection(r);
  EXPECT_EQ(Rows(Pixels(), 12, 8)[1], "###.........");
  // Dragged at once, it floats over the picture as it was before.
  Stroke({{1, 1}, {2, 2}, {4, 3}});
  EXPECT_EQ(Rows(Pixels(), 12, 8),
            (Picture{"............", ".r..........", "...###......", "...###......", "............", "............",
                     "............", "............"}));
  EXPECT_EQ(host->draw.GetSelection(), (ui::Rect{3, 2, 6, 4}));
  Stroke({{4, 3}, {5, 3}});
  EXPECT_EQ(Rows(Pixels(), 12, 8)[3], "....###.....");
  EXPECT_EQ(Rows(Pixels(), 12, 8)[1], ".r..........");
  // Undo takes the picture back to before the paste.
  host->Undo();
  EXPECT_EQ(Rows(Pixels(), 12, 8), before);

  // A paste while the view is scrolled lies where its selection is.
  host->canvas.SetScroll(5, 2);
  const ui::Rect s = host->canvas.PasteBitmap(pasted, 8);
  EXPECT_EQ(s, (ui::Rect{5, 2, 8, 4}));
  EXPECT_EQ(Rows(Pixels(), 12, 8)[3], ".....###....");
}

TEST_F(LogoEditTest, PanningStaysInsideThePictureAndIsNoChange) {
  Open(8, 100, 60, 3);
  host->SelectTool(4);
  Stroke({{30, 30}, {60, 30}});
  host->draw.SetModified(false);
  host->SelectTool(1);
  struct Step {
    ui::Point to;
    ui::Point scroll;
  } steps[] = {
      {{0, 30}, {0, 0}},     // 50 would show past the right edge: refused
      {{21, 30}, {43, 0}},   // (100 - 43) x 3 = 171 fills the view
      {{150, 30}, {0, 0}},   // back to the left edge
      {{165, 30}, {0, 0}},   // left of the picture: refused
      {{150, 6}, {0, 8}},    // (60 - 8) x 3 = 156
      {{150, 3}, {0, 8}},    // 9 would be too far
  };
  Down({150, 30});
  for (const auto& s : steps) {
    Move(s.to);
    EXPECT_EQ(host->canvas.Scroll(), s.scroll) << s.to.x << "," << s.to.y;
  }
  Up({150, 3});
  EXPECT_FALSE(host->draw.IsModified());
  // The undo state still holds the picture before the pencil stroke.
  host->Undo();
  EXPECT_EQ(Pixels().GetPixel(15, 10), kWhite);
}

TEST_F(LogoEditTest, PointMappingAtTheEdgeAndOutside) {
  Open(0);  // 72 x 14 at zoom 3
  host->SelectTool(4);
  Stroke({{216, 10}});  // just right of the last column
  EXPECT_EQ(Pixels().GetPixel(71, 3), kBlack);
  Paint(Pixels(), Picture(14, std::string(72, '.')));
  host->draw.SetModified(false);
  // Outside the picture a stylus-down does nothing, for the pencil and the
  // colour pickers alike.
  for (int tool : {4, 12, 13}) {
    host->tool = tool;
    host->draw.SetTool(tool);
    Stroke({{100, 60}, {10, 10}});
    EXPECT_FALSE(host->draw.IsModified()) << tool;
    EXPECT_EQ(host->canvas.Foreground(), kBlack);
    EXPECT_EQ(host->canvas.Background(), kWhite);
  }
  EXPECT_EQ(Rows(Pixels(), 72, 14), Picture(14, std::string(72, '.')));
  // Moves past the edge are clamped to the picture.
  host->SelectTool(4);
  Stroke({{210, 30}, {216, 42}});
  EXPECT_EQ(Pixels().GetPixel(71, 13), kBlack);
  EXPECT_EQ(host->draw.GetTool(), 4);
  // A downloaded whole-file logo may claim 255 x 255: the picture stops
  // at the work bitmap.
  host->draw.SetPictureSize(255, 255, 255, 255);
  EXPECT_EQ(host->canvas.PictureWidth(), 200);
  EXPECT_EQ(host->canvas.PictureHeight(), 120);
  Stroke({{600, 360}, {764, 764}});
  EXPECT_EQ(Pixels().GetPixel(199, 119), kBlack);
}

// The clipboard: the desktop's through the toolkit, as another program
// puts and takes pictures.
class LogoClipboardTest : public LogoEditTest {
 protected:
  void SetUp() override {
    LogoEditTest::SetUp();
    InstallUiTextHooks(theTextStore);
  }
};

TEST_F(LogoClipboardTest, ColourPictureFromAnotherProgramPastesInBlackAndWhite) {
  Open(0, 12, 8, 1);
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(QColor(250, 240, 40));  // light: white
  for (int x = 0; x < 300; ++x) image.setPixelColor(x, 1, QColor(20, 20, 140));  // dark: black
  image.setPixelColor(0, 0, QColor(200, 30, 30));
  QGuiApplication::clipboard()->setImage(image);
  host->Paste();
  EXPECT_TRUE(host->canvas.IsPastePending());
  // Cut to the work bitmap, never beyond.
  EXPECT_EQ(host->draw.GetSelection(), (ui::Rect{0, 0, 200, 120}));
  EXPECT_EQ(Rows(Pixels(), 12, 3), (Picture{"#...........", "############", "............"}));
  EXPECT_FALSE(ui::Clipboard::IsOpen());
  EXPECT_EQ(QGuiApplication::clipboard()->image(), image);  // the clipboard's own stays
}

TEST_F(LogoClipboardTest, FailedPasteLeavesNothingPending) {
  Open(0, 12, 8, 1);
  QGuiApplication::clipboard()->setText("no picture");
  host->SelectTool(4);
  Stroke({{1, 1}, {3, 1}});
  driver.Expect(ui::Step::ForMessage(65187).Answer(ui::IDOK));
  host->Paste();
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_FALSE(host->canvas.IsPastePending());
  EXPECT_FALSE(ui::Clipboard::IsOpen());
  // The next selection keeps what was drawn.
  host->SelectTool(0);
  Stroke({{5, 5}, {7, 6}});
  EXPECT_EQ(Rows(Pixels(), 12, 2)[1], ".###........");
}

TEST_F(LogoClipboardTest, CutSelectionPastesElsewhereAndUndoRestoresIt) {
  Open(8, 12, 8, 1);
  const Picture before = {"............", ".r#r........", ".#r#........", "............",
                          "............", "............", "............", "............"};
  Paint(Pixels(), before);
  host->SetColours(kBlack, kBlack);
  host->SelectTool(0);
  Stroke({{1, 1}, {3, 2}});
  ASSERT_TRUE(host->Cut());
  EXPECT_EQ(Rows(Pixels(), 12, 3)[1], ".###........");
  const QImage taken = QGuiApplication::clipboard()->image();
  ASSERT_EQ(taken.width(), 3);
  ASSERT_EQ(taken.height(), 2);
  EXPECT_EQ(taken.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(taken.pixelColor(1, 0), QColor(0, 0, 0));
  host->Undo();
  EXPECT_EQ(Rows(Pixels(), 12, 8), before);
  host->Undo();  // nothing more
  EXPECT_EQ(Rows(Pixels(), 12, 8), before);
  // Pasted back into a one-bit kind: red is nearer black.
  host->ApplyKind(0);
  host->Paste();
  EXPECT_EQ(Rows(Pixels(), 12, 3)[0], "###.........");
  EXPECT_EQ(host->draw.GetSelection(), (ui::Rect{0, 0, 3, 2}));
}

}  // namespace
}  // namespace logotest
