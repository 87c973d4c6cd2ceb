#include <gtest/gtest.h>

#include "app/shell/CGsmOperatorTable.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "tests/app/shell/TextFileFixtures.h"
#include "tests/support/TestSupport.h"

using platform::WString;

namespace {

// Writes text as UTF-16LE (the text carries its own byte-order mark).
void WriteTable(const char16_t* devicePath, const std::u16string& text) {
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  auto host = platform::ResolveDevicePath(devicePath);
  ASSERT_TRUE(host);
  testsupport::WriteFileBytes(*host, textfixtures::Utf16Bytes(text, false));
}

const char16_t* kPath = u"\\Windows\\GSM_country.txt";

const std::u16string kChina =
    u"\uFEFF[GSM_Countries]\r\n"
    u"460,China,86\r\n"
    u"461,Other\r\n"
    u"[GSM_Networks]\r\n"
    u"\"460 00\",China Mobile\r\n"
    u"\"461 01\",Other\r\n"
    u"4600,No blank\r\n";

TEST(CGsmOperatorTable, PresetChoosesCountryAndItsNetworksOnly) {
  WriteTable(kPath, kChina);
  CGsmOperatorTable t;
  ASSERT_TRUE(t.Load(kPath, u"460 00"));
  ASSERT_EQ(t.Countries().size(), 2u);
  EXPECT_EQ(t.Countries()[1].callingCode, u"");  // code and name only
  int china = t.ChooseCountry(u"");
  EXPECT_EQ(china, 0);
  auto nets = t.NetworksOf(china);
  ASSERT_EQ(nets.size(), 1u);  // "4600" has no blank: never under 460
  EXPECT_EQ(t.Networks()[nets[0]].name, u"China Mobile");
  EXPECT_EQ(t.ChooseNetwork(nets), 0);

  WString name;
  EXPECT_TRUE(t.FindNetworkName("460 00", name));
  EXPECT_EQ(name, u"China Mobile");
  EXPECT_FALSE(t.FindNetworkName("460 0", name));
  EXPECT_FALSE(t.FindNetworkName("460 000", name));
}

TEST(CGsmOperatorTable, WithoutPresetTheCallingCodeChooses) {
  WriteTable(kPath, kChina);
  CGsmOperatorTable t;
  ASSERT_TRUE(t.Load(kPath, nullptr));
  EXPECT_EQ(t.ChooseCountry(u"86"), 0);
  EXPECT_EQ(t.ChooseCountry(u"49"), -1);
  EXPECT_EQ(t.ChooseCountry(u""), -1);  // an empty calling code matches nothing
  EXPECT_EQ(t.ChooseNetwork(t.NetworksOf(1)), 0);  // no preset: the first entry
  EXPECT_TRUE(t.NetworksOf(5).empty());
  EXPECT_EQ(t.ChooseNetwork({}), -1);
}

TEST(CGsmOperatorTable, LineAndFieldRules) {
  std::u16string text =
      u"262,Before any section,49\r"           // lines before a section are countries
      u"\r\n\r\n"                              // empty lines are skipped
      u"[GSM_Networks] trailing words\r"
      u"\uFEFF  \"262 01\",  \"T \"\"Mobile\"\r"  // BOM, blanks and quotes
      u"262 02\r"                              // name missing
      u"[GSM_Countries]\r"
      u"1,a,b,c,d\r" +
      std::u16string(300, u'x') + u"\r"  // cut to 255 characters
      u"999,Last line without CR";
  WriteTable(kPath, text);
  CGsmOperatorTable t;
  ASSERT_TRUE(t.Load(kPath, nullptr));
  ASSERT_EQ(t.Countries().size(), 3u);
  EXPECT_EQ(t.Countries()[0].name, u"Before any section");
  EXPECT_EQ(t.Countries()[1].callingCode, u"b");
  EXPECT_EQ(t.Countries()[2].code, std::u16string(255, u'x'));
  ASSERT_EQ(t.Networks().size(), 2u);
  EXPECT_EQ(t.Networks()[0].code, u"262 01");
  EXPECT_EQ(t.Networks()[0].name, u"T \"\"Mobile");  // no escapes: only the outer quotes go
  EXPECT_EQ(t.Networks()[1].name, u"");
}

TEST(CGsmOperatorTable, NextFieldTable) {
  struct Case {
    const char16_t* in;
    const char16_t* field;
    const char16_t* rest;
  } cases[] = {
      {u"a,b", u"a", u"b"},
      {u"  a  ,b", u"a", u"b"},
      {u"\"a b\",c", u"a b", u"c"},
      {u"\"a", u"a", u""},
      {u"a\"", u"a", u""},
      {u"\" a \",x", u" a", u"x"},    // quotes dropped, then trailing blanks cut
      {u"\"a\"  ,x", u"a\"", u"x"},  // a quote followed by blanks is not the last character
      {u"", u"", u""},
      {u",", u"", u""},
  };
  for (const auto& c : cases) {
    platform::WStringView cur = c.in;
    EXPECT_EQ(CGsmOperatorTable::NextField(cur), c.field) << platform::Utf16ToUtf8(c.in);
    EXPECT_EQ(cur, platform::WStringView(c.rest)) << platform::Utf16ToUtf8(c.in);
  }
}

TEST(CGsmOperatorTable, MissingFileLeavesTheTableEmpty) {
  CGsmOperatorTable t;
  EXPECT_FALSE(t.Load(u"\\Windows\\nothing.txt", u"460 00"));
  EXPECT_TRUE(t.Countries().empty());
  EXPECT_EQ(t.Preset()[0], 0);
}

TEST(CGsmOperatorTable, ThreeDigitNetworkCodesAndCodeCopies) {
  WriteTable(kPath,
             u"[GSM_Countries]\r310,United States,1\r[GSM_Networks]\r\"310 26\",Short\r\"310 260\",Three digits\r");
  CGsmOperatorTable t;
  ASSERT_TRUE(t.Load(kPath, u"310 260 and more"));
  EXPECT_EQ(platform::WString(t.Preset()), u"310 260");  // 7 characters kept
  auto nets = t.NetworksOf(t.ChooseCountry(u""));
  ASSERT_EQ(nets.size(), 2u);
  // "310 26" begins the preset too and comes first in the file.
  EXPECT_EQ(t.ChooseNetwork(nets), 0);
  WString name;
  EXPECT_TRUE(t.FindNetworkName("310 260", name));
  EXPECT_EQ(name, u"Three digits");

  char16_t buf[8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  t.GetNetworkCode(1, buf, 7);
  EXPECT_EQ(WString(buf), u"310 260");
  t.GetNetworkCode(1, buf, 3);
  EXPECT_EQ(WString(buf), u"310");
  t.GetNetworkCode(9, buf, 7);
  EXPECT_EQ(WString(buf), u"");
}

TEST(CGsmOperatorTable, ShippedTableIsComplete) {
  auto shipped = std::filesystem::path(platform::ShippedDataDir()) / "GSM_country.txt";
  ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  std::filesystem::copy_file(shipped, *platform::ResolveDevicePath(kPath),
                             std::filesystem::copy_options::overwrite_existing);
  CGsmOperatorTable t;
  ASSERT_TRUE(t.Load(kPath, u"460 00"));
  EXPECT_GT(t.Countries().size(), 100u);
  EXPECT_GT(t.Networks().size(), 500u);
  int china = t.ChooseCountry(u"");
  ASSERT_GE(china, 0);
  EXPECT_EQ(t.Countries()[china].name, u"China");
  EXPECT_EQ(t.Countries()[china].callingCode, u"86");
  auto nets = t.NetworksOf(china);
  ASSERT_FALSE(nets.empty());
  EXPECT_EQ(t.Networks()[nets[t.ChooseNetwork(nets)]].code, u"460 00");
  WString name;
  EXPECT_TRUE(t.FindNetworkName("262 01", name));  // Germany's first network
  size_t threeDigit = 0, unlisted = 0;
  for (size_t i = 0; i < t.Networks().size(); ++i) {
    const auto& code = t.Networks()[i].code;
    ASSERT_GE(code.size(), 6u);
    EXPECT_EQ(code[3], u' ');
    if (code.size() == 7) ++threeDigit;
    bool listed = false;
    for (size_t c = 0; c < t.Countries().size() && !listed; ++c)
      if (code.starts_with(t.Countries()[c].code + u" ")) listed = true;
    if (!listed) ++unlisted;
  }
  EXPECT_GT(threeDigit, 10u);
  EXPECT_EQ(unlisted, 0u);
}

}  // namespace
