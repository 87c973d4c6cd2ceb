// A drawing session in the host dialog as a user has it: palette taps,
// strokes through the tools, a colour chosen through both colour dialogs,
// and the picture looked at before closing.
#include <gtest/gtest.h>

#include "app/media/CColorDlg.h"
#include "app/media/CDefineColorDlg.h"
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

}  // namespace
}  // namespace logotest
