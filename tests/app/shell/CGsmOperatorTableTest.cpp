#include <gammu.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/shell/CGsmOperatorTable.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "tests/platform/text/TextFileFixtures.h"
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
  // "310 26" begins the preset too and comes first in the file, but the
  // whole code chooses.
  EXPECT_EQ(t.ChooseNetwork(nets), 1);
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

// Codes of which one begins another: the preset chooses the whole code.
TEST(CGsmOperatorTable, PresetChoosesTheWholeNetworkCode) {
  WriteTable(kPath,
             u"[GSM_Countries]\r208,France,33\r722,Argentina,54\r[GSM_Networks]\r"
             u"\"208 26\",NRJ\r\"208 260\",Other\r\"722 34\",Two\r\"722 340\",Three\r\"722 341\",Personal\r");
  struct Case {
    const char16_t* preset;
    const char16_t* chosen;
  } cases[] = {
      {u"208 26", u"208 26"},  {u"208 260", u"208 260"}, {u"722 34", u"722 34"},
      {u"722 340", u"722 340"}, {u"722 341", u"722 341"}, {u"722 34 ", u"722 34"},
      {u"722 342", u"722 34"},  // unknown: the country's first network
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.preset));
    CGsmOperatorTable t;
    ASSERT_TRUE(t.Load(kPath, c.preset));
    auto nets = t.NetworksOf(t.ChooseCountry(u""));
    int chosen = t.ChooseNetwork(nets);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(t.Networks()[nets[chosen]].code, c.chosen);
  }
}

// The shipped table, loaded the way the program loads it.
class ShippedGsmTable : public ::testing::Test {
 protected:
  void SetUp() override {
    auto shipped = std::filesystem::path(platform::ShippedDataDir()) / "GSM_country.txt";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << shipped;
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    std::filesystem::copy_file(shipped, *platform::ResolveDevicePath(kPath),
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(table_.Load(kPath, nullptr));
    for (size_t i = 0; i < table_.Countries().size(); ++i) countryOf_[table_.Countries()[i].code].push_back(i);
    for (const auto& n : table_.Networks()) networks_[n.code].push_back(n.name);
  }
  const CGsmOperatorTable::Country* Country(const WString& mcc) const {
    auto it = countryOf_.find(mcc);
    return it == countryOf_.end() ? nullptr : &table_.Countries()[it->second.front()];
  }
  CGsmOperatorTable table_;
  std::map<WString, std::vector<size_t>> countryOf_;
  std::map<WString, std::vector<WString>> networks_;
};

// libgammu's name of a network (UCS-2 big-endian in a static buffer), or
// empty when it has none (it answers "unknown").
WString GammuNetworkName(const std::string& code) {
  const unsigned char* p = GSM_GetNetworkName(code.c_str());
  WString out;
  for (; p && (p[0] || p[1]); p += 2) out.push_back(static_cast<char16_t>(p[0] << 8 | p[1]));
  if (out == u"unknown") return {};
  // The table's reader drops blanks around a field.
  size_t first = out.find_first_not_of(u' '), last = out.find_last_not_of(u' ');
  return first == WString::npos ? WString() : out.substr(first, last - first + 1);
}

// Every "mcc mnc" the provider database lists.
std::set<std::string> ProviderDatabaseCodes() {
  std::ifstream in("/usr/share/mobile-broadband-provider-info/serviceproviders.xml");
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto attribute = [](const std::string& tag, const char* name) {
    std::string key = std::string(name) + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos) return std::string();
    at += key.size();
    return tag.substr(at, tag.find('"', at) - at);
  };
  std::set<std::string> codes;
  for (size_t at = xml.find("<network-id"); at != std::string::npos; at = xml.find("<network-id", at + 1)) {
    std::string tag = xml.substr(at, xml.find('>', at) - at);
    codes.insert(attribute(tag, "mcc") + " " + attribute(tag, "mnc"));
  }
  return codes;
}

