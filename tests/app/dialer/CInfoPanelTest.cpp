// The dialer's information panel over the built-in skin, by state, kept as
// PNG pictures (sheets of several panels), with the talk-time counter, the
// contact rows while cycling and the icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/dialer/CContactNumbers.h"
#include "app/dialer/CDialerLine.h"
#include "app/dialer/CDialerSkin.h"
#include "app/dialer/CInfoPanel.h"
#include "app/common/COutlookContact.h"
#include "platform/text/CTextStore.h"
#include "app/shell/UiTextHooks.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"

using gdi::Rgb;
using platform::WString;

namespace {

// Checks the panel in two ways: the static helpers of CInfoPanel against fixed values, and its
// drawing by comparing pixels. The InfoPanel fixture loads a skin, creates the panel in a host
// window and keeps one picture, drawn in DS_HANDED_OVER without icons, as the background. Render
// draws given content into a bitmap of the same size, InkIn counts where it differs from that
// background, and SaveSheet joins bitmaps into one PNG. Tests that start from the line set its
// state first and let Gather turn it into content.
COutlookContact ContactWithNumbers(int n) {
  COutlookContact c;
  c.Set(COutlookContact::FIRST_NAME, u"Ada");
  c.Set(COutlookContact::LAST_NAME, u"Lovelace");
  const int positions[] = {COutlookContact::MOBILE, COutlookContact::HOME, COutlookContact::BUSINESS,
                           COutlookContact::BUSINESS_FAX, COutlookContact::PAGER};
  const char16_t* numbers[] = {u"0171111", u"0302222", u"0403333", u"0894444", u"0695555"};
  // Position and number pair up by index, so n may be 0 to 5; a larger n would read past both
  // arrays. With n = 2 the contact has a mobile and a home number.
  for (int k = 0; k < n; ++k) c.Set(positions[k], numbers[k]);
  return c;
}

// Pixels of rect that differ from the background picture the panel shows.
int InkIn(const gdi::Bitmap& drawn, const gdi::Bitmap& background, const gdi::Rect& rect) {
  int ink = 0;
  // Right and bottom are exclusive, so two lines that meet at y 24 share no pixel row.
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) ink += drawn.GetPixel(x, y) != background.GetPixel(x, y);
  return ink;
}

class InfoPanel : public ::testing::Test {
 protected:
  // The order matters: the skin must be loaded before its panel rectangle is used, the panel gets
  // its line, skin and window before Create, and size must be known before Render can make a
  // bitmap for the background.
  void SetUp() override {
    InstallUiTextHooks(theTextStore);
    ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
    // A skin name left in the registry by an earlier run could make LoadChosen pick another skin.
    dRegKey::deleteKey(CDialerSkin::kSkinNameKey);
    ASSERT_TRUE(skin.LoadChosen());
    ASSERT_TRUE(host.Create(u"Dialer", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 240, 320}, nullptr, 0));
    panel.SetLine(&line);
    panel.SetSkin(&skin);
    panel.SetDialerWindow(&host);
    ASSERT_TRUE(panel.Create(skin.GetInfoPanelRect(), &host));
    size = panel.GetClientRect();
    background = Render({.state = DS_HANDED_OVER, .showIcons = false});
  }
  void TearDown() override { EXPECT_TRUE(driver.Failures().empty()); }

  // Draws off screen at the panel's client size, without going through the window's own painting.
  // The optional fit is handed on to Draw, which reports through it how many characters of the
  // number had room.
  gdi::Bitmap Render(const InfoPanelContent& content, size_t* fit = nullptr) {
    gdi::Bitmap b(size.Width(), size.Height(), 24);
    gdi::DC dc(&b);
    panel.Draw(dc, content, fit);
    return b;
  }
  // One PNG of panels side by side, two pixels apart, in rows of five.
  void SaveSheet(const std::string& name, const std::vector<gdi::Bitmap>& panels) {
    const int columns = std::min<int>(5, static_cast<int>(panels.size()));
    // Rounds up to whole rows: 12 panels give (12 + 4) / 5 = 3 rows, 6 panels give 2.
    const int rows = (static_cast<int>(panels.size()) + 4) / 5;
    gdi::Bitmap sheet(columns * (size.Width() + 2), rows * (size.Height() + 2), 24);
    // The grey shows in the gaps and in the unused cells of the last row.
    sheet.Fill(Rgb(128, 128, 128));
    gdi::DC dc(&sheet);
    // Panel 7 goes to column 7 % 5 = 2 and row 7 / 5 = 1.
    for (size_t k = 0; k < panels.size(); ++k)
      dc.BitBlt(static_cast<int>(k % 5) * (size.Width() + 2), static_cast<int>(k / 5) * (size.Height() + 2),
                size.Width(), size.Height(), panels[k], 0, 0, gdi::SRCCOPY);
    EXPECT_TRUE(sheet.SavePng(ui::TestDriver::ArtifactPath(name)));
  }
  // Lines and rows of a panel of this size (as the panel lays them out).
  gdi::Rect Line(int k) const {
    const int tops[] = {6, 24, 40}, bottoms[] = {24, 40, 56};
    return {0, tops[k], size.Width(), bottoms[k]};
  }

  // Members are destroyed in reverse order, so the panel goes before the host, line and skin it
  // holds pointers to, and the application goes last.
  ui::Application app;
  ui::TestDriver driver;
  CDialerSkin skin;
  CDialerLine line;
  ui::Window host;
  CInfoPanel panel;
  gdi::Rect size;
  gdi::Bitmap background;
};

