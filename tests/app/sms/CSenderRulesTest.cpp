// The Write SMS dialog's rules without a window: the counter, the flash
// class, the signature, typed recipients; and the editor's blink fields:
// the "*" rule and how an edit moves, clips or drops them.
#include <gtest/gtest.h>

#include "app/sms/CSMSEdit.h"
#include "app/sms/CSenderDlg.h"
#include "tests/app/sms/SenderCases.h"
#include "tests/platform/ui/UiTestUtil.h"

using platform::WString;
using Fields = CSMSEdit::FieldList;

namespace {

TEST(SenderRules, TheCounterCountsWhatTheStoreFiles) {
  for (const auto& c : sendertest::CounterCases()) {
    SCOPED_TRACE(c.name);
    auto count = CSenderDlg::CountText(CSenderDlg::FiledText(sendertest::OpeningText(c)), c.type);
    EXPECT_EQ(platform::FormatText(u"%d[%d]", count.characters, count.parts), c.counter);
    EXPECT_EQ(count.parts, c.pdus);
  }
  auto empty = CSenderDlg::CountText(u"", CSenderDlg::kTypeText);
  EXPECT_EQ(empty.characters, 0);
  EXPECT_EQ(empty.parts, 0);
}

TEST(SenderRules, SignatureOnAndOff) {
  struct Case {
    const char16_t* text;
    bool on;
    const char16_t* result;
  } cases[] = {
      {u"Hi", true, u"Hi\r\nAnna"},
      {u"Hi\r\nAnna", true, u"Hi\r\nAnna"},  // opened twice on one text
      {u"Hi\r\nANNA", true, u"Hi\r\nANNA"},  // another case is the same signature
      {u"Hi\r\nAnna", false, u"Hi"},
      {u"Hi\nanna", false, u"Hi"},
      {u"Hi", false, u"Hi"},
      {u"Anna", true, u"Anna\r\nAnna"},  // a first line is no signature line
      {u"Hi\r\nAnna Maria", true, u"Hi\r\nAnna Maria\r\nAnna"},
      {u"", true, u"\r\nAnna"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CSenderDlg::ApplySignature(c.text, u"Anna", c.on), c.result) << platform::Utf16ToUtf8(c.text);
    EXPECT_EQ(CSenderDlg::ApplySignature(CSenderDlg::ApplySignature(c.text, u"Anna", c.on), u"Anna", c.on), c.result);
  }
  EXPECT_EQ(CSenderDlg::ApplySignature(u"Hi", u"", true), u"Hi");
}

TEST(SenderRules, TypedRecipientsArePiecesBetweenCommasAndSemicolons) {
  struct Case {
    const char16_t* text;
    std::vector<WString> numbers;
  } cases[] = {
      {u"0171;0172", {u"0171", u"0172"}},
      {u"0171; 0172", {u"0171", u" 0172"}},  // pieces are not trimmed
      {u"0171,,0172", {u"0171", u"0172"}},
      {u";,", {}},
      {u"Mum", {u"Mum"}},
  };
  for (const Case& c : cases) {
    CNameNumberArray out;
    CSenderDlg::ParseRecipientText(c.text, out);
    std::vector<WString> numbers;
    for (const NameNumber& r : out) {
      EXPECT_TRUE(r.name.empty());
      numbers.push_back(r.number);
    }
    EXPECT_EQ(numbers, c.numbers) << platform::Utf16ToUtf8(c.text);
  }
  CNameNumberArray two;
  two.Add({u"Anna", u"0171"});
  EXPECT_EQ(CSenderDlg::RecipientsDisplay(two), u"Anna(0171)");
  two.Add({u"", u"0172"});
  EXPECT_EQ(CSenderDlg::RecipientsDisplay(two), u"Anna(0171),...");
  EXPECT_EQ(CSenderDlg::RecipientsDisplay(CNameNumberArray()), u"");
}

TEST(BlinkFields, TheStarRule) {
  struct Case {
    const char* name;
    Fields before;
    int a, b;
    Fields after;
  } cases[] = {
      {"new", {}, 2, 5, {{2, 5}}},
      {"equal removes", {{2, 5}}, 2, 5, {}},
      {"same start, shorter", {{2, 8}}, 2, 5, {{5, 8}}},
      {"inside cuts in two", {{2, 8}}, 4, 6, {{2, 4}, {6, 8}}},
      {"inside up to the end", {{2, 8}}, 4, 8, {{2, 4}}},
      {"containing joins", {{3, 5}}, 2, 8, {{2, 8}}},
      {"overlapping joins", {{2, 5}}, 4, 8, {{2, 8}}},
      {"overlapping from the left", {{4, 8}}, 2, 5, {{2, 8}}},
      {"touching joins", {{2, 5}}, 5, 8, {{2, 8}}},
      {"touching on the left", {{5, 8}}, 2, 5, {{2, 8}}},
      {"over two fields", {{1, 3}, {5, 7}, {10, 12}}, 2, 6, {{1, 7}, {10, 12}}},
      {"apart", {{0, 1}}, 3, 4, {{0, 1}, {3, 4}}},
  };
  for (const Case& c : cases) {
    Fields f = c.before;
    CSMSEdit::ToggleField(f, c.a, c.b);
    EXPECT_EQ(f, c.after) << c.name;
  }
  // The same selection twice: first added, then removed.
  Fields f;
  CSMSEdit::ToggleField(f, 1, 4);
  CSMSEdit::ToggleField(f, 1, 4);
  EXPECT_TRUE(f.empty());
}

// The edit rule through the editor itself: the text with markers, a
// selection replaced as the user types over it, the text with markers.
class Editor : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    ASSERT_TRUE(owner.Create(u"Owner", ui::WS_POPUP | ui::WS_VISIBLE, {0, 26, 240, 200}, nullptr, 0));
    edit.AllowFixedPitch(true);
    ASSERT_TRUE(edit.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::WS_VSCROLL | ui::ES_MULTILINE |
                                ui::ES_AUTOVSCROLL,
                            {0, 0, 240, 120}, &owner, 1011));
  }
  uitest::Probe owner;
  CSMSEdit edit;
};

