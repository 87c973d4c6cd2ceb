// The message viewer: blink fields from markers, their drawing over the
// edit in both phases, the double tap and the tap-and-hold menu.
#include "app/sms/CSMSEdit.h"

#include <gtest/gtest.h>

#include "app/common/CSmsMessage.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;
using ui::Step;

namespace {

// Places a read-only viewer inside a probe window that records the commands it receives. The probe
// is passed for both windows of SetViewerMode, so forwarded and menu commands can be read from
// owner.commands.
class Viewer : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    ASSERT_TRUE(owner.Create(u"Owner", ui::WS_POPUP | ui::WS_VISIBLE, {0, 26, 240, 200}, nullptr, 0));
    ASSERT_TRUE(edit.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::ES_MULTILINE |
                                ui::ES_AUTOVSCROLL | ui::ES_READONLY,
                            {0, 0, 240, 120}, &owner, CSMSEdit::kViewerId));
    edit.SetViewerMode(&owner, &owner);
  }
  uitest::Probe owner;
  CSMSEdit edit;
};

TEST(SmsEditFields, MarkersPairUpOrAllAreDropped) {
  // Fields are start and end positions in the plain text, the end not included. "a", marker, "bc",
  // marker, "d", marker, "e", marker gives "abcde" with {1, 3} for "bc" and {4, 5} for "e". An odd
  // number of markers yields no field at all, and an empty pair yields none either. The literals
  // are split because \x would otherwise swallow letters such as b and c as hex digits.
  struct Case {
    const char16_t* text;
    const char16_t* plain;
    std::vector<std::pair<int, int>> fields;
  } cases[] = {
      {u"plain", u"plain", {}},
      {u"a\x0001" u"bc\x0001" u"d\x0001" u"e\x0001", u"abcde", {{1, 3}, {4, 5}}},
      {u"\x0001" u"odd\x0001" u"one\x0001", u"oddone", {}},
      {u"\x0001\x0001" u"empty", u"empty", {}},
  };
  for (const Case& c : cases) {
    WString plain;
    std::vector<std::pair<int, int>> fields;
    CSMSEdit::ParseFields(c.text, plain, fields);
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(fields, c.fields);
  }
}

TEST_F(Viewer, FieldsBlinkInBothPhasesAndTheTextComesBackWithMarkers) {
  // AddCR turns the line feed into the CR LF that the edit shows. The window text has no markers,
  // while GetText puts them back in their places.
  const WString text = CSmsMessage::AddCR(u"Meet at \x0001" u"noon\x0001 today\nat the \x0001" u"station\x0001");
  edit.SetText(text);
  EXPECT_EQ(edit.GetWindowText(), u"Meet at noon today\r\nat the station");
  EXPECT_EQ(edit.GetText(), text);
  EXPECT_TRUE(edit.IsBlinking());
  auto rects = edit.FieldRects();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_LT(rects[0].top, rects[1].top);  // the second field is on the second line
  ui::Rect on = rects[0];
  gdi::Color cover = gdi::GetSysColor(0);

  edit.SetBlinkPhase(1);
  gdi::Bitmap lit = uitest::PictureOf(driver, edit, "sms_viewer_blink_on");
  edit.SetBlinkPhase(0);
  gdi::Bitmap dark = uitest::PictureOf(driver, edit, "sms_viewer_blink_off");
  ASSERT_GT(lit.Width(), 0);
  ASSERT_GT(dark.Width(), 0);
  // One pixel is taken off each side so that the edge of the field does not count. In phase 1 the
  // inside has the cover colour within a tolerance of 8; in phase 0 the text shows through, so
  // some pixels must differ.
  ui::Rect inner{on.left + 1, on.top + 1, on.right - 1, on.bottom - 1};
  EXPECT_EQ(uitest::PixelsUnlike(lit, inner, cover, 8), 0);
  EXPECT_GT(uitest::PixelsUnlike(dark, inner, cover, 8), 0);

  // The timer turns the phase by itself.
  int phase = edit.BlinkPhase();
  // Waits for a change from the phase just read, because either phase may be current when the
  // timer fires.
  EXPECT_TRUE(driver.RunUntil([&] { return edit.BlinkPhase() != phase; }));
  edit.SetText(u"no fields");
  EXPECT_FALSE(edit.IsBlinking());
  EXPECT_TRUE(edit.FieldRects().empty());
}

TEST_F(Viewer, DoubleTapForwardsAndTapAndHoldOffersTheEditMenu) {
  edit.SetText(u"Some text");
  driver.DoubleTap(edit, {20, 10});
  driver.Pump();
  bool forwarded = false;
  // The probe may have recorded other commands too, so the whole list is searched instead of its
  // last entry.
  for (const auto& c : owner.commands) forwarded |= c.id == CSMSEdit::kForwardCommand;
  EXPECT_TRUE(forwarded);

  driver.Expect(Step::ForMenu().Choose(57642));
  driver.LongPress(edit, {20, 10});
  driver.Pump();
  auto menus = driver.LogOf(ui::TestDriver::Event::Kind::Menu);
  ASSERT_EQ(menus.size(), 1u);
  std::vector<uint32_t> ids;
  for (const auto& item : menus[0].menu) ids.push_back(item.id);
  // The order counts as well as the ids; the zeros are the separators between the groups.
  EXPECT_EQ(ids, (std::vector<uint32_t>{57643, 0, 57635, 57634, 57637, 57632, 0, 57642}));
  bool chosen = false;
  for (const auto& c : owner.commands) chosen |= c.id == 57642;
  EXPECT_TRUE(chosen);
}

}  // namespace
