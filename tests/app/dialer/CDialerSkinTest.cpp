// Skins on small fixture files: hit test, painting, bounds, refused skins,
// the built-in skin, the search for skin files and the Skins dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/dialer/CDialerLine.h"
#include "app/dialer/CDialerSkin.h"
#include "app/dialer/CSkinDlg.h"
#include "app/dialer/SkinFiles.h"
#include "app/shell/UiTextHooks.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DevicePath.h"
#include "platform/media/BmpFile.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TestDriver.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using gdi::Rgb;
using platform::WString;
using ui::Step;

namespace {

constexpr gdi::Color kKey = Rgb(255, 0, 255);
constexpr gdi::Color kRed = Rgb(255, 0, 0), kBlue = Rgb(0, 0, 255), kGreen = Rgb(0, 255, 0);
constexpr gdi::Color kWhite = Rgb(255, 255, 255);

fs::path Host(const WString& devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  EXPECT_TRUE(host);
  return host ? fs::path(*host) : fs::path();
}

void WriteText(const WString& devicePath, const std::string& text) {
  fs::create_directories(Host(devicePath).parent_path());
  testsupport::WriteFileBytes(Host(devicePath), std::vector<uint8_t>(text.begin(), text.end()));
}

void WriteBmp(const WString& devicePath, const gdi::Bitmap& b) {
  fs::create_directories(Host(devicePath).parent_path());
  testsupport::WriteFileBytes(Host(devicePath), platform::EncodeBmp(b));
}

gdi::Bitmap Filled(int w, int h, gdi::Color c) {
  gdi::Bitmap b(w, h, 24);
  b.Fill(c);
  return b;
}

void FillRect(gdi::Bitmap& b, gdi::Rect r, gdi::Color c) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) b.SetPixel(x, y, c);
}

// A 40 x 30 skin: button 101 at (0,0)-(20,20) whose mask leaves its corner
// (0..1) the key colour, button 102 at (10,10)-(30,25) over it, button 103
// reaching past the mask's right edge, the panel past the picture.
const char* kFixtureSkn =
    "; fixture\n"
    "copyright: Fixture notice\n"
    "version: 0.1 test\n"
    "designer: Tester\n"
    "infopanelpos: 5, 5, 300, 400\n"
    "searchboxpos: -10, 300, 500, 340\n"
    "contactspos: 900\n"
    "button: a, 101, 0, 0, 20, 20\n"
    "button: b, 102, 10, 10, 30, 25\n"
    "button: c, 103, 30, 0, 60, 10\n";

void WriteFixtureSkin(const WString& base, gdi::Color normalColour = kWhite) {
  WriteText(base + u".skn", kFixtureSkn);
  WriteBmp(base + u".bmp", Filled(40, 30, normalColour));
  gdi::Bitmap mask = Filled(40, 30, kKey);
  FillRect(mask, {2, 2, 20, 20}, kRed);
  FillRect(mask, {10, 10, 30, 25}, kBlue);
  FillRect(mask, {30, 0, 40, 10}, kGreen);
  WriteBmp(base + u"_Mask.bmp", mask);
}

bool LoadBase(CDialerSkin& skin, const WString& base) {
  return skin.LoadFromFiles(base + u".skn", base + u".bmp", base + u"_Mask.bmp");
}

class Skins : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* k : {CDialerSkin::kSkinNameKey, kFilePathKey}) dRegKey::deleteKey(k);
    std::error_code ec;
    fs::remove_all(Host(u"\\skins"), ec);
    fs::remove(Host(u"\\Windows\\Frostel.skn"), ec);
  }
};

TEST_F(Skins, HitTestFollowsTheMask) {
  WriteFixtureSkin(u"\\skins\\fix");
  CDialerSkin skin;
  ASSERT_TRUE(LoadBase(skin, u"\\skins\\fix"));
  const struct {
    int x, y, id;
    const char* what;
  } points[] = {
      {5, 5, 101, "inside a"},
      {1, 1, 0, "a's corner where the mask is the key colour"},
      {12, 12, 102, "where a and b overlap the later button wins"},
      {25, 22, 102, "b alone"},
      {35, 5, 103, "c inside the mask"},
      {45, 5, 0, "c's rectangle past the mask"},
      {39, 29, 0, "no button"},
      {-1, 5, 0, "left of the window"},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.what);
    int id = -1;
    EXPECT_EQ(skin.HitTest(p.x, p.y, &id), p.id != 0);
    EXPECT_EQ(id, p.id);
  }
}

