// The Icon Conversion dialog: the kind it starts at in either mode (also for
// a phone model without a logo kind), Best Fit on and off for pictures
// larger and smaller than the kind, OK rendering at the kind's size and
// depth as Pillow reads the file, and Cancel leaving the picture alone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/media/CIconConvertDlg.h"
#include "app/common/CLogoPicture.h"
#include "app/common/LogoKindTable.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/UiTextHooks.h"
#include "platform/core/DeviceFolder.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/media/LogoPageFixtures.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace logopagetest;
using ui::Step;

namespace {

// Compares with exact black, so a false result means any other colour and not necessarily white.
bool Black(CLogoPicture& p, int x, int y) { return p.GetBitmap()->GetPixel(x, y) == gdi::Rgb(0, 0, 0); }

// A test calls UseModel first, so that the page has a phone link, then loads a picture and passes
// it to Run, which shows the dialog on it.
class IconConvert : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
  }
  // The phone link on a model (its logo kind, or none).
  void UseModel(int profileId) {
    auto* manager = new FakeManager;
    // The model number is set before OpenProfile, so the link already has the model under test
    // when the profile opens.
    manager->profile.ProfileID = profileId;
    link.AdoptManager(manager);
    ASSERT_TRUE(link.OpenProfile(u"\\My Documents\\book"));
    page.m_pPhoneLink = &link;
  }
  // A black picture file of the size, loaded.
  void Load(CLogoPicture& p, int width, int height, const char16_t* name = u"\\My Documents\\pic.bmp") {
    // A failed ASSERT here returns from Load alone and the test goes on, so callers check the
    // picture's kind or size themselves.
    ASSERT_TRUE(WritePicture(name, width, height, AllBlack));
    ASSERT_TRUE(p.LoadFile(name));
  }
  // The body has to press OK or Cancel itself, since Run adds no closing step and DoModal waits
  // until the dialog ends.
  intptr_t Run(CLogoPicture& p, int mode, const std::function<void(CIconConvertDlg&)>& body) {
    driver.Expect(Step::ForDialog(CIconConvertDlg::kDialogId).Then([&](ui::Dialog& d) {
      body(static_cast<CIconConvertDlg&>(d));
    }));
    CIconConvertDlg dialog(&p, &page, mode);
    intptr_t result = dialog.DoModal();
    EXPECT_EQ(driver.PendingSteps(), 0u);
    return result;
  }

  // Declared before the page that points to it, so the link is destroyed after the page.
  CPhoneLink link;
  CPageView page;
};