TEST_F(InfoPanel, BackgroundIsTheSkinsPanelArea) {
  const gdi::Rect& r = skin.GetInfoPanelRect();
  EXPECT_EQ(size.Width(), r.Width());
  // The panel rectangle is in the coordinates of the skin picture, so a panel pixel is found there
  // by adding the rectangle's left and top.
  EXPECT_EQ(background.GetPixel(20, 30), skin.GetNormalPicture().GetPixel(r.left + 20, r.top + 30));
}

TEST(InfoPanelTalkTime, FormatsMinutesAndHoursWithinADay) {
  // The hours appear from 3600 seconds on. Whole days are dropped: 90061 is 86400 + 3661, which
  // leaves 1:01:01.
  const std::pair<int, const char16_t*> cases[] = {
      {0, u"0:00"}, {59, u"0:59"}, {60, u"1:00"}, {3599, u"59:59"}, {3600, u"1:00:00"}, {90061, u"1:01:01"},
      {86399, u"23:59:59"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(CInfoPanel::FormatTalkTime(seconds), text) << seconds;
}

TEST_F(InfoPanel, TalkTimerCountsAndHandsOverItsText) {
  platform::Clock::SetScale(0.2);
  panel.StartTalkTimer();
  EXPECT_EQ(panel.GetTalkTimeText(), u"0:00");
  EXPECT_TRUE(driver.RunUntil([&] { return panel.GetTalkTimeText() == u"0:02"; }, 60000));
  panel.StopTalkTimer();
  // The scale belongs to the clock class and not to this fixture, so it is put back to 1 before
  // the checks.
  platform::Clock::SetScale(1);
  const WString taken = panel.TakeTalkTime();
  // The timer may count once more between the end of the wait and the stop, so one second more is
  // accepted.
  EXPECT_TRUE(taken == u"0:02" || taken == u"0:03") << platform::Utf16ToUtf8(taken);
  // Taking the text also empties it, so a second reader gets nothing.
  EXPECT_EQ(panel.GetTalkTimeText(), u"");
}

TEST_F(InfoPanel, TextByState) {
  struct Shot {
    const char* what;
    InfoPanelContent content;
    std::vector<int> inkedLines;  // lines 0-2 that must show text
  };
  const Shot shots[] = {
      {"operator", {.state = DS_IDLE, .operatorName = u"Telekom"}, {0}},
      {"operator with a blank", {.state = DS_IDLE, .operatorName = u"Vodafone Deutschland GmbH"}, {0, 1}},
      {"operator of one long word", {.state = DS_SEARCH_IDLE, .operatorName = u"Telekommunikationsgesellschaft"},
       {0, 1}},
      {"calling", {.state = DS_CALLING}, {0}},
      {"caller with name", {.state = DS_RINGING, .callerName = u"Ada Lovelace", .callerNumber = u"+49171"}, {0, 2}},
      {"caller without name", {.state = DS_RINGING, .callerNumber = u"+4917112345678901234567"}, {0, 1, 2}},
      {"talking 59 s", {.state = DS_TALKING_IN, .talkTime = CInfoPanel::FormatTalkTime(59)}, {0, 2}},
      {"talking 3600 s", {.state = DS_TALKING_OUT, .talkTime = CInfoPanel::FormatTalkTime(3600)}, {0, 2}},
      {"talking 90061 s", {.state = DS_TALKING_OUT, .talkTime = CInfoPanel::FormatTalkTime(90061)}, {0, 2}},
      {"speed dial", {.state = DS_SPEED_DIAL, .speedDialName = u"Office at the harbour front"}, {0, 1}},
      {"last used", {.state = DS_LAST_USED, .lastUsedText = u"0301234567"}, {0}},
      {"handed over", {.state = DS_HANDED_OVER}, {}},
  };
  std::vector<gdi::Bitmap> sheet;
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.what);
    InfoPanelContent c = s.content;
    c.showIcons = false;
    gdi::Bitmap b = Render(c);
    // Checked both ways: a listed line must have ink, and a line not listed must match the
    // background exactly. The failure text counts lines from 1, inkedLines from 0.
    for (int k = 0; k < 3; ++k) {
      const bool inked = std::find(s.inkedLines.begin(), s.inkedLines.end(), k) != s.inkedLines.end();
      EXPECT_EQ(InkIn(b, background, Line(k)) > 0, inked) << "line " << k + 1;
    }
    sheet.push_back(std::move(b));
  }
  SaveSheet("dialer_info_panel_states", sheet);
}