TEST_F(Skins, PlacesAreClampedToTheWindowAndPictures) {
  WriteFixtureSkin(u"\\skins\\fix");
  CDialerSkin skin;
  ASSERT_TRUE(LoadBase(skin, u"\\skins\\fix"));
  EXPECT_EQ(platform::WString(skin.GetVersion()), u"0.1 test");
  gdi::Rect r;
  ASSERT_TRUE(skin.GetButtonRect(103, &r));
  EXPECT_EQ(r, (gdi::Rect{30, 0, 40, 10}));
  EXPECT_EQ(skin.GetInfoPanelRect(), (gdi::Rect{5, 5, 40, 30}));
  EXPECT_EQ(skin.GetSearchBoxRect(), (gdi::Rect{0, 300, 240, 320}));
  EXPECT_EQ(skin.GetContactsTop(), 320);
  EXPECT_FALSE(skin.GetButtonRect(104, &r));
}

TEST_F(Skins, PressedButtonShowsTheMaskWhereItIsNotTheKeyColour) {
  WriteFixtureSkin(u"\\skins\\fix");
  CDialerSkin skin;
  ASSERT_TRUE(LoadBase(skin, u"\\skins\\fix"));
  gdi::Bitmap target(40, 30, 24);
  gdi::DC dc(&target);
  skin.SetPressed(true, 101);
  EXPECT_EQ(skin.GetPressed(), 101);
  skin.Paint(dc);
  EXPECT_EQ(target.GetPixel(5, 5), kRed);
  EXPECT_EQ(target.GetPixel(1, 1), kWhite);    // key colour: transparent
  EXPECT_EQ(target.GetPixel(25, 22), kWhite);  // another button stays normal
  skin.SetPressed(false, 101);
  EXPECT_EQ(skin.GetPressed(), 0);
  skin.Paint(dc);
  EXPECT_EQ(target.GetPixel(5, 5), kWhite);
}