TEST_F(ShippedGsmTable, NamedCountriesAndOperators) {
  // Written out from the ITU's code lists, not from what builds the table.
  struct CountryCase {
    const char16_t* mcc;
    const char16_t* name;
    const char16_t* callingCode;
  } countries[] = {
      {u"202", u"Greece", u"30"},         {u"208", u"France", u"33"},
      {u"212", u"Monaco", u"377"},        {u"234", u"United Kingdom", u"44"},
      {u"250", u"Russian Federation", u"7"}, {u"262", u"Germany", u"49"},
      {u"266", u"Gibraltar", u"350"},     {u"290", u"Greenland", u"299"},
      {u"310", u"United States of America", u"1"}, {u"338", u"Jamaica", u"1"},
      {u"368", u"Cuba", u"53"},           {u"404", u"India", u"91"},
      {u"425", u"Israel", u"972"},        {u"460", u"China", u"86"},
      {u"505", u"Australia", u"61"},      {u"641", u"Uganda", u"256"},
      {u"722", u"Argentina", u"54"},      {u"736", u"Bolivia", u"591"},
  };
  for (const auto& c : countries) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.mcc));
    const auto* country = Country(c.mcc);
    ASSERT_NE(country, nullptr);
    EXPECT_EQ(countryOf_[c.mcc].size(), 1u);  // one line a code
    EXPECT_EQ(country->name, c.name);
    EXPECT_EQ(country->callingCode, c.callingCode);
  }
  // The network operators, not the resellers that use their networks.
  struct NetworkCase {
    const char16_t* code;
    const char16_t* name;
  } networks[] = {
      {u"262 01", u"Telekom"}, {u"262 02", u"Vodafone"}, {u"262 03", u"O2"},
      {u"234 20", u"3"},       {u"505 01", u"Telstra"},  {u"208 10", u"SFR"},
      {u"208 01", u"Orange"},  {u"460 00", u"China Mobile"}, {u"250 01", u"MTS"},
      {u"641 01", u"Airtel"},  {u"266 01", u"GibTel"},   {u"368 01", u"CUBACEL"},
      {u"736 02", u"Entel"},   {u"310 260", u"T-Mobile"}, {u"722 341", u"Personal"},
  };
  for (const auto& n : networks) {
    SCOPED_TRACE(platform::Utf16ToUtf8(n.code));
    ASSERT_EQ(networks_[n.code].size(), 1u);
    EXPECT_EQ(networks_[n.code][0], n.name);
    WString name;
    EXPECT_TRUE(table_.FindNetworkName(platform::Utf16ToUtf8(n.code).c_str(), name));
    EXPECT_EQ(name, n.name);
  }
  // Without a preset the device's calling code chooses: the main country
  // of a shared code, unless the locale names another country that has it.
  struct Calling {
    const char16_t* callingCode;
    const char16_t* localeCountry;
    const char16_t* country;
  } calling[] = {{u"1", u"", u"United States of America"},
                 {u"1", u"Canada", u"Canada"},
                 {u"1", u"CANADA", u"Canada"},
                 {u"1", u"Kazakhstan", u"United States of America"},  // not a country of +1
                 {u"7", u"", u"Russian Federation"},
                 {u"7", u"Kazakhstan", u"Kazakhstan"},
                 {u"44", u"", u"United Kingdom"}};
  for (const auto& c : calling) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.localeCountry));
    int i = table_.ChooseCountry(c.callingCode, c.localeCountry);
    ASSERT_GE(i, 0);
    EXPECT_EQ(table_.Countries()[i].name, c.country);
  }
}

TEST_F(ShippedGsmTable, EveryNetworkHasItsOperatorAndCountry) {
  // Every code of the provider database is there, under libgammu's
  // operator name where libgammu names one.
  size_t named = 0;
  for (const std::string& code : ProviderDatabaseCodes()) {
    SCOPED_TRACE(code);
    WString wide = platform::Utf8ToUtf16(code);
    ASSERT_EQ(networks_[wide].size(), 1u);
    EXPECT_FALSE(networks_[wide][0].empty());
  }
  for (const auto& [code, names] : networks_) {
    SCOPED_TRACE(platform::Utf16ToUtf8(code));
    ASSERT_EQ(names.size(), 1u);
    ASSERT_TRUE(code.size() == 6 || code.size() == 7);
    EXPECT_EQ(code[3], u' ');
    EXPECT_NE(Country(code.substr(0, 3)), nullptr);
    WString gammu = GammuNetworkName(platform::Utf16ToUtf8(code));
    // The table's fields cannot hold commas or quotes.
    if (gammu.empty() || gammu.find_first_of(u",\"") != WString::npos) continue;
    EXPECT_EQ(names[0], gammu);
    ++named;
  }
  EXPECT_GT(named, 2000u);
  EXPECT_GE(countryOf_.size(), 230u);
  for (const auto& c : table_.Countries()) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.code));
    EXPECT_EQ(countryOf_[c.code].size(), 1u);
    EXPECT_FALSE(c.name.empty());
    // Abkhazia dials through Russia's code; international operators have none.
    if (c.code == u"289" || c.code == u"901") continue;
    EXPECT_FALSE(c.callingCode.empty());
    EXPECT_EQ(c.callingCode.find_first_not_of(u"0123456789"), WString::npos);
  }
}

}  // namespace
