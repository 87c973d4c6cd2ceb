/*
 * Checks how commands, menu states, accelerators and help requests travel from a page through its
 * frame to the application object. The fixture shows a frame with the page as its active view; the
 * tests map lambdas to ids on these windows, then send messages, open a menu or pump the driver.
 * The lambdas write to locals or to the shared list of names, which shows who answered and in what
 * order.
 */
#include "platform/ui/Edit.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"
#include "tests/platform/ui/UiTestUtil.h"

using namespace ui;
using uitest::Probe;

namespace {

// The using lines put the base's mapping calls in the public part, so a test can add handlers from
// outside the class.
class Frame : public FrameWindow {
 public:
  using FrameWindow::MapCommand;
  using FrameWindow::MapMessage;
  using FrameWindow::MapUpdateUI;
  bool swallowTaps = false;
  bool PreTranslateMessage(MSG& msg) override {
    // True uses the message up before the page gets it, so the page's count of downs stands still.
    if (swallowTaps && msg.message == WM_LBUTTONDOWN) return true;
    return FrameWindow::PreTranslateMessage(msg);
  }
};

class Page : public Probe {
 public:
  int downs = 0;

 protected:
  void OnLButtonDown(uint32_t flags, Point p) override {
    ++downs;
    Probe::OnLButtonDown(flags, p);
  }
};

class RoutingTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    ASSERT_TRUE(frame.Create(u"Kalumo", 0, Rect{}, nullptr, 0));
    ASSERT_TRUE(page.Create(u"", WS_CHILD | WS_VISIBLE, Rect{0, 0, 240, 200}, &frame, 1001));
    frame.SetActiveView(&page);
    frame.ShowWindow(SW_SHOW);
  }
  Frame frame;
  Page page;
  std::vector<std::string> ran;
};

}  // namespace

TEST_F(RoutingTest, PageFirstThenFrameThenApplication) {
  page.MapCommand(100, [&] { ran.push_back("page"); });
  frame.MapCommand(100, [&] { ran.push_back("frame100"); });
  frame.MapCommand(200, [&] { ran.push_back("frame"); });
  uitest::App().MapCommand(300, [&] { ran.push_back("app"); });
  // Nobody maps 400, so four commands leave three names and the unhandled one passes without
  // effect.
  for (uint32_t id : {100u, 200u, 300u, 400u}) frame.SendMessage(WM_COMMAND, MakeWParam(id, 0), 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"page", "frame", "app"}));
  // The latest entry for an id wins (a derived class's map before its base's).
  page.MapCommand(100, [&] { ran.push_back("page again"); });
  frame.SendMessage(WM_COMMAND, MakeWParam(100, 0), 0);
  EXPECT_EQ(ran.back(), "page again");
}

TEST_F(RoutingTest, UpdateUiDecidesMenuStatesAndFramesDisableWhatNobodyHandles) {
  bool dataFileOpen = false;
  page.MapCommand(100, [] {});
  page.MapUpdateUI(100, [&](CmdUI& c) { c.Enable(dataFileOpen); });
  frame.MapCommand(200, [] {});
  frame.MapUpdateUI(200, [&](CmdUI& c) { c.SetCheck(1); });
  frame.MapCommand(300, [] {});
  MenuTemplate tmpl{129, {MenuPopup(u"&File", {MenuItem(100, u"Save"), MenuSeparator(), MenuItem(200, u"Sort"),
                                               MenuItem(300, u"Plain"), MenuItem(500, u"Nobody")})}};
  auto menu = Menu::FromTemplate(tmpl);
  for (bool open : {false, true}) {
    dataFileOpen = open;
    // The choice is scripted before the menu opens, because TrackPopupMenu returns it from the
    // same call. While Save is disabled the script picks 0, meaning no choice.
    driver.Expect(Step::ForMenu().Choose(open ? 100u : 0u));
    uint32_t chosen = menu->GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &frame);
    auto log = driver.LogOf(TestDriver::Event::Kind::Menu);
    ASSERT_FALSE(log.empty());
    const auto& items = log.back().menu;
    ASSERT_EQ(items.size(), 5u);
    // The separator takes index 1, so Sort is 2, Plain 3 and Nobody 4. Plain has a command but no
    // update handler and stays enabled; Nobody has neither and is grayed.
    EXPECT_EQ((items[0].state & MF_GRAYED) != 0, !open);
    EXPECT_NE(items[2].state & MF_CHECKED, 0u);
    EXPECT_EQ(items[3].state & MF_GRAYED, 0u);
    EXPECT_NE(items[4].state & MF_GRAYED, 0u);
    EXPECT_EQ(chosen, open ? 100u : 0u);
  }
  // A choice the menu does not offer is refused.
  driver.Expect(Step::ForMenu().Choose(500));
  menu->GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD, 0, 0, &frame);
  ASSERT_EQ(driver.Failures().size(), 1u);
  EXPECT_NE(driver.Failures()[0].find("500"), std::string::npos);
  driver.ClearFailures();
}

TEST_F(RoutingTest, BarButtonsFollowUpdateUiWhenTheQueueRunsEmpty) {
  bool canSync = false;
  int synced = 0;
  frame.MapCommand(32837, [&] { ++synced; });
  frame.MapUpdateUI(32837, [&](CmdUI& c) { c.Enable(canSync); });
  ToolBar bar;
  ASSERT_TRUE(bar.CreateMenuBar(&frame, WS_CHILD | WS_VISIBLE, 0xE800));
  TBBUTTON sync;
  sync.idCommand = 32837;
  sync.text = u"Sync";
  TBBUTTON other = sync;
  other.idCommand = 40000;
  other.text = u"Other";
  bar.AddButtons({sync, other});
  driver.Pump();
  EXPECT_FALSE(bar.IsButtonEnabled(32837));
  EXPECT_FALSE(bar.IsButtonEnabled(40000));
  // Changing the flag alone does not touch the button; the next pump asks the update handler
  // again.
  canSync = true;
  driver.Pump();
  EXPECT_TRUE(bar.IsButtonEnabled(32837));
  driver.PressBarButton(bar, 0);
  driver.Pump();
  EXPECT_EQ(synced, 1);
  // The bar sits in the screen's menu strip, below the work area.
  EXPECT_EQ(bar.GetWindowRect().top, 320 - 26);
}

TEST_F(RoutingTest, AcceleratorsAndPreTranslate) {
  int created = 0;
  frame.MapCommand(57600, [&] { ++created; });
  frame.LoadAccelTable({{FVIRTKEY | FCONTROL, 'N', 57600}});
  page.SetFocus();
  // The table entry needs the control key, so the plain N after it adds nothing to the count.
  driver.Key(page, 'N', /*control=*/true);
  driver.Key(page, 'N');
  EXPECT_EQ(created, 1);

  // F1 on any window asks its window chain for help.
  int helps = 0;
  // The edit is a child of the page and the page of the frame, so the request climbs two levels to
  // get here.
  frame.MapMessage(WM_HELP, [&](WPARAM, LPARAM) { return ++helps; });
  Edit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE, Rect{0, 100, 100, 120}, &page, 1200));
  driver.Key(edit, VK_F1);
  EXPECT_EQ(helps, 1);

  driver.Tap(page, {10, 10});
  EXPECT_EQ(page.downs, 1);
  frame.swallowTaps = true;
  driver.Tap(page, {10, 10});
  EXPECT_EQ(page.downs, 1);
}