TEST_F(Skins, RefusedSkinsKeepTheCurrentOne) {
  WriteFixtureSkin(u"\\skins\\fix");
  CDialerSkin skin;
  ASSERT_TRUE(LoadBase(skin, u"\\skins\\fix"));
  WriteText(u"\\skins\\bad\\notbmp.bmp", "not a bitmap");
  WriteText(u"\\skins\\bad\\other.skn", "button: x, 105, 0, 0, 5, 5\n");
  WriteBmp(u"\\skins\\bad\\good.bmp", Filled(8, 8, kBlue));
  const struct {
    const char16_t *skn, *normal, *mask;
    const char* what;
  } refused[] = {
      {u"\\skins\\bad\\missing.skn", u"\\skins\\bad\\good.bmp", u"\\skins\\bad\\good.bmp", "no text file"},
      {u"\\skins\\bad\\other.skn", u"\\skins\\bad\\notbmp.bmp", u"\\skins\\bad\\good.bmp", "picture not a BMP"},
      {u"\\skins\\bad\\other.skn", u"\\skins\\bad\\good.bmp", u"\\skins\\bad\\nomask.bmp", "no mask"},
      {u"\\skins\\bad", u"\\skins\\bad\\good.bmp", u"\\skins\\bad\\good.bmp", "a folder as text file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(skin.LoadFromFiles(c.skn, c.normal, c.mask));
    EXPECT_EQ(skin.GetButtonCount(), 3);
    EXPECT_EQ(skin.GetNormalPicture().Width(), 40);
    EXPECT_EQ(platform::WString(skin.GetNotice()), u"Fixture notice");
  }
}

TEST_F(Skins, PicturesAreDecodedOnceAtLoad) {
  WriteFixtureSkin(u"\\skins\\fix", kGreen);
  CDialerSkin skin;
  ASSERT_TRUE(LoadBase(skin, u"\\skins\\fix"));
  // Files replaced or removed afterwards change nothing on screen.
  WriteText(u"\\skins\\fix.bmp", "garbage");
  fs::remove(Host(u"\\skins\\fix_Mask.bmp"));
  gdi::Bitmap target(40, 30, 24);
  gdi::DC dc(&target);
  skin.Paint(dc);
  EXPECT_EQ(target.GetPixel(39, 29), kGreen);
  int id = 0;
  EXPECT_TRUE(skin.HitTest(5, 5, &id));
  EXPECT_EQ(id, 101);
}

TEST_F(Skins, BuiltInSkinHasEveryDialerButton) {
  ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
  CDialerSkin skin;
  ASSERT_TRUE(skin.LoadChosen());
  EXPECT_FALSE(skin.IsFromFiles());
  EXPECT_EQ(skin.GetNormalPicture().Width(), 240);
  EXPECT_EQ(skin.GetNormalPicture().Height(), 270);
  EXPECT_EQ(skin.GetMaskPicture().Width(), 240);
  EXPECT_EQ(skin.GetInfoPanelRect(), (gdi::Rect{64, 8, 176, 68}));
  std::set<int> ids;
  for (int i = 0; i < skin.GetButtonCount(); ++i) {
    const SkinButton& b = skin.GetButton(i);
    int id = 0;
    // The mask and the text file agree: each button's centre hits it.
    EXPECT_TRUE(skin.HitTest((b.left + b.right) / 2, (b.top + b.bottom) / 2, &id)) << b.name;
    EXPECT_EQ(id, b.commandId) << b.name;
    EXPECT_TRUE(gdi::Rect(skin.GetInfoPanelRect()).Intersect({b.left, b.top, b.right, b.bottom}).IsEmpty());
    ids.insert(id);
  }
  std::set<int> expected{DC_REFRESH_OPERATOR};
  for (int id = DC_DIGIT_0; id <= DC_HASH; ++id) expected.insert(id);
  for (int id = DC_CALL; id <= DC_CONTACTS; ++id) expected.insert(id);
  EXPECT_EQ(ids, expected);
  // First start: the folder for skins and ring tones is known.
  dRegKey key(kFilePathKey);
  char16_t* path = nullptr;
  ASSERT_TRUE(key.getString(u"path", &path));
  EXPECT_EQ(WString(path), kDefaultFilePath);
  delete[] path;

  gdi::Bitmap screen(240, 270, 24);
  gdi::DC dc(&screen);
  skin.SetPressed(true, 105);
  skin.Paint(dc);
  EXPECT_TRUE(screen.SavePng(ui::TestDriver::ArtifactPath("dialer_skin_builtin_pressed_5")));
}

TEST_F(Skins, ChosenSkinFallsBackToTheBuiltInOne) {
  ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
  WriteFixtureSkin(u"\\skins\\fix");
  CDialerSkin skin;
  CDialerSkin::WriteSkinName(u"\\skins\\fix");
  ASSERT_TRUE(skin.LoadChosen());
  EXPECT_TRUE(skin.IsFromFiles());
  EXPECT_EQ(skin.GetNormalPath(), u"\\skins\\fix.bmp");
  // A chosen skin whose picture does not load counts as missing.
  WriteText(u"\\skins\\fix_Mask.bmp", "garbage");
  CDialerSkin second;
  ASSERT_TRUE(second.LoadChosen());
  EXPECT_FALSE(second.IsFromFiles());
  // Without the built-in skin's text file there is no skin.
  fs::remove(Host(u"\\Windows\\Frostel.skn"));
  CDialerSkin none;
  EXPECT_FALSE(none.LoadChosen());
  EXPECT_FALSE(none.IsLoaded());
  EXPECT_EQ(none.GetButtonCount(), 0);
  int id = 7;
  EXPECT_FALSE(none.HitTest(10, 10, &id));
  EXPECT_EQ(id, 0);
}

TEST_F(Skins, SearchFindsSkinsWithBothPicturesAndNoLoops) {
  WriteFixtureSkin(u"\\skins\\top");
  WriteFixtureSkin(u"\\skins\\sub\\deeper\\inner");
  WriteFixtureSkin(u"\\skins\\nomask");
  fs::remove(Host(u"\\skins\\nomask_Mask.bmp"));
  WriteFixtureSkin(u"\\skins\\upper");
  fs::rename(Host(u"\\skins\\upper.skn"), Host(u"\\skins\\") / "upper.SKN");
  // Links back up the tree, to the folder itself and to its parent.
  fs::create_directory_symlink("..", Host(u"\\skins\\sub\\deeper") / "up");
  fs::create_directory_symlink(".", Host(u"\\skins\\sub") / "self");
  const auto found = FindSkins(u"\\skins");
  std::set<WString> paths;
  for (const SkinFileEntry& e : found) paths.insert(e.sknPath);
  EXPECT_EQ(found.size(), paths.size());
  EXPECT_EQ(paths, (std::set<WString>{u"\\skins\\top.skn", u"\\skins\\sub\\deeper\\inner.skn"}));
  for (const SkinFileEntry& e : found) EXPECT_TRUE(e.baseName == u"top" || e.baseName == u"inner");
  EXPECT_TRUE(FindSkins(u"\\skins\\missing\\").empty());
}

TEST_F(Skins, FilePathGetsItsBackslash) {
  dRegKey(kFilePathKey).setString(u"path", u"\\skins");
  EXPECT_EQ(ReadDialerFilePath(), u"\\skins\\");
}

class SkinsDialog : public Skins {
 protected:
  void SetUp() override {
    Skins::SetUp();
    InstallUiTextHooks(theTextStore);
    ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
    dRegKey(kFilePathKey).setString(u"path", u"\\skins");
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
  ui::Application app;
  ui::TestDriver driver;
};

// Two skins of one name in two folders: each item stands for its own.
TEST_F(SkinsDialog, ChoosesByItem) {
  WriteFixtureSkin(u"\\skins\\one\\Blue", kBlue);
  WriteFixtureSkin(u"\\skins\\two\\Blue", kGreen);
  WriteText(u"\\skins\\two\\Blue.skn", std::string(kFixtureSkn) + "version: second\n");
  WriteFixtureSkin(u"\\skins\\Amber", Rgb(255, 191, 0));
  CDialerSkin::WriteSkinName(u"\\skins\\two\\Blue");
  int32_t available = 1;
  driver.Expect(Step::ForDialog(CSkinDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = dynamic_cast<CSkinDlg&>(d);
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CSkinDlg::kCombo);
    ASSERT_TRUE(combo);
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetLBText(0), u"Amber");
    EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), u"Blue");
    EXPECT_EQ(d.GetDlgItemText(CSkinDlg::kVersion), u"Version: second");
    EXPECT_EQ(d.GetDlgItemText(CSkinDlg::kDesigner), u"Designer: Tester");
    EXPECT_EQ(d.GetDlgItemText(CSkinDlg::kNotice), u"Fixture notice");
    EXPECT_EQ(dlg.Preview().GetNormalPicture().GetPixel(0, 0), kGreen);
    driver.Paint(d);
    // The other "Blue".
    const int other = combo->GetCurSel() == 1 ? 2 : 1;
    driver.SelectComboItem(*combo, other);
    EXPECT_EQ(d.GetDlgItemText(CSkinDlg::kVersion), u"Version: 0.1 test");
    EXPECT_EQ(dlg.Preview().GetNormalPicture().GetPixel(0, 0), kBlue);
  }).Snapshot("dialer_skins_dialog").Press(ui::IDOK));
  CSkinDlg dlg(&available);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(CDialerSkin::ReadSkinName(), u"\\skins\\one\\Blue");
  EXPECT_EQ(available, 1);
}