TEST_F(InfoPanel, NumberGrowsNoLongerThanThreeLines) {
  line.SetState(DS_TYPING);
  line.SetNumber(u"0123456789");
  panel.Invalidate();
  ASSERT_TRUE(driver.SavePng(panel, ui::TestDriver::ArtifactPath("dialer_info_panel_short_number")));
  EXPECT_EQ(line.GetNumber(), u"0123456789");
  // Starts at the ten digits already there and adds one 8 at a time up to the limit; the check
  // after it proves that no edit was refused.
  for (size_t n = line.GetNumber().size(); n < CDialerLine::kMaxDialChars; ++n) line.EditNumber(u'8', 1);
  ASSERT_EQ(line.GetNumber().size(), CDialerLine::kMaxDialChars);
  size_t fit = 0;
  Render(panel.Gather(), &fit);
  // Unless fit is below the limit, nothing would be cut and the last checks would prove nothing.
  ASSERT_LT(fit, CDialerLine::kMaxDialChars);
  ASSERT_GT(fit, 20u);
  panel.Invalidate();
  ASSERT_TRUE(driver.SavePng(panel, ui::TestDriver::ArtifactPath("dialer_info_panel_three_lines")));
  // What does not fit is taken off the number that would be dialled.
  EXPECT_EQ(line.GetNumber().size(), fit);
  // The cut is made at the end, so the digits typed first stay.
  EXPECT_EQ(line.GetNumber().substr(0, 10), u"0123456789");
}

TEST_F(InfoPanel, CallerFromTheLine) {
  line.SetCallerNumber(u"+491711234567");
  line.SetState(DS_RINGING);
  const InfoPanelContent c = panel.Gather();
  EXPECT_EQ(c.callerNumber, u"+491711234567");
  // No name was given to the line, so the panel has the number alone to show.
  EXPECT_TRUE(c.callerName.empty());
  panel.Invalidate();
  EXPECT_TRUE(driver.SavePng(panel, ui::TestDriver::ArtifactPath("dialer_info_panel_caller")));
}

