// The RingTone dialog: the files it lists (sorted, by item, through a
// subfolder, not round a link back to a parent), play and stop of both
// kinds, and what OK and Cancel leave in the setting.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/dialer/CBellPlayButton.h"
#include "app/dialer/CDialerBell.h"
#include "app/dialer/CRingToneDlg.h"
#include "app/shell/UiTextHooks.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/dialer/BellFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;
using ui::Step;

namespace {

class RingToneDialog : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    InstallUiTextHooks(theTextStore);
    setenv("KALUMO_AUDIO", "null", 1);
    dRegKey::deleteKey(kBellKey);
    dRegKey::deleteKey(kFilePathKey);
    bellfixtures::WriteDeviceFile(u"\\Tones\\bell.wav", bellfixtures::MakeWave({}));
    bellfixtures::WriteMidi(u"\\Tones\\bell.mid", "B:d=1,o=5,b=25:c,d,e,f");
    bellfixtures::WaveSpec listed;
    listed.listChunkFirst = true;
    bellfixtures::WriteDeviceFile(u"\\Tones\\More\\alarm.wav", bellfixtures::MakeWave(listed));
    bellfixtures::WriteDeviceFile(u"\\Tones\\More\\broken.wav", {'R', 'I', 'F', 'F'});
    bellfixtures::WriteDeviceFile(u"\\Tones\\More\\notes.txt", {'x'});
    auto more = platform::ResolveDevicePath(u"\\Tones\\More");
    ASSERT_TRUE(more);
    if (!std::filesystem::is_symlink(*more + "/Up")) std::filesystem::create_directory_symlink("..", *more + "/Up");
  }
  static void SetFolder(const char16_t* folder) {
    dRegKey key(kFilePathKey);
    ASSERT_TRUE(key.setString(kFilePathValue, folder));
  }
  static ui::ComboBox& Combo(ui::Dialog& d) { return *d.GetDlgItemAs<ui::ComboBox>(CRingToneDlg::kFileCombo); }
};

TEST(RingFiles, SearchListsPlayableWavesAndMidisOnceEach) {
  uitest::App();
  bellfixtures::WriteDeviceFile(u"\\Loop\\a.mid", {'M'});
  bellfixtures::WriteDeviceFile(u"\\Loop\\Sub\\b.wav", bellfixtures::MakeWave({}));
  bellfixtures::WriteDeviceFile(u"\\Loop\\Sub\\c.WAV", bellfixtures::MakeWave({}));
  auto sub = platform::ResolveDevicePath(u"\\Loop\\Sub");
  ASSERT_TRUE(sub);
  std::filesystem::create_directory_symlink("..", *sub + "/Back");
  std::filesystem::create_directory_symlink(".", *sub + "/Self");
  auto files = FindRingFiles(u"\\Loop\\");
  std::vector<WString> names;
  for (const auto& f : files) names.push_back(f.fileName + (f.kind ? u":1" : u":0"));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WString>{u"a.mid:1", u"b.wav:0"}));
  EXPECT_TRUE(FindRingFiles(u"\\Nowhere").empty());
}

