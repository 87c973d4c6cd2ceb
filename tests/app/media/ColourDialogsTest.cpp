// The Color Dialog and the Define Color dialog: the spectrum against its
// bitmap, the nearest point of a typed colour, the lightness steps, the
// boxes' limits, depth 2 and the program's user colours.
#include <gtest/gtest.h>

#include "app/media/CColorDlg.h"
#include "app/media/CDefineColorDlg.h"
#include "app/media/LogoEditBitmaps.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "tests/platform/ui/UiTestUtil.h"

namespace {

using gdi::Rgb;

// DoModal returns only when the dialog has ended, so whatever is to happen inside a dialog is
// queued with driver.Expect first and runs while DoModal is waiting.
class ColourDialogsTest : public uitest::UiTest {
 protected:
  // Runs the Define Color dialog with fn inside it, then OK.
  gdi::Color DefineColour(const std::function<void(CDefineColorDlg&)>& fn, const std::string& snapshot = {}) {
    CDefineColorDlg dialog;
    // The step keeps references to fn and dialog, which both live until DoModal has returned. OK
    // is pressed after fn, so fn must leave the dialog open.
    ui::Step step = ui::Step::ForDialog(CDefineColorDlg::kDialogId).Then([&](ui::Dialog&) {
      fn(dialog);
      dialog.PressButton(ui::IDOK);
    });
    if (!snapshot.empty()) step.Snapshot(snapshot);
    driver.Expect(step);
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    return dialog.GetColour();
  }
  void Type(CDefineColorDlg& d, uint32_t box, const char16_t* text) {
    driver.SetText(*d.GetDlgItemAs<ui::Edit>(box), text);
  }
};

TEST_F(ColourDialogsTest, SpectrumFormulaEqualsItsBitmap) {
  RegisterLogoEditBitmaps();
  auto bitmap = ui::Resources::LoadBitmap(CColorSpectrum::kBitmapId);
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->Width(), 186);
  ASSERT_EQ(bitmap->Height(), 109);
  int differ = 0;
  // Mismatches are counted over all 20274 pixels and checked once, so a wrong formula gives one
  // failure with a total instead of thousands of messages.
  for (int y = 0; y < 109; ++y)
    for (int x = 0; x < 186; ++x) differ += CColorSpectrum::ColourAt(x, y, 186, 109) != bitmap->GetPixel(x, y);
  EXPECT_EQ(differ, 0);
  // Sector edges: pure hues on top, a middle grey at the bottom.
  struct Case {
    // The six hue sectors are 31 pixels wide (186 / 6). At x = 30 green has risen to 30 * 255 / 31
    // = 246, cut down from 246.8, and at x = 31 it is full. The last row is 108 of 109 steps down,
    // so it stops just short of an even grey.
    int x, y;
    gdi::Color c;
  } cases[] = {{0, 0, Rgb(255, 0, 0)},    {31, 0, Rgb(255, 255, 0)}, {62, 0, Rgb(0, 255, 0)},
               {93, 0, Rgb(0, 255, 255)}, {124, 0, Rgb(0, 0, 255)},  {155, 0, Rgb(255, 0, 255)},
               {30, 0, Rgb(255, 246, 0)}, {0, 108, Rgb(129, 126, 125)}};
  for (const auto& c : cases) EXPECT_EQ(CColorSpectrum::ColourAt(c.x, c.y, 186, 109), c.c) << c.x << "," << c.y;
}