TEST(InfoPanelRows, StayWithinTheNumbersAndHighlightTheChosen) {
  for (int n : {1, 2, 3, 4, 5}) {
    // The index runs below 0 and past n, and the position one step outside 1 to 3 on both sides;
    // each combination must still give valid rows.
    for (int i = -7; i < 12; ++i)
      for (int p = 0; p <= 4; ++p) {
        int rows[3], highlight = -1;
        CInfoPanel::ContactRows(n, i, p, rows, &highlight);
        SCOPED_TRACE(testing::Message() << "n " << n << " i " << i << " p " << p);
        ASSERT_GE(highlight, 0);
        ASSERT_LT(highlight, std::min(n, 3));
        // Adding n before the second remainder keeps negative indexes in range: for n = 5 and i =
        // -7, -7 % 5 is -2, and (-2 + 5) % 5 is 3.
        EXPECT_EQ(rows[highlight], ((i % n) + n) % n);
        for (int r = 0; r < 3; ++r) {
          if (r < std::min(n, 3)) {
            EXPECT_GE(rows[r], 0);
            EXPECT_LT(rows[r], n);
          } else {
            // A row without a number is marked -1, so with n = 2 the third row is -1.
            EXPECT_EQ(rows[r], -1);
          }
        }
      }
  }
  int rows[3], highlight = -1;
  CInfoPanel::ContactRows(0, 0, 1, rows, &highlight);
  EXPECT_EQ(rows[0], -1);
  // Two numbers, the second chosen: the first in row 1, the chosen in row 2.
  CInfoPanel::ContactRows(2, 1, 2, rows, &highlight);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(rows[1], 1);
  EXPECT_EQ(highlight, 1);
  // Three numbers, Next from the last wraps to the first in row 3.
  CInfoPanel::ContactRows(3, 0, 3, rows, &highlight);
  EXPECT_EQ((std::vector<int>{rows[0], rows[1], rows[2]}), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(highlight, 2);
}

// Every (chosen, position) that Next and Previous reach from a fresh
// contact, drawn for 1, 2, 3 and 5 numbers.
TEST_F(InfoPanel, ContactRowsWhileCycling) {
  for (int n : {1, 2, 3, 5}) {
    SCOPED_TRACE(n);
    // This is the line's own object, so what Cycle changes here is what Gather reads below.
    CContactNumbers& numbers = line.ContactNumbers();
    numbers.LoadFromContact(ContactWithNumbers(n));
    ASSERT_EQ(numbers.GetCount(), n);
    line.SetState(DS_CONTACT);
    // Breadth first over the states Cycle reaches.
    std::set<std::pair<int, int>> seen;
    std::vector<std::vector<bool>> paths{{}};
    std::vector<gdi::Bitmap> sheet;
    // The loop goes by index because paths grows while it runs, which would invalidate iterators
    // into the vector.
    for (size_t k = 0; k < paths.size(); ++k) {
      // Each path is replayed from a freshly loaded contact, so the state reached depends on its
      // steps alone.
      numbers.LoadFromContact(ContactWithNumbers(n));
      for (bool forward : paths[k]) numbers.Cycle(forward);
      // A state seen before is neither drawn nor extended, which keeps the search from going round
      // in circles.
      if (!seen.insert({numbers.GetChosen(), numbers.GetPosition()}).second) continue;
      const InfoPanelContent c = panel.Gather();
      ASSERT_EQ(c.contactNumbers.size(), static_cast<size_t>(n));
      gdi::Bitmap b = Render(c);
      // The highlighted row is green behind the chosen number.
      int rows[3], highlight = 0;
      CInfoPanel::ContactRows(n, c.chosen, c.position, rows, &highlight);
      // Contact rows are 12 pixels high from y 24 on, so highlight 2 starts at y 48. The sample is
      // taken near the right edge, away from the text.
      const int rowTop = 24 + 12 * highlight;
      EXPECT_EQ(b.GetPixel(size.Width() - 2, rowTop + 1), CInfoPanel::kHighlight);
      EXPECT_EQ(rows[highlight], c.chosen);
      sheet.push_back(std::move(b));
      for (bool forward : {true, false}) {
        auto next = paths[k];
        next.push_back(forward);
        // A cap on path length as a second bound, should Cycle keep producing new states.
        if (next.size() <= 12) paths.push_back(next);
      }
    }
    // For three and five numbers each number can be chosen in each of the three rows: 3 * 3 = 9
    // and 5 * 3 = 15.
    const size_t reachable = n == 1 ? 1 : n == 2 ? 2 : n == 3 ? 9 : 15;
    EXPECT_EQ(seen.size(), reachable);
    SaveSheet("dialer_info_panel_contact_rows_" + std::to_string(n), sheet);
  }
}

TEST_F(InfoPanel, IconsByLevel) {
  // Levels -1 and 0 share an icon. The signal ids do not follow the level (1 gives 285, 2 gives
  // 283), so they cannot be computed by adding; the battery ids from level 0 up are 313 + level.
  const std::pair<int, uint32_t> signal[] = {{-1, 291}, {0, 291}, {1, 285}, {2, 283}, {3, 284}, {4, 282}};
  const std::pair<int, uint32_t> battery[] = {{-1, 313}, {0, 313}, {1, 314}, {2, 315}, {3, 316}, {4, 317}};
  for (const auto& [level, id] : signal) EXPECT_EQ(CInfoPanel::SignalIcon(level), id) << level;
  for (const auto& [level, id] : battery) EXPECT_EQ(CInfoPanel::BatteryIcon(level), id) << level;
  std::vector<gdi::Bitmap> sheet;
  for (int level = -1; level <= 4; ++level) {
    gdi::Bitmap b = Render({.state = DS_HANDED_OVER, .signalLevel = level, .batteryLevel = level});
    // Signal at x 10, battery ending at x 100, in the icon strip only.
    EXPECT_GT(InkIn(b, background, {10, 0, 30, 8}), 0);
    EXPECT_GT(InkIn(b, background, {83, 0, 100, 8}), 0);
    // Everything from y 8 down must equal the background, so the icons stay inside their strip.
    EXPECT_EQ(InkIn(b, background, {0, 8, size.Width(), size.Height()}), 0);
    sheet.push_back(std::move(b));
  }
  SaveSheet("dialer_info_panel_icons", sheet);
  // Without a link and a known network the signal shows no level.
  EXPECT_EQ(panel.Gather().signalLevel, -1);
}

TEST(ContactSearchRow, RowTheSessionNoLongerHasIsIgnored) {
  CContactNumbers numbers;
  numbers.LoadFromContact(ContactWithNumbers(2));
  EXPECT_FALSE(numbers.LoadFromSearchRow(40));
  EXPECT_FALSE(numbers.LoadFromSearchRow(-1));
  // A refused row must leave the contact loaded before it as it was, both numbers and name.
  EXPECT_EQ(numbers.GetCount(), 2);
  EXPECT_EQ(numbers.GetDisplayName(0), u"Ada Lovelace");
}

}  // namespace