TEST_F(RingToneDialog, ListsByItemPlaysBothKindsAndOkStoresTheShownFile) {
  SetFolder(u"\\Tones");
  driver.Expect(Step::ForDialog(CRingToneDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CRingToneDlg&>(d);
    ui::ComboBox& combo = Combo(d);
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetLBText(0), u"alarm");
    EXPECT_EQ(combo.GetLBText(1), u"bell");
    EXPECT_EQ(combo.GetLBText(2), u"bell");
    EXPECT_FALSE(d.GetDlgItem(CRingToneDlg::kLocation)->IsWindowVisible());
    CBellPlayButton* button = dlg.PlayButton();
    ASSERT_TRUE(button && button->IsWindowVisible());
    EXPECT_EQ(button->GetClientRect().Width(), button->FaceWidth());
    // No setting: the first item shows and is the one chosen.
    EXPECT_EQ(combo.GetCurSel(), 0);
    ASSERT_TRUE(dlg.Chosen());
    EXPECT_EQ(dlg.Chosen()->fullPath, u"\\Tones\\More\\alarm.wav");
    // Each "bell" item is its own file.
    int mid = dlg.Entries()[combo.GetItemData(1)].kind == 1 ? 1 : 2;
    driver.SelectComboItem(combo, 3 - mid);
    EXPECT_EQ(dlg.Chosen()->fullPath, u"\\Tones\\bell.wav");
    driver.Tap(*button, {3, 3});
    EXPECT_TRUE(button->IsPlaying());
    EXPECT_TRUE(button->m_waveBell.IsPlaying());
    uitest::PictureOf(driver, d, "dialer_ringtone_playing");
    ASSERT_TRUE(driver.RunUntil([&] { return !button->IsPlaying(); }, 30000));  // played once, then the play face
    driver.SelectComboItem(combo, mid);
    EXPECT_EQ(dlg.Chosen()->fullPath, u"\\Tones\\bell.mid");
    platform::Clock::SetScale(0.1);
    ASSERT_TRUE(driver.RunUntil([&] {
      if (!button->IsPlaying()) driver.Tap(*button, {3, 3});
      return button->IsPlaying();
    }, 30000));
    EXPECT_TRUE(button->m_midiBell.IsPlaying());
    driver.Tap(*button, {3, 3});  // stop
    EXPECT_FALSE(button->IsPlaying());
    ASSERT_TRUE(driver.RunUntil([&] { return !button->m_midiBell.IsPlaying(); }, 30000));
    platform::Clock::SetScale(0.01);
  }).Snapshot("dialer_ringtone").Press(ui::IDOK));
  CRingToneDlg dlg;
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(ReadBellSetting(), u"\\Tones\\bell.mid");

  // Opened again, the stored file is the one shown; Cancel keeps the setting.
  driver.Expect(Step::ForDialog(CRingToneDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& again = static_cast<CRingToneDlg&>(d);
    ASSERT_TRUE(again.Chosen());
    EXPECT_EQ(again.Chosen()->fullPath, u"\\Tones\\bell.mid");
    EXPECT_EQ(again.Entries()[Combo(d).GetItemData(Combo(d).GetCurSel())].kind, 1);
    driver.SelectComboItem(Combo(d), 0);
    driver.Tap(*again.PlayButton(), {3, 3});
    EXPECT_TRUE(again.PlayButton()->IsPlaying());
  }).Press(ui::IDCANCEL));
  CRingToneDlg second;
  EXPECT_EQ(second.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(ReadBellSetting(), u"\\Tones\\bell.mid");
}

TEST_F(RingToneDialog, WithoutAFolderThereIsNothingToChooseAndOkKeepsTheRing) {
  {
    dRegKey key(kBellKey);
    key.setString(kBellValue, u"\\Tones\\bell.wav");
  }
  driver.Expect(Step::ForDialog(CRingToneDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CRingToneDlg&>(d);
    EXPECT_EQ(Combo(d).GetCount(), 0);
    EXPECT_EQ(dlg.PlayButton(), nullptr);
    EXPECT_TRUE(d.GetDlgItem(CRingToneDlg::kLocation)->IsWindowVisible());
  }).Press(ui::IDOK));
  CRingToneDlg dlg;
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(ReadBellSetting(), u"\\Tones\\bell.wav");
}

// A new user has no ring-tone folder: the built-in bell is there to choose
// and to try, and OK makes it the ring. The button's faces lie on the
// dialog's own colour.
TEST_F(RingToneDialog, TheBuiltInBellIsOfferedWithoutAFolder) {
  bellfixtures::WriteDeviceFile(kDefaultBell, bellfixtures::MakeWave({}));
  driver.Expect(Step::ForDialog(CRingToneDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CRingToneDlg&>(d);
    ASSERT_EQ(Combo(d).GetCount(), 1);
    EXPECT_EQ(Combo(d).GetLBText(0), u"kalumobell");
    ASSERT_TRUE(dlg.Chosen());
    EXPECT_EQ(dlg.Chosen()->fullPath, kDefaultBell);
    CBellPlayButton* button = dlg.PlayButton();
    ASSERT_TRUE(button && button->IsWindowVisible());
    gdi::Bitmap face = uitest::PictureOf(driver, *button, "dialer_ringtone_button");
    ASSERT_GT(face.Width(), 0);
    gdi::Color corner = face.GetPixel(0, 0);
    EXPECT_EQ(corner, gdi::GetSysColor(gdi::COLOR_STATIC));
    driver.Tap(*button, {3, 3});
    EXPECT_TRUE(button->m_waveBell.IsPlaying());
  }).Snapshot("dialer_ringtone_new_user").Press(ui::IDOK));
  CRingToneDlg dlg;
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(ReadBellSetting(), kDefaultBell);
  // With a folder the bell is offered beside its files.
  SetFolder(u"\\Tones");
  driver.Expect(Step::ForDialog(CRingToneDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(Combo(d).GetCount(), 4);
  }).Press(ui::IDCANCEL));
  CRingToneDlg again;
  EXPECT_EQ(again.DoModal(), ui::IDCANCEL);
}

}  // namespace
