#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "tests/support/TestSupport.h"

using namespace platform;

TEST(Registry, KeysAreFoundWithoutCaseAndEnumerateInCreationOrder) {
  auto& r = Registry::Instance();
  EXPECT_FALSE(r.KeyExists(u"SOFTWARE\\Kelto\\Kalumo"));
  EXPECT_FALSE(r.KeyExists(u"SOFTWARE\\Kelto\\Kalumo"));  // exists does not create
  auto k = r.CreateKey(u"SOFTWARE\\Kelto\\Kalumo");
  ASSERT_TRUE(k);
  EXPECT_EQ(*r.OpenKey(u"software\\KELTO\\kalumo"), *k);
  EXPECT_TRUE(r.CreateKey(u"SOFTWARE\\Kelto\\Zeta"));
  EXPECT_TRUE(r.CreateKey(u"SOFTWARE\\Kelto\\Alpha"));
  auto parent = r.OpenKey(u"SOFTWARE\\KELTO");
  EXPECT_EQ(*r.SubKeyNames(*parent), (std::vector<WString>{u"Kalumo", u"Zeta", u"Alpha"}));
}

TEST(Registry, TypedValuesAndWrongTypes) {
  auto& r = Registry::Instance();
  auto k = *r.CreateKey(u"SOFTWARE\\Kelto\\Dorsan");
  EXPECT_EQ(r.SetDword(k, u"EchoOn", 1), RegResult::Ok);
  EXPECT_EQ(r.SetString(k, u"Name", u"Gr\u00fc\u00df"), RegResult::Ok);
  EXPECT_EQ(r.SetValue(k, u"Blob", RegType::Binary, {1, 0, 2}), RegResult::Ok);
  EXPECT_EQ(r.SetDword(k, u"echoon", 7), RegResult::Ok);  // same value, keeps its place
  uint32_t v = 0;
  EXPECT_EQ(r.GetDword(k, u"ECHOON", &v), RegResult::Ok);
  EXPECT_EQ(v, 7u);
  WString s;
  EXPECT_EQ(r.GetString(k, u"name", &s), RegResult::Ok);
  EXPECT_EQ(s, u"Gr\u00fc\u00df");
  EXPECT_EQ(r.GetDword(k, u"Name", &v), RegResult::WrongType);
  EXPECT_EQ(r.GetString(k, u"EchoOn", &s), RegResult::WrongType);
  EXPECT_EQ(r.GetDword(k, u"Missing", &v), RegResult::NotFound);
  EXPECT_EQ(*r.ValueNames(k), (std::vector<WString>{u"echoon", u"Name", u"Blob"}));
  EXPECT_EQ(r.DeleteValue(k, u"NAME"), RegResult::Ok);
  EXPECT_EQ(r.DeleteValue(k, u"NAME"), RegResult::NotFound);
}

// Each commit is a sync of the registry's log: a value written again as it
// stands (the program's start writes back much of what it read) must not
// make one, while a change of data, type or the name's case still does.
TEST(Registry, AValueWrittenAsItStandsCommitsNothing) {
  auto& r = Registry::Instance();
  auto k = *r.CreateKey(u"SOFTWARE\\Kelto\\Same");
  const std::string log = KalumoHome() + "/registry.db-wal";
  auto logSize = [&] { return std::filesystem::file_size(log); };
  ASSERT_EQ(r.SetString(k, u"Last", u"\\My Documents\\Phone.klf"), RegResult::Ok);
  ASSERT_EQ(r.SetDword(k, u"Page", 3), RegResult::Ok);
  ASSERT_EQ(r.SetValue(k, u"Empty", RegType::Binary, {}), RegResult::Ok);
  const auto before = logSize();
  EXPECT_EQ(r.SetString(k, u"Last", u"\\My Documents\\Phone.klf"), RegResult::Ok);
  EXPECT_EQ(r.SetDword(k, u"Page", 3), RegResult::Ok);
  EXPECT_EQ(r.SetValue(k, u"Empty", RegType::Binary, {}), RegResult::Ok);
  EXPECT_EQ(logSize(), before);

  struct Change {
    const char16_t* name;
    RegType type;
    std::vector<uint8_t> data;
  };
  const Change changes[] = {
      {u"Page", RegType::Dword, {4, 0, 0, 0}},  // other data
      {u"Page", RegType::Binary, {4, 0, 0, 0}},  // other type
      {u"PAGE", RegType::Binary, {4, 0, 0, 0}},  // the name's case
  };
  for (const Change& c : changes) {
    const auto size = logSize();
    EXPECT_EQ(r.SetValue(k, c.name, c.type, c.data), RegResult::Ok);
    EXPECT_GT(logSize(), size) << platform::Utf16ToUtf8(c.name);
    RegType type;
    std::vector<uint8_t> data;
    ASSERT_EQ(r.GetValue(k, u"page", &type, &data), RegResult::Ok);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(data, c.data);
  }
  EXPECT_EQ(*r.ValueNames(k), (std::vector<WString>{u"Last", u"PAGE", u"Empty"}));
}

