// A drawing session in the host dialog as a user has it: palette taps,
// strokes through the tools, a colour chosen through both colour dialogs,
// and the picture looked at before closing.
#include <gtest/gtest.h>

#include "app/media/CColorDlg.h"
#include "app/media/CDefineColorDlg.h"
#include "app/media/CToolPalette.h"
#include "tests/app/media/LogoEditTestUtil.h"

namespace logotest {
namespace {

ui::Point Cell(int tool) { return {(tool % 2) * 24 + 12, (tool / 2) * 24 + 12}; }

TEST_F(LogoEditTest, DrawingSessionInTheHostDialog) {
  ASSERT_TRUE(picture.NewBlank(8));
  HostDialog dialog(picture);
  gdi::Color defined = 0;
  driver.Expect(ui::Step::ForDialog(143).Then([&](ui::Dialog&) {
    // The layout of the editor.
    const ui::Rect pal = dialog.ScreenToClient(dialog.palette.GetWindowRect());
    const ui::Rect area = dialog.ScreenToClient(dialog.draw.GetWindowRect());
    EXPECT_EQ(pal.left, 8);
    EXPECT_EQ(pal.GetSize(), (ui::Size{49, 193}));
    EXPECT_EQ(area.GetSize(), (ui::Size{172, 157}));
    EXPECT_EQ(area.left, pal.right + (dialog.GetClientRect().Width() - pal.right - 171) / 2);
    EXPECT_GT(dialog.ScreenToClient(dialog.preview.GetWindowRect()).top, area.top + 80 * 3 - 157 - 1);

    driver.Tap(dialog.palette, Cell(4));
    driver.Drag(dialog.draw, {10, 10}, {100, 40});
    driver.Tap(dialog.palette, Cell(6));  // the line cell steps the width to 2
    EXPECT_EQ(dialog.canvas.PenWidth(), 2);
    driver.Drag(dialog.draw, {20, 100}, {150, 60});
    driver.Tap(dialog.palette, Cell(11));
    driver.Drag(dialog.draw, {100, 80}, {160, 140});
    // A colour of one's own through both dialogs.
    driver.Tap(dialog.colours, {4, 4});
    EXPECT_EQ(dialog.canvas.Foreground(), defined);
    driver.Tap(dialog.palette, Cell(8));
    driver.Drag(dialog.draw, {30, 30}, {80, 70});
    driver.Tap(dialog.palette, Cell(14));
    driver.Tap(dialog.draw, {60, 120});
    driver.Tap(dialog.palette, Cell(7));
    driver.SetText(dialog.textEdit, u"Kalumo");
    driver.Drag(dialog.draw, {3, 3}, {60, 100});
    // A selection moved.
    driver.Tap(dialog.palette, Cell(0));
    driver.Drag(dialog.draw, {5, 5}, {50, 40});
    driver.Drag(dialog.draw, {20, 20}, {110, 10});
    // The background picker takes a pixel and gives the tool back.
    driver.Tap(dialog.palette, Cell(13));
    driver.Tap(dialog.draw, {31, 31});
    EXPECT_EQ(dialog.tool, 0);
    EXPECT_EQ(dialog.palette.GetTool(), 0);
    EXPECT_TRUE(dialog.draw.IsModified());
  }));
  driver.Expect(ui::Step::ForDialog(CColorDlg::kDialogId).Snapshot("logo_session_colors").Then([&](ui::Dialog& d) {
    driver.Click(*d.GetDlgItem(CColorDlg::kDefineColor));
  }));
  driver.Expect(ui::Step::ForDialog(CDefineColorDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& define = static_cast<CDefineColorDlg&>(d);
    driver.Tap(define.Spectrum(), {140, 30});
    driver.Tap(define.LightnessBar(), {4, 70});
    defined = define.GetColour();
    driver.Pump();
    ASSERT_TRUE(driver.SavePng(d, ui::TestDriver::ArtifactPath("logo_session_define")));
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(ui::Step::ForDialog(CColorDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(ui::Step::ForDialog(143).Snapshot("logo_session").Then([&](ui::Dialog& d) {
    EXPECT_EQ(dialog.colours.Foreground(), defined);
    EXPECT_NE(defined, kBlack);
    d.PressButton(ui::IDCANCEL);
  }));
  dialog.DoModal();
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(LogoEditTest, PaletteEdgesPickersAndLineWidths) {
  Open(0);
  CToolPalette& palette = host->palette;
  struct Case {
    ui::Point p;
    int cell;
  } cases[] = {{{0, 0}, 0}, {{48, 0}, 1}, {{0, 192}, 14}, {{48, 192}, 15}, {{47, 191}, 15}, {{49, 0}, -1},
               {{-1, 5}, -1}};
  for (const auto& c : cases) EXPECT_EQ(palette.CellAt(c.p), c.cell) << c.p.x << "," << c.p.y;
  // The one-pixel edge selects the last row's tool (cell 15 is select).
  driver.Tap(palette, {48, 192});
  EXPECT_EQ(host->tool, 0);
  // No colour pickers at one bit: a beep and the tool stays.
  driver.ClearLog();
  driver.Tap(palette, Cell(12));
  EXPECT_EQ(driver.LogOf(ui::TestDriver::Event::Kind::Beep).size(), 1u);
  EXPECT_EQ(host->tool, 0);
  // The line cell steps the width on every tap.
  for (int want : {2, 3, 1, 2}) {
    driver.Tap(palette, Cell(6));
    EXPECT_EQ(host->canvas.PenWidth(), want);
    EXPECT_EQ(palette.GetLineWidth(), want);
  }
  EXPECT_EQ(host->tool, 6);
  // Zoom cells zoom and keep the tool.
  driver.Tap(palette, Cell(2));
  EXPECT_EQ(host->canvas.Zoom(), 4);
  EXPECT_EQ(host->tool, 6);
  EXPECT_EQ(palette.GetTool(), 6);
}

TEST_F(LogoEditTest, ColourButtonsByDepthAndPreviewDrag) {
  Open(0);
  // At one bit a tap opens nothing (the driver fails any dialog).
  driver.Tap(host->colours, {4, 4});
  EXPECT_EQ(host->colours.GetDepth(), 1);
  host->colours.SetDepth(24);
  host->colours.SetTappedSwatch(false);
  host->colours.SetColour(kRed);
  EXPECT_EQ(host->colours.Background(), kRed);
  host->colours.SetDepth(2);  // back to black and white
  EXPECT_EQ(host->colours.Background(), kWhite);
  // The background swatch is what lies outside the foreground one.
  const ui::Rect bg = host->colours.BackgroundSwatch();
  driver.Expect(ui::Step::ForDialog(CColorDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(CColorDlg::kTitle), u"Select Background Color:");
    auto& dialog = static_cast<CColorDlg&>(d);
    driver.Tap(d, dialog.CellRect(1, 0).Center());  // 192 grey at depth 2
    d.PressButton(ui::IDOK);
  }));
  driver.Tap(host->colours, {bg.right - 2, bg.bottom - 2});
  EXPECT_EQ(host->canvas.Background(), gdi::Rgb(192, 192, 192));
  EXPECT_EQ(host->colours.Foreground(), kBlack);
  // The preview follows the stylus (points in its client coordinates as
  // it stands at each one).
  const ui::Rect before = host->preview.GetWindowRect();
  host->preview.SendMessage(ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, ui::MakeLParam(5, 5));
  host->preview.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(25, 15));
  EXPECT_EQ(host->preview.GetWindowRect().TopLeft(), (ui::Point{before.left + 20, before.top + 10}));
  host->preview.SendMessage(ui::WM_MOUSEMOVE, ui::MK_LBUTTON, ui::MakeLParam(5, 8));
  host->preview.SendMessage(ui::WM_LBUTTONUP, 0, ui::MakeLParam(5, 8));
  EXPECT_EQ(host->preview.GetWindowRect().TopLeft(), (ui::Point{before.left + 20, before.top + 13}));
}

}  // namespace
}  // namespace logotest
