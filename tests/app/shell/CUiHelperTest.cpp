/*
 * Exercises the shell's text, file-name and request helpers, the letter bar's key arithmetic and
 * the filter for web links, without opening a window. Most tests run a table of inputs through one
 * function and print the input when a case fails. Helpers with a user switch read it from the
 * registry, so their tests write the value before each call. File tests create real files behind
 * device paths, because the helpers look at what exists there.
 */
#include <gtest/gtest.h>

#include "app/shell/CLetterBar.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/HelpViewer.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "tests/support/TestSupport.h"

using platform::WString;

namespace {

void SetMainDword(const char16_t* name, uint32_t v) {
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.SetDword(*reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo"), name, v), platform::RegResult::Ok);
}

// The file needs some content but its value plays no part. A failed ASSERT leaves only this
// function, so the calling test would carry on without the file.
void TouchDeviceFile(const char16_t* devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  ASSERT_TRUE(host);
  std::filesystem::create_directories(std::filesystem::path(*host).parent_path());
  testsupport::WriteFileBytes(*host, {1});
}

// Separators go whether the switch is on or off; the switch only decides about one leading zero.
// "0170 123 45" first becomes "017012345" and then "17012345", while a number starting with two
// zeros, the international prefix, stays whole.
TEST(CUiHelper, ApplyRemove0) {
  CUiHelper h;
  struct Case {
    uint32_t remove0;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {1, u"0170 123 45", u"17012345"},  // more than four characters, one leading zero
      {1, u"00491701234", u"00491701234"},
      {1, u"0123", u"0123"},             // four characters keep their zero
      {1, u"+49 (0)30-1234", u"+490301234"},
      {1, u"*100#", u"100"},             // only "+" and digits
      {0, u"0170 123 45", u"017012345"},
  };
  for (const auto& c : cases) {
    SetMainDword(u"Remove0", c.remove0);
    // The output is replaced here, so the old text must vanish. ApplyRemoveX takes its arguments
    // in the opposite order and appends instead.
    WString out = u"junk";
    h.ApplyRemove0(out, c.in);
    EXPECT_EQ(out, c.out) << platform::Utf16ToUtf8(c.in);
  }
}

// With the switch on, the zero of a bracketed "(0)" goes with its brackets: "+49 (0)30" gives
// "+4930". With it off only the brackets go, giving "+49030". Unlike ApplyRemove0, this one keeps
// "*" and "#".
TEST(CUiHelper, ApplyRemoveXAppends) {
  CUiHelper h;
  struct Case {
    uint32_t removeX;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {1, u"+49 (0)30 1234-56", u"+4930123456"},
      {1, u"(0)(0)1", u"01"},  // only the first group loses its zero
      {1, u"*31#(1)", u"*31#1"},
      {0, u"+49 (0)30 1234-56", u"+49030123456"},
  };
  for (const auto& c : cases) {
    SetMainDword(u"RemoveX", c.removeX);
    WString out = u">";
    h.ApplyRemoveX(c.in, out);
    EXPECT_EQ(out, WString(u">") + c.out) << platform::Utf16ToUtf8(c.in);
  }
}

// This only checks and changes nothing, so separators make a string fail. Both "W" and "w" pass,
// but of the pause letters only the small "p" does. An empty string passes, so a caller that needs
// a number must test for that itself.
TEST(CUiHelper, IsDialString) {
  struct Case {
    const char16_t* in;
    bool ok;
  } cases[] = {{u"+49170123", true}, {u"*#06#", true}, {u"123W45w6p7", true}, {u"123P4", false},
               {u"12 34", false},    {u"12-34", false}, {u"", true},            {u"12;", false}};
  for (const auto& c : cases) EXPECT_EQ(CUiHelper::IsDialString(c.in), c.ok) << platform::Utf16ToUtf8(c.in);
}

TEST(CUiHelper, FileNames) {
  WString ext;
  CUiHelper::GetFileExtension(ext, u"Logo.bmp");
  EXPECT_EQ(ext, u"bmp");
  // The extension starts after the first point, not the last.
  CUiHelper::GetFileExtension(ext, u"archive.tar.gz");
  EXPECT_EQ(ext, u"tar.gz");
  // A name without a point must clear the "tar.gz" left from the call before.
  CUiHelper::GetFileExtension(ext, u"README");
  EXPECT_EQ(ext, u"");
  WString path = u"\\My Documents\\Logo.bmp";
  CUiHelper::StripFolder(path);
  EXPECT_EQ(path, u"Logo.bmp");
  path = u"Logo.bmp";
  CUiHelper::StripFolder(path);
  EXPECT_EQ(path, u"Logo.bmp");
}

// Numbering starts at 2 and goes in front of the extension. Logo.bmp and Logo(2).bmp are both
// taken, so the search ends at Logo(3).bmp.
TEST(CUiHelper, MakeUniqueFileName) {
  CUiHelper h;
  TouchDeviceFile(u"\\My Documents\\Logo.bmp");
  TouchDeviceFile(u"\\My Documents\\Logo(2).bmp");
  WString out;
  EXPECT_EQ(h.MakeUniqueFileName(u"\\My Documents\\Logo.bmp", out), CUiHelper::NAME_CHANGED);
  EXPECT_EQ(out, u"\\My Documents\\Logo(3).bmp");
  // The output is filled for a free name too, so callers can use it without looking at the result.
  EXPECT_EQ(h.MakeUniqueFileName(u"\\My Documents\\Free.bmp", out), CUiHelper::NAME_FREE);
  EXPECT_EQ(out, u"\\My Documents\\Free.bmp");

  // A folder with a point does not lend the file its "extension".
  TouchDeviceFile(u"\\My.Pictures\\Logo.bmp");
  EXPECT_EQ(h.MakeUniqueFileName(u"\\My.Pictures\\Logo.bmp", out), CUiHelper::NAME_CHANGED);
  EXPECT_EQ(out, u"\\My.Pictures\\Logo(2).bmp");
  TouchDeviceFile(u"\\My.Pictures\\Notes");
  EXPECT_EQ(h.MakeUniqueFileName(u"\\My.Pictures\\Notes", out), CUiHelper::NAME_CHANGED);
  EXPECT_EQ(out, u"\\My.Pictures\\Notes(2)");
}

// Either the exchange file or the registry key counts as a request, so each is set and removed by
// itself. The first check needs both to be absent at the start.
TEST(CUiHelper, ExternalRequests) {
  EXPECT_FALSE(CUiHelper::HasExternalRequest());
  TouchDeviceFile(kExchangeFile);
  EXPECT_TRUE(CUiHelper::HasExternalRequest());
  std::filesystem::remove(*platform::ResolveDevicePath(kExchangeFile));
  EXPECT_FALSE(CUiHelper::HasExternalRequest());
  auto& reg = platform::Registry::Instance();
  EXPECT_TRUE(reg.CreateKey(kDialerOidKey));
  EXPECT_TRUE(CUiHelper::HasExternalRequest());
  (void)reg.DeleteKey(kDialerOidKey);  // may be missing already
  EXPECT_FALSE(CUiHelper::HasExternalRequest());
}

TEST(CUiHelper, SmsCenterAndStrings) {
  CUiHelper h;
  // Constructing a helper is enough to make it the one theUiHelper points to.
  EXPECT_EQ(theUiHelper, &h);
  WString text = u"junk";
  // The flag gives the direction: true reads into the text, false stores from it. Reading before
  // anything is stored empties the text.
  h.AccessSmsCenter(true, text);
  EXPECT_EQ(text, u"");
  WString number = u"+491722270333";
  h.AccessSmsCenter(false, number);
  h.AccessSmsCenter(true, text);
  EXPECT_EQ(text, number);
  SetStringOrEmpty(nullptr, text);
  EXPECT_EQ(text, u"");
  SetStringOrEmpty(u"x", text);
  EXPECT_EQ(text, u"x");
  // No language file is open, so these are the built-in texts.
  EXPECT_EQ(LoadText(65119), u"Quitting...");
  EXPECT_EQ(LoadText(65280), u"void");
}

TEST(CLetterBar, EveryPixelMapsToAKey) {
  // 240 does not divide evenly by nine keys, 9 gives each key one pixel, and 8 and 1 leave some
  // keys without any.
  for (int width : {240, 100, 9, 8, 1}) {
    int last = -1;
    for (int x = 0; x < width; ++x) {
      int key = CLetterBar::KeyAt(x, width);
      ASSERT_GE(key, 0) << width << " " << x;
      ASSERT_LT(key, CLetterBar::kKeys);
      ASSERT_GE(key, last);  // keys run left to right
      ASSERT_GE(x, CLetterBar::KeyLeft(key, width));
      // For the last key this asks for KeyLeft(kKeys), so KeyLeft must accept one past the end and
      // return the right edge of the bar.
      ASSERT_LT(x, CLetterBar::KeyLeft(key + 1, width));
      last = key;
    }
    EXPECT_EQ(CLetterBar::KeyAt(width, width), -1);
    EXPECT_EQ(CLetterBar::KeyAt(-1, width), -1);
  }
  EXPECT_EQ(CLetterBar::KeyAt(239, 240), 8);  // the pixels past 9 x 26 belong to the last key
  EXPECT_EQ(CLetterBar::KeyAt(0, 0), -1);     // an empty bar divides nothing by zero
}

// Each further tap on the same key drops the first remaining letter, and after the last one the
// full group returns.
TEST(CLetterBar, TapsWalkTheLettersOfAKey) {
  CLetterBar bar;
  EXPECT_EQ(bar.Tap(1), u"cde");
  EXPECT_EQ(bar.Tap(1), u"de");
  EXPECT_EQ(bar.Tap(1), u"e");
  EXPECT_EQ(bar.Tap(1), u"cde");
  EXPECT_EQ(bar.Tap(0), u"#ab");  // another key starts at its first letter
  EXPECT_EQ(bar.Tap(0), u"ab");
  EXPECT_EQ(bar.Tap(8), u"xyz");
  // A key outside the bar gives no letters and leaves the chosen key as it was.
  EXPECT_EQ(bar.Tap(9), u"");
  EXPECT_EQ(bar.ChosenKey(), 8);
}

TEST(HelpViewer, OnlyWebAddressesAreOpened) {
  struct Case {
    const char16_t* in;
    const char* target;
  } cases[] = {
      {u"www.example.com", "http://www.example.com"},
      {u"WWW.Example.com/a?b=c", "http://WWW.Example.com/a?b=c"},
      {u"https://example.com/x#y", "https://example.com/x#y"},
      {u"file:///etc/passwd", ""},
      {u"--help", ""},
      {u"www.example.com --new-window", ""},
      {u"javascript:alert(1)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WebLinkTarget(c.in), c.target) << platform::Utf16ToUtf8(c.in);
}

}  // namespace