TEST(Registry, RecursiveDeleteInvalidatesKeys) {
  auto& r = Registry::Instance();
  auto leaf = *r.CreateKey(u"A\\B\\C");
  EXPECT_EQ(r.SetDword(leaf, u"x", 1), platform::RegResult::Ok);
  EXPECT_TRUE(r.DeleteKey(u"a"));
  EXPECT_FALSE(r.KeyExists(u"A\\B"));
  EXPECT_EQ(r.SetDword(leaf, u"x", 2), RegResult::NotFound);
  EXPECT_FALSE(r.SubKeyNames(leaf).has_value());
  EXPECT_FALSE(r.DeleteKey(u"A"));
  EXPECT_FALSE(r.DeleteKey(u""));  // the root stays
}

TEST(Registry, AKeyIsReplacedWithItsStringsAsOneOrNotAtAll) {
  auto& r = Registry::Instance();
  const WString path = u"SOFTWARE\\Kelto\\Kalumo\\FUMessage";
  auto values = [&] {
    std::vector<std::pair<WString, WString>> out;
    auto k = r.OpenKey(path);
    if (!k) return out;
    const std::vector<WString> names = *r.ValueNames(*k);
    for (const WString& name : names) {
      WString text;
      EXPECT_EQ(r.GetString(*k, name, &text), platform::RegResult::Ok);
      out.emplace_back(name, text);
    }
    return out;
  };
  auto old = *r.CreateKey(path);
  EXPECT_EQ(r.SetString(old, u"0", u"alt"), platform::RegResult::Ok);
  EXPECT_EQ(r.SetString(old, u"7", u"gone"), platform::RegResult::Ok);
  EXPECT_TRUE(r.CreateKey(path + u"\\Sub"));
  const std::vector<std::pair<WString, WString>> list{{u"0", u"Yes"}, {u"1", u"No"}, {u"2", u"Later"}};
  ASSERT_TRUE(r.ReplaceKeyWithStrings(path, list));
  EXPECT_EQ(values(), list);
  EXPECT_FALSE(r.KeyExists(path + u"\\Sub"));
  // Two values of one name cannot both be written: nothing changes.
  EXPECT_FALSE(r.ReplaceKeyWithStrings(path, {{u"0", u"a"}, {u"0", u"b"}}));
  EXPECT_EQ(values(), list);
  // A key that was not there is made.
  (void)r.DeleteKey(path);  // may be missing already
  ASSERT_TRUE(r.ReplaceKeyWithStrings(path, {}));
  EXPECT_TRUE(r.KeyExists(path));
  EXPECT_TRUE(values().empty());
}

TEST(Registry, ChangesAreVisibleToOtherProcesses) {
  auto& r = Registry::Instance();
  auto k = *r.CreateKey(u"Shared");
  pid_t pid = fork();
  if (pid == 0) {
    Registry::Reset();  // a process of its own opens the database anew
    auto& child = Registry::Instance();
    auto ck = child.OpenKey(u"SHARED");
    _exit(ck && child.SetDword(*ck, u"FromChild", 42) == RegResult::Ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  uint32_t v = 0;
  EXPECT_EQ(r.GetDword(k, u"FromChild", &v), RegResult::Ok);
  EXPECT_EQ(v, 42u);
}

TEST(Registry, ADamagedDatabaseIsNotReadable) {
  const std::string home = std::getenv("KALUMO_HOME");
  struct Cases {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut;
  {
    // A real store cut in the middle of its pages.
    const auto dir = testsupport::MakeTempDir("whole");
    setenv("KALUMO_HOME", dir.c_str(), 1);
    Registry::Reset();
    auto& r = Registry::Instance();
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(r.CreateKey(u"SOFTWARE\\Kelto\\Key" + Utf8ToUtf16(std::to_string(i))));
    EXPECT_TRUE(r.IsReadable());
    Registry::Reset();
    cut = testsupport::ReadFileBytes(dir / "registry.db");
    ASSERT_GT(cut.size(), 8192u);
    cut.resize(cut.size() / 2 + 100);
  }
  std::vector<uint8_t> noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7919 + 13);
  for (const Cases& c : {Cases{"noise", noise}, Cases{"cut", cut}}) {
    SCOPED_TRACE(c.name);
    const auto dir = testsupport::MakeTempDir(c.name);
    testsupport::WriteFileBytes(dir / "registry.db", c.bytes);
    setenv("KALUMO_HOME", dir.c_str(), 1);
    Registry::Reset();
    EXPECT_FALSE(Registry::Instance().IsReadable());
  }
  setenv("KALUMO_HOME", home.c_str(), 1);
  Registry::Reset();
  EXPECT_TRUE(Registry::Instance().IsReadable());
}