TEST_F(IconConvert, StartsAtTheModelsKindOrThePicturesOwn) {
  struct Case {
    const char* name;
    int mode;
    int profileId;
    // The kind selected at opening. It is the picture's own 6, unless upload mode finds a kind for
    // the model: 800 gives 3 and also locks the box. Model 999 has none, so the picture's kind
    // stands and the box stays open to the user.
    int kind;
    bool comboEnabled;
  } cases[] = {
      {"convert", CIconConvertDlg::kConvertMode, 105, 6, true},
      {"upload to a 7110", CIconConvertDlg::kUploadMode, 800, 3, false},
      {"upload to a model without a logo kind", CIconConvertDlg::kUploadMode, 999, 6, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseModel(c.profileId);
    CLogoPicture picture;
    Load(picture, 101, 46);
    // The expected 6 in the cases rests on a 101 x 46 file being loaded as kind 6.
    ASSERT_EQ(picture.GetKind(), 6);
    EXPECT_EQ(Run(picture, c.mode, [&](CIconConvertDlg& d) {
                auto* combo = d.GetDlgItemAs<ui::ComboBox>(CIconConvertDlg::kTypeCombo);
                EXPECT_EQ(combo->GetCount(), 10);
                EXPECT_EQ(combo->GetCurSel(), c.kind);
                EXPECT_EQ(combo->GetLBText(3), u"Nokia 7110/6210 logo(78x21)");
                EXPECT_EQ(combo->IsWindowEnabled(), c.comboEnabled);
                EXPECT_EQ(d.GetWindowText(), u"Icon Conversion");
                if (c.mode == CIconConvertDlg::kUploadMode && c.profileId == 999) {
                  uitest::PictureOf(driver, d, "icon_convert");
                  // The user may choose another kind here.
                  driver.SelectComboItem(*combo, 0);
                  // The dialog's kind follows the box at once, before OK.
                  EXPECT_EQ(d.GetKind(), 0);
                }
                d.PressButton(ui::IDOK);
              }),
              ui::IDOK);
    // For model 999 the body switched the box from 6 to 0, so the picture must end with the user's
    // choice and not with the kind it started at.
    const int kind = c.profileId == 999 ? 0 : c.kind;
    EXPECT_EQ(picture.GetKind(), kind);
    EXPECT_TRUE(picture.IsOperatorLogo());
    EXPECT_STREQ(picture.GetNetworkCode(), "");
    int w = 0, h = 0;
    picture.GetLogoSize(&w, &h);
    EXPECT_EQ(w, LogoKindTable[kind].width);
    EXPECT_EQ(h, LogoKindTable[kind].height);
    // OK brings the picture down to one bit even where the kind stays 6, as in the convert case.
    EXPECT_EQ(picture.GetBitmap()->BitsPerPixel(), 1);
  }
}

TEST_F(IconConvert, BestFitScalesOnlyWhenTicked) {
  UseModel(105);
  struct Case {
    const char* name;
    int width, height;  // the picture, all black
    int kind;
    // The box starts unticked, so an odd number of clicks leaves it ticked.
    int ticks;  // clicks on Best Fit
    // True where GetTool must give -1, which is a larger picture with Best Fit on. Taking the tick
    // away brings tool 1 back, and a smaller picture keeps it throughout.
    bool noTool;
    // Points that must be black or not black. With Best Fit the smaller of the two ratios counts:
    // 101 x 46 into 72 x 14 uses 14 / 46, giving a width of 30 and 21 blank columns on either
    // side, so x = 15 is blank and x = 36 black. 72 x 14 into 101 x 46 uses 101 / 72, giving a
    // height of 19 with about 13 blank rows above, so y = 11 is blank and y = 14 black.
    std::vector<std::pair<int, int>> black, white;
  } cases[] = {
      // 101 x 46 cut to 72 x 14, or shrunk to 30 x 14 in the middle.
      {"larger, off", 101, 46, 0, 0, false, {{0, 0}, {71, 13}, {36, 7}}, {}},
      {"larger, on", 101, 46, 0, 1, true, {{36, 7}, {36, 0}}, {{0, 7}, {71, 7}, {15, 0}}},
      {"larger, on and off again", 101, 46, 0, 2, false, {{0, 0}, {71, 13}, {0, 7}}, {}},
      // 72 x 14 at the top-left of 101 x 46, or widened to 101 x 19 in the middle.
      {"smaller, off", 72, 14, 6, 0, false, {{0, 0}, {71, 13}}, {{72, 0}, {0, 14}, {100, 45}}},
      {"smaller, on", 72, 14, 6, 1, false, {{0, 22}, {100, 22}, {50, 14}}, {{0, 0}, {50, 11}, {50, 33}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLogoPicture picture;
    Load(picture, c.width, c.height);
    Run(picture, CIconConvertDlg::kConvertMode, [&](CIconConvertDlg& d) {
      auto* combo = d.GetDlgItemAs<ui::ComboBox>(CIconConvertDlg::kTypeCombo);
      // The kind is chosen before Best Fit is clicked, so the tick takes effect with the target
      // size already set.
      if (combo->GetCurSel() != c.kind) driver.SelectComboItem(*combo, c.kind);
      for (int i = 0; i < c.ticks; ++i) driver.Click(*d.GetDlgItem(CIconConvertDlg::kBestFit));
      EXPECT_EQ(d.IsDlgButtonChecked(CIconConvertDlg::kBestFit) != 0, c.ticks % 2 == 1);
      EXPECT_EQ(d.m_draw.GetTool(), c.noTool ? -1 : 1);
      if (c.ticks == 1 && c.kind == 6) uitest::PictureOf(driver, d, "icon_convert_best_fit");
      d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(picture.GetKind(), c.kind);
    const LogoKind& k = LogoKindTable[c.kind];
    // The size is asserted before pixels are read, because the points are meant for this size and
    // could lie outside a smaller bitmap.
    ASSERT_EQ(picture.GetBitmap()->Width(), k.width);
    ASSERT_EQ(picture.GetBitmap()->Height(), k.height);
    for (auto [x, y] : c.black) EXPECT_TRUE(Black(picture, x, y)) << x << "," << y;
    for (auto [x, y] : c.white) EXPECT_FALSE(Black(picture, x, y)) << x << "," << y;
    // The file written holds what the picture does.
    const char16_t* out = u"\\My Documents\\out.bmp";
    ASSERT_TRUE(picture.SaveFile(out));
    // The black points go first and the white ones after them in one list. The answers come back
    // in that order, so below, an index under black.size() must read as black.
    auto read = Pillow(Host(out), [&] {
      auto all = c.black;
      all.insert(all.end(), c.white.begin(), c.white.end());
      return all;
    }());
    ASSERT_TRUE(read.is_object()) << read;
    EXPECT_EQ(read["size"], nlohmann::json({k.width, k.height}));
    for (size_t i = 0; i < c.black.size() + c.white.size(); ++i) EXPECT_EQ(read["black"][i], i < c.black.size()) << i;
  }
}

TEST_F(IconConvert, CancelLeavesThePictureAsItWas) {
  UseModel(105);
  CLogoPicture picture;
  // Ten black columns on the left give a sharp edge between x = 9 and x = 10, which scaling or
  // shifting the picture would move.
  ASSERT_TRUE(WritePicture(u"\\My Documents\\pic.bmp", 101, 46, [](int x, int) { return x < 10; }));
  ASSERT_TRUE(picture.LoadFile(u"\\My Documents\\pic.bmp"));
  auto before = testsupport::ReadFileBytes(Host(u"\\My Documents\\pic.bmp"));
  EXPECT_EQ(Run(picture, CIconConvertDlg::kConvertMode, [&](CIconConvertDlg& d) {
              // Both the kind and Best Fit are changed before Cancel, so there are real changes to
              // drop.
              driver.SelectComboItem(*d.GetDlgItemAs<ui::ComboBox>(CIconConvertDlg::kTypeCombo), 0);
              driver.Click(*d.GetDlgItem(CIconConvertDlg::kBestFit));
              d.PressButton(ui::IDCANCEL);
            }),
            ui::IDCANCEL);
  EXPECT_EQ(picture.GetKind(), 6);
  int w = 0, h = 0;
  picture.GetLogoSize(&w, &h);
  EXPECT_EQ(w, 101);
  EXPECT_EQ(picture.GetBitmap()->Width(), 101);
  // Still the 24 bits it was loaded with, where OK would have left one.
  EXPECT_EQ(picture.GetBitmap()->BitsPerPixel(), 24);
  EXPECT_TRUE(Black(picture, 9, 40));
  EXPECT_FALSE(Black(picture, 10, 40));
  EXPECT_EQ(testsupport::ReadFileBytes(Host(u"\\My Documents\\pic.bmp")), before);
}

}  // namespace