TEST_F(SkinsDialog, CancelKeepsTheChosenSkin) {
  WriteFixtureSkin(u"\\skins\\Amber");
  WriteFixtureSkin(u"\\skins\\Zinc");
  CDialerSkin::WriteSkinName(u"\\elsewhere\\Zinc");
  driver.Expect(Step::ForDialog(CSkinDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CSkinDlg::kCombo);
    // Not listed by its path: the item of the same name.
    EXPECT_EQ(combo->GetLBText(combo->GetCurSel()), u"Zinc");
    driver.SelectComboItem(*combo, 0);
  }).Press(ui::IDCANCEL));
  CSkinDlg dlg(nullptr);
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(CDialerSkin::ReadSkinName(), u"\\elsewhere\\Zinc");
}

TEST_F(SkinsDialog, WithoutSkinFilesOffersTheBuiltInSkin) {
  int32_t available = 1;
  driver.Expect(Step::ForDialog(CSkinDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto* combo = d.GetDlgItemAs<ui::ComboBox>(CSkinDlg::kCombo);
    ASSERT_EQ(combo->GetCount(), 1);
    EXPECT_EQ(combo->GetLBText(0), u"Frostel");
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(d.GetDlgItemText(CSkinDlg::kVersion), u"Version: 1.0");
    EXPECT_EQ(dynamic_cast<CSkinDlg&>(d).Preview().GetNormalPicture().Width(), 240);
  }).Snapshot("dialer_skins_dialog_builtin").Press(ui::IDOK));
  CSkinDlg dlg(&available);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(CDialerSkin::ReadSkinName(), u"");
}

}  // namespace
