// The ".skn" reader on whole small files: one table of texts with what each
// must give.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/dialer/SkinLayout.h"
#include "platform/core/Text.h"

namespace {

std::string ButtonName(const SkinButton& b) { return std::string(b.name); }
gdi::Rect ButtonRect(const SkinButton& b) { return {b.left, b.top, b.right, b.bottom}; }

struct LayoutCase {
  const char* what;
  std::string text;
  std::function<void(const SkinLayout&)> check;
};

std::string Buttons(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "button: k" + std::to_string(i) + ", " + std::to_string(100 + i % 12) + ", 0, 0, 10, 10\n";
  return s;
}

TEST(SkinLayout, ReadsEveryLineKindAsTheFormatSays) {
  const LayoutCase cases[] = {
      {"comments, markers and blank lines are ignored",
       "; copyright: no\n   ;button: x, 101, 1, 2, 3, 4\n\n \t \nskin_start:\nskin_end:\nnonsense line\n",
       [](const SkinLayout& l) {
         EXPECT_EQ(l.buttonCount, 0);
         EXPECT_EQ(l.notice[0], 0);
       }},
      {"a button line after blanks and a tab",
       "  \tbutton: one, 101, 10, 60, 80, 100\n",
       [](const SkinLayout& l) {
         ASSERT_EQ(l.buttonCount, 1);
         EXPECT_EQ(ButtonName(l.buttons[0]), "one");
         EXPECT_EQ(l.buttons[0].commandId, 101);
         EXPECT_EQ(ButtonRect(l.buttons[0]), (gdi::Rect{10, 60, 80, 100}));
       }},
      {"a version holding blanks keeps the rest of the line",
       "version:   1.2 beta  3\r\ndesigner:\tA. N. Other\r\ncopyright: (c) 2003 Kelto\n",
       [](const SkinLayout& l) {
         EXPECT_EQ(platform::WString(l.version), u"1.2 beta  3");
         EXPECT_EQ(platform::WString(l.designer), u"A. N. Other");
         EXPECT_EQ(platform::WString(l.notice), u"(c) 2003 Kelto");
       }},
      {"comma and semicolon separators with blanks around them",
       "infopanelpos: 1 ,2;  3 ;\t4\nsearchboxpos:5,6,7,8\ncontactspos:   120\n",
       [](const SkinLayout& l) {
         EXPECT_EQ(l.infoPanel, (gdi::Rect{1, 2, 3, 4}));
         EXPECT_EQ(l.searchBox, (gdi::Rect{5, 6, 7, 8}));
         EXPECT_EQ(l.contactsTop, 120);
       }},
      {"two values separated only by blanks: the second loses its first character",
       "infopanelpos: 10 20, 30, 40\n",
       [](const SkinLayout& l) { EXPECT_EQ(l.infoPanel, (gdi::Rect{10, 0, 30, 40})); }},
      {"characters after a number are ignored, signs are read",
       "infopanelpos: 12px, -3, +40abc, 7.9\nbutton: two, 102x, 1a, 2b, 3c, 4d\n",
       [](const SkinLayout& l) {
         EXPECT_EQ(l.infoPanel, (gdi::Rect{12, -3, 40, 7}));
         ASSERT_EQ(l.buttonCount, 1);
         EXPECT_EQ(l.buttons[0].commandId, 102);
         EXPECT_EQ(ButtonRect(l.buttons[0]), (gdi::Rect{1, 2, 3, 4}));
       }},
      {"missing values are zero, huge ones saturate",
       "infopanelpos: 5\nsearchboxpos: 99999999999, -99999999999, 1, 2\n",
       [](const SkinLayout& l) {
         EXPECT_EQ(l.infoPanel, (gdi::Rect{5, 0, 0, 0}));
         EXPECT_EQ(l.searchBox.left, INT32_MAX);
         EXPECT_EQ(l.searchBox.top, INT32_MIN);
       }},
      {"over-long texts and names are cut to their fields",
       "copyright: " + std::string(300, 'c') + "\nversion: " + std::string(40, 'v') + "\ndesigner: " +
           std::string(100, 'd') + "\nbutton: " + std::string(40, 'n') + ", 103, 0, 0, 5, 5\n",
       [](const SkinLayout& l) {
         EXPECT_EQ(platform::WString(l.notice), platform::WString(127, u'c'));
         EXPECT_EQ(platform::WString(l.version), platform::WString(15, u'v'));
         EXPECT_EQ(platform::WString(l.designer), platform::WString(63, u'd'));
         ASSERT_EQ(l.buttonCount, 1);
         EXPECT_EQ(ButtonName(l.buttons[0]), std::string(15, 'n'));
       }},
      {"a 25th button is left out",
       Buttons(25),
       [](const SkinLayout& l) {
         ASSERT_EQ(l.buttonCount, 24);
         EXPECT_EQ(ButtonName(l.buttons[23]), "k23");
       }},
      {"only the dialer's commands are taken as button ids",
       "button: menu, 33059, 0, 0, 9, 9\nbutton: zero, 0, 0, 0, 9, 9\nbutton: a, 112, 0, 0, 9, 9\n"
       "button: b, 119, 0, 0, 9, 9\nbutton: c, 127, 0, 0, 9, 9\nbutton: net, 800, 0, 0, 9, 9\n"
       "button: hash, 111, 0, 0, 9, 9\nbutton: find, 126, 0, 0, 9, 9\nbutton: zero, 100, 0, 0, 9, 9\n",
       [](const SkinLayout& l) {
         ASSERT_EQ(l.buttonCount, 4);
         EXPECT_EQ(l.buttons[0].commandId, 800);
         EXPECT_EQ(l.buttons[1].commandId, 111);
         EXPECT_EQ(l.buttons[2].commandId, 126);
         EXPECT_EQ(l.buttons[3].commandId, 100);
       }},
      {"a last line without line end",
       "button: one, 101, 1, 2, 3, 4\nbutton: nine, 109, 5, 6, 7, 8",
       [](const SkinLayout& l) {
         ASSERT_EQ(l.buttonCount, 2);
         EXPECT_EQ(ButtonRect(l.buttons[1]), (gdi::Rect{5, 6, 7, 8}));
       }},
      {"a keyword further on does not name the line",
       "designer: Joe (copyright: 2003)\nxbutton: one, 101, 1, 2, 3, 4\n",
       [](const SkinLayout& l) {
         EXPECT_EQ(platform::WString(l.designer), u"Joe (copyright: 2003)");
         EXPECT_EQ(l.notice[0], 0);
         EXPECT_EQ(l.buttonCount, 0);
       }},
      {"a line longer than 511 characters is read in pieces",
       std::string(511 - 7, ';') + "button: one, 101, 1, 2, 3, 4\n",
       [](const SkinLayout& l) {
         // The first piece is a comment ending in "button:", the second
         // holds the values only and names nothing.
         EXPECT_EQ(l.buttonCount, 0);
       }},
      {"a piece boundary can start a line of its own",
       std::string(511, ' ') + "button: one, 101, 1, 2, 3, 4\n",
       [](const SkinLayout& l) { EXPECT_EQ(l.buttonCount, 1); }},
      {"OEM characters are widened, a NUL ends the line",
       std::string("copyright: caf\x82 \x9c\nversion: 1\0junk\n", 34),
       [](const SkinLayout& l) {
         EXPECT_EQ(platform::WString(l.notice), u"caf\u00e9 \u00a3");
         EXPECT_EQ(platform::WString(l.version), u"1");
       }},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    SkinLayout layout;
    std::memset(static_cast<void*>(&layout), 0x5A, sizeof layout);
    ParseSkinLayout(c.text, layout);
    c.check(layout);
  }
}

TEST(SkinLayout, ZeroFillsBeforeReading) {
  SkinLayout layout;
  ParseSkinLayout("button: one, 101, 1, 2, 3, 4\ncopyright: x\n", layout);
  ParseSkinLayout("version: 2\n", layout);
  EXPECT_EQ(layout.buttonCount, 0);
  EXPECT_EQ(layout.notice[0], 0);
  EXPECT_EQ(layout.infoPanel, gdi::Rect{});
}

}  // namespace