TEST_F(ColourDialogsTest, TypedColoursFindTheirPointAndBoxesStayInRange) {
  struct Case {
    const char16_t *r, *g, *b;
    ui::Point marker;
    gdi::Color colour;
  } cases[] = {
      {u"0", u"0", u"255", {124, 0}, Rgb(0, 0, 255)},
      {u"232", u"158", u"23", {20, 20}, Rgb(232, 158, 23)},
      {u"128", u"128", u"128", {46, 108}, Rgb(128, 128, 128)},
  };
  for (const auto& c : cases) {
    ui::Point marker;
    const gdi::Color got = DefineColour([&](CDefineColorDlg& d) {
      Type(d, CDefineColorDlg::kRed, c.r);
      Type(d, CDefineColorDlg::kGreen, c.g);
      Type(d, CDefineColorDlg::kBlue, c.b);
      // The marker is copied out before OK, because the dialog is gone once DefineColour returns.
      // It has already followed the three typed values by then.
      marker = d.Spectrum().Marker();
    });
    EXPECT_EQ(marker, c.marker) << platform::Utf16ToUtf8(c.r) << " " << platform::Utf16ToUtf8(c.b);
    // The colour returned is the one typed, while the marker can only stand on a whole pixel, such
    // as (46, 108) for 128, 128, 128.
    EXPECT_EQ(got, c.colour);
  }
  // 300 shows 255, a negative value 0 (not a wrapped 255 or more).
  const gdi::Color got = DefineColour(
      [&](CDefineColorDlg& d) {
        Type(d, CDefineColorDlg::kRed, u"300");
        Type(d, CDefineColorDlg::kGreen, u"-4");
        Type(d, CDefineColorDlg::kBlue, u"7");
        // The box shows the corrected value straight after typing, before OK is pressed.
        EXPECT_EQ(d.GetDlgItemText(CDefineColorDlg::kRed), u"255");
        EXPECT_EQ(d.GetDlgItemText(CDefineColorDlg::kGreen), u"0");
      },
      "define_color_typed");
  EXPECT_EQ(got, Rgb(255, 0, 7));

  // Not a number: the data exchange refuses it and the dialog stays open.
  CDefineColorDlg dialog;
  // The message box opens inside PressButton(IDOK), while this step is still running, so its own
  // step is queued second. Cancel then closes the dialog with the bad text still in the box;
  // without it DoModal would not return.
  driver.Expect(ui::Step::ForDialog(CDefineColorDlg::kDialogId).Then([&](ui::Dialog& d) {
    Type(dialog, CDefineColorDlg::kBlue, u"blue");
    d.PressButton(ui::IDOK);
    EXPECT_FALSE(d.IsEnded());
    d.PressButton(ui::IDCANCEL);
  }));
  driver.Expect(ui::Step::ForMessage(ui::AFX_IDP_PARSE_INT).Answer(ui::IDOK));
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  // A step that was not used would still be pending, so zero proves that the message did appear.
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

TEST_F(ColourDialogsTest, StartsAtTheMarkerAndClampsDragsPastTheControls) {
  const gdi::Color start = DefineColour([](CDefineColorDlg& d) {
    EXPECT_EQ(d.GetDlgItemText(CDefineColorDlg::kRed), u"232");
  });
  EXPECT_EQ(start, Rgb(232, 158, 23));
  // Past the spectrum's right and bottom edges: the corner's colour.
  const gdi::Color corner = DefineColour([&](CDefineColorDlg& d) {
    // The drag ends outside the 186 x 109 spectrum in both directions, so x is held at 185 and y
    // at 108.
    driver.Drag(d.Spectrum(), {100, 50}, {400, 300});
  });
  EXPECT_EQ(corner, CColorSpectrum::ColourAt(185, 108, 186, 109));
  // Above the bar: its top, white.
  const gdi::Color top = DefineColour([&](CDefineColorDlg& d) {
    driver.Drag(d.LightnessBar(), {4, 50}, {4, -80});
    EXPECT_EQ(d.LightnessBar().ArrowY(), 0);
  });
  EXPECT_EQ(top, Rgb(255, 255, 255));
}

TEST_F(ColourDialogsTest, LightnessSteps) {
  gdi::Color base = Rgb(100, 200, 0);
  // The colour returned is of no interest here. A failed ASSERT in the lambda leaves just the
  // lambda, and DefineColour still presses OK.
  DefineColour([&](CDefineColorDlg& d) {
    CLightnessBar& bar = d.LightnessBar();
    // The middle row 54 has 54 rows on either side. A channel's step is its distance to the limit
    // divided by 54 and rounded up: upwards 155 / 54 gives 3, 55 / 54 gives 2 and 255 / 54 gives
    // 5; downwards 100 / 54 gives 2 and 200 / 54 gives 4. Ten rows down, 100 becomes 80 and 200
    // becomes 160. Rounding up overshoots at the ends, as in 100 + 54 * 3 = 262, hence the cap at
    // 255 and at 0.
    ASSERT_EQ(bar.BarRect().Height(), 109);  // mid 54
    bar.SetBase(base);
    struct Case {
      int y;
      gdi::Color c;
    } cases[] = {{54, base},                  // the middle is the base
                 {53, Rgb(103, 202, 5)},      // steps up: 3, 2, 5
                 {0, Rgb(255, 255, 255)},     // capped
                 {64, Rgb(80, 160, 0)},       // steps down: 2, 4, 0
                 {108, Rgb(0, 0, 0)}};
    for (const auto& c : cases) EXPECT_EQ(bar.ColourAt(c.y), c.c) << c.y;
  });
}

TEST_F(ColourDialogsTest, ColorDialogCellsDepthTwoAndUserColours) {
  // The dialogs work on this array through a pointer, so it is declared outside both blocks and
  // carries the defined colour from the first dialog to the second.
  CColorDlg::UserColours colours;
  colours.fill(Rgb(255, 255, 255));
  {
    CColorDlg dialog;
    dialog.SetUserColours(&colours);
    dialog.SetTitle(u"Select Foreground Color: ");
    driver.Expect(ui::Step::ForDialog(CColorDlg::kDialogId).Snapshot("color_dialog").Then([&](ui::Dialog& d) {
      EXPECT_EQ(dialog.GetColour(), Rgb(255, 128, 128));  // cell (0, 0) at opening
      driver.Tap(d, dialog.CellRect(1, 2).Center());
      EXPECT_EQ(dialog.GetColour(), Rgb(128, 255, 0));
      driver.Tap(d, dialog.CellRect(1, 1).Center());
      EXPECT_EQ(dialog.GetColour(), Rgb(255, 128, 128));
      // Define Color with no user cell tapped fills the first one.
      driver.Click(*d.GetDlgItem(CColorDlg::kDefineColor));
    }));
    // This dialog is opened by the click that ends the step before. When it closes, the Color
    // Dialog is in front again and takes the third step, so the three must be queued in this
    // order.
    driver.Expect(ui::Step::ForDialog(CDefineColorDlg::kDialogId).Then([&](ui::Dialog& d) {
      driver.SetText(*d.GetDlgItemAs<ui::Edit>(CDefineColorDlg::kRed), u"10");
      driver.SetText(*d.GetDlgItemAs<ui::Edit>(CDefineColorDlg::kGreen), u"20");
      driver.SetText(*d.GetDlgItemAs<ui::Edit>(CDefineColorDlg::kBlue), u"30");
      d.PressButton(ui::IDOK);
    }));
    driver.Expect(ui::Step::ForDialog(CColorDlg::kDialogId).Press(ui::IDOK));
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.GetColour(), Rgb(10, 20, 30));
    // The new colour is both the dialog's current choice and stored in the caller's array.
    EXPECT_EQ(colours[0], Rgb(10, 20, 30));
  }
  {
    // The colours are there at the next opening; depth 2 offers the greys.
    CColorDlg dialog;
    dialog.SetUserColours(&colours);
    dialog.SetDepth(2);
    driver.Expect(ui::Step::ForDialog(CColorDlg::kDialogId).Snapshot("color_dialog_depth2").Then([&](ui::Dialog& d) {
      // Rows 0 to 5 hold the 48 fixed cells, so row 6 is where the user colours begin and (6, 0)
      // shows colours[0].
      EXPECT_EQ(dialog.CellColour(6, 0), Rgb(10, 20, 30));
      EXPECT_FALSE(d.GetDlgItem(CColorDlg::kDefineColor)->IsWindowEnabled());
      const gdi::Color greys[] = {Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(0, 0, 0), Rgb(255, 255, 255)};
      // The greys fill the top four cells of the first column, and the other 44 cells are white.
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c)
          EXPECT_EQ(dialog.CellColour(r, c), c == 0 && r < 4 ? greys[r] : Rgb(255, 255, 255)) << r << "," << c;
      // Row 2 of the first column is greys[2], the black that GetColour returns after OK.
      driver.Tap(d, dialog.CellRect(2, 0).Center());
      d.PressButton(ui::IDOK);
    }));
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.GetColour(), Rgb(0, 0, 0));
  }
}

}  // namespace
