#include "app/shell/CCeCommandBar2.h"

#include "platform/text/CTextStore.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Resources.h"
#include "tests/platform/text/TextFileFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace ui;

namespace {

// The phonebook page's menu, as its resource has it.
const MenuTemplate kMenu129{129,
                            {
                                MenuPopup(u"&File", {MenuItem(32834, u"&New Data File...\tCtrl+N"), MenuSeparator(),
                                                     MenuItem(32833, u"&Open Data File..."),
                                                     MenuItem(57665, u"E&xit")}),
                                MenuPopup(u"&Tools", {MenuItem(32837, u"Sync. with Phone..."),
                                                      MenuItem(32838, u"Sync. with Outlook...")}),
                                MenuPopup(u"&Help", {MenuItem(57671, u"Help"), MenuItem(57664, u"About...")}),
                            }};

class Frame : public FrameWindow {
 public:
  using FrameWindow::MapCommand;
};

class CommandBar : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    Resources::AddMenu(&kMenu129);
    ASSERT_TRUE(frame.Create(u"Kalumo", 0, Rect{}, nullptr, 0));
    frame.ShowWindow(SW_SHOW);
    ASSERT_TRUE(bar.Create(&frame, 0x50002800, 0xE800));
  }
  // A language file with the given Menu section lines.
  void OpenLanguageFile(const std::vector<std::u16string>& menuLines) {
    std::u16string text = u"[Common]\r\n[Menu]\r\n";
    for (const auto& l : menuLines) text += l + u"\r\n";
    platform::WString path = textfixtures::WriteDeviceFile("kal2Res.txt", textfixtures::Utf16Bytes(text));
    ASSERT_TRUE(store.Open(path));
  }
  std::vector<TBBUTTON> Buttons() {
    std::vector<TBBUTTON> out(static_cast<size_t>(bar.GetButtonCount()));
    for (int i = 0; i < bar.GetButtonCount(); ++i) bar.GetButton(i, &out[static_cast<size_t>(i)]);
    return out;
  }
  Frame frame;
  CCeCommandBar2 bar;
  CTextStore store{ProgramStrings()};
};

}  // namespace

TEST_F(CommandBar, ResourceTextsWithoutALanguageFile) {
  Menu* menu = bar.InsertLocalizedMenuBar(129, CCeCommandBar2::kAppend, &store);
  ASSERT_NE(menu, nullptr);
  auto buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  const char16_t* captions[] = {u"File", u"Tools", u"Help"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i].text, captions[i]);
    EXPECT_EQ(buttons[i].idCommand, 0xF000u + i);
    EXPECT_EQ(buttons[i].fsStyle, 0x98);
    EXPECT_EQ(buttons[i].iBitmap, -1);
    EXPECT_EQ(buttons[i].menu, menu->GetSubMenu(static_cast<int>(i)));
  }
  // "&" goes and a text ends at its TAB.
  EXPECT_EQ(menu->GetSubMenu(0)->GetMenuString(0, MF_BYPOSITION), u"New Data File...");
  EXPECT_EQ(menu->GetSubMenu(0)->GetMenuString(3, MF_BYPOSITION), u"Exit");
  EXPECT_EQ(bar.NextCommand(), 0xF003u);
  // The frame keeps no room for the bar: it lives in the menu strip.
  EXPECT_EQ(bar.CalcFixedLayout(false, true), (Size{0, 0}));
  ASSERT_EQ(frame.ControlBars().size(), 1u);
  EXPECT_EQ(frame.GetFreeClientRect(), frame.GetClientRect());
  EXPECT_EQ(bar.InsertLocalizedMenuBar(4711, CCeCommandBar2::kAppend, &store), nullptr);
}

TEST_F(CommandBar, LocalisedCaptionsByPositionAndMissingPopups) {
  OpenLanguageFile({
      u"[129]",
      u"\"Datei\\, Extras\"",                    // an escaped comma stays
      u"32834, \"&Neue Datei...\tStrg+N\"",
      u"32833, Datei öffnen...",                   // the separator has no line
      // the fourth item has no line: it keeps its resource text
      u"[183]",
      u"Logo",
  });
  Menu* menu = bar.InsertLocalizedMenuBar(129, CCeCommandBar2::kAppend, &store);
  ASSERT_NE(menu, nullptr);
  auto buttons = Buttons();
  // The block ends after the first popup's lines: the other two get no button.
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].text, u"Datei, Extras");
  Menu* file = menu->GetSubMenu(0);
  EXPECT_EQ(file->GetMenuString(0, MF_BYPOSITION), u"Neue Datei...");
  EXPECT_EQ(file->GetMenuItemID(0), 32834u);
  EXPECT_EQ(file->GetMenuString(2, MF_BYPOSITION), u"Datei öffnen...");
  EXPECT_EQ(file->GetMenuString(3, MF_BYPOSITION), u"Exit");
  EXPECT_NE(file->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
}

TEST_F(CommandBar, InsertsAtAPositionAndResetsToAnEmptyBar) {
  TBBUTTON page;
  page.idCommand = 33039;
  page.text = u"SMS";
  bar.InsertButton(0, page);
  bar.InsertLocalizedMenuBar(129, 0, &store);
  auto buttons = Buttons();
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0].text, u"File");
  EXPECT_EQ(buttons[2].text, u"Help");
  EXPECT_EQ(buttons[3].idCommand, 33039u);
  Handle before = bar.GetSafeHwnd();
  bar.Reset();
  EXPECT_TRUE(bar.IsAlive());
  EXPECT_NE(bar.GetSafeHwnd(), before);
  EXPECT_EQ(bar.GetButtonCount(), 0);
  EXPECT_EQ(bar.NextCommand(), 0xF000u);
  EXPECT_EQ(bar.GetWindowRect().top, 320 - 26);
  bar.InsertLocalizedMenuBar(129, CCeCommandBar2::kAppend, &store);
  EXPECT_EQ(Buttons()[0].idCommand, 0xF000u);
}

TEST_F(CommandBar, PopupsOpenAboveTheirButtonAndSendTheirCommands) {
  OpenLanguageFile({u"[129]", u"Datei", u"32834, Neu", u"32833, Öffnen", u"57665, Beenden", u"Extras",
                    u"32837, Abgleich", u"32838, Outlook", u"Hilfe"});
  bar.InsertLocalizedMenuBar(129, CCeCommandBar2::kAppend, &store);
  int opened = 0;
  frame.MapCommand(32833, [&] { ++opened; });
  frame.MapCommand(32834, [] {});
  frame.MapCommand(57665, [] {});
  driver.Expect(Step::ForMenu().Choose(32833));
  driver.PressBarButton(bar, 0);
  driver.Pump();
  EXPECT_EQ(opened, 1);
  auto menus = driver.LogOf(TestDriver::Event::Kind::Menu);
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].menu.size(), 4u);
  EXPECT_EQ(menus[0].menu[2].text, u"Öffnen");
  EXPECT_EQ(menus[0].menu[0].state & MF_GRAYED, 0u);
  std::string png = TestDriver::ArtifactPath("commandbar_129");
  EXPECT_TRUE(driver.SavePng(frame, png));
  // The shell bar's own button reaches the application as command 57600.
  int created = 0;
  uitest::App().MapCommand(57600, [&] { ++created; });
  bar.SendMessage(WM_COMMAND, MakeWParam(10, 0), 0);
  EXPECT_EQ(created, 1);
}