TEST_F(Editor, EditsKeepTheFieldsInsideTheText) {
  // "|" stands for a marker.
  auto marked = [](const char16_t* s) {
    WString out(s);
    for (char16_t& c : out)
      if (c == u'|') c = CSMSEdit::kMarker;
    return out;
  };
  struct Case {
    const char* name;
    const char16_t* before;
    int a, b;
    const char16_t* typed;
    const char16_t* after;
  } cases[] = {
      {"insert before", u"ab|cd|ef", 1, 1, u"X", u"aXb|cd|ef"},
      {"insert at the start", u"ab|cd|ef", 2, 2, u"X", u"abX|cd|ef"},
      {"insert inside", u"ab|cd|ef", 3, 3, u"X", u"ab|cXd|ef"},
      {"insert at the end", u"ab|cd|ef", 4, 4, u"X", u"ab|cdX|ef"},
      {"insert after", u"ab|cd|ef", 5, 5, u"X", u"ab|cd|eXf"},
      {"delete across the start", u"ab|cd|ef", 1, 3, u"", u"a|d|ef"},
      {"replace across the start", u"ab|cd|ef", 1, 3, u"XY", u"aXY|d|ef"},
      {"delete across the end", u"ab|cd|ef", 3, 5, u"", u"ab|c|f"},
      {"replace across the end", u"ab|cd|ef", 3, 5, u"XY", u"ab|cXY|f"},
      {"delete the whole field", u"ab|cd|ef", 2, 4, u"", u"abef"},
      {"replace the whole field", u"ab|cd|ef", 2, 4, u"XYZ", u"abXYZef"},
      {"replace more than the field", u"ab|cd|ef", 1, 5, u"X", u"aXf"},
      {"replace all with a shorter text", u"ab|cdef|gh|ij|", 0, 10, u"k", u"k"},
      {"delete between two fields", u"|ab|cd|ef|", 1, 5, u"", u"|a||f|"},
      {"delete the end of the text", u"ab|cdef|", 3, 6, u"", u"ab|c|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit.SetText(marked(c.before));
    edit.SetSel(c.a, c.b);
    edit.ReplaceSel(c.typed);
    EXPECT_EQ(edit.GetText(), marked(c.after));
    for (auto [s, e] : edit.Fields()) {
      EXPECT_LT(s, e);
      EXPECT_LE(e, static_cast<int>(edit.PlainText().size()));
    }
  }
  // Typed as by the user: the fields follow too.
  edit.SetText(marked(u"ab|cd|"));
  edit.SetSel(4, 4);
  driver.Type(edit, u"x");
  EXPECT_EQ(edit.GetText(), marked(u"ab|cdx|"));
}

TEST_F(Editor, TheStarTogglesTheSelectionAndBlinkingFollowsTheFields) {
  edit.SetText(u"Meet me at noon");
  EXPECT_FALSE(edit.ToggleField());  // no selection
  edit.SetSel(11, 15);
  EXPECT_TRUE(edit.ToggleField());
  EXPECT_EQ(edit.GetText(), u"Meet me at \x0001" u"noon\x0001");
  EXPECT_TRUE(edit.IsBlinking());
  EXPECT_TRUE(edit.ToggleField());
  EXPECT_EQ(edit.GetText(), u"Meet me at noon");
  EXPECT_FALSE(edit.IsBlinking());
  // An unpaired marker shows no field.
  edit.SetText(u"a\x0001" u"b\x0001" u"c\x0001");
  EXPECT_TRUE(edit.Fields().empty());
  EXPECT_EQ(edit.GetText(), u"abc");
  // Destroyed, it stops.
  edit.SetText(u"\x0001" u"on\x0001");
  EXPECT_TRUE(edit.IsBlinking());
  edit.DestroyWindow();
  EXPECT_FALSE(edit.IsBlinking());
}

TEST_F(Editor, FixedPitchWhenAllowed) {
  gdi::Font system = edit.GetFont();
  edit.UseFixedPitch(true);
  EXPECT_TRUE(edit.IsFixedPitch());
  EXPECT_EQ(edit.GetFont().face, CSMSEdit::kFixedPitchFace);
  EXPECT_EQ(edit.GetFont().height, system.height);
  edit.UseFixedPitch(false);
  EXPECT_EQ(edit.GetFont(), system);
}

}  // namespace
