// dGORAN loaded as the FBUS driver loads it, on gammu's dummy phone.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/DynamicLibrary.h"
#include "platform/fbus/GammuFbusPhone.h"
#include "tests/platform/fbus/FbusTestPhone.h"

namespace {

struct LoadedGoran {
  platform::DynamicLibrary library;
  dGoranCloseFn close = nullptr;
  dGoranPhone* phone = nullptr;

  LoadedGoran() {
    EXPECT_TRUE(library.Open(platform::ModulePath(kGoranLibraryName))) << library.Error();
    auto open = reinterpret_cast<dGoranOpenFn>(library.Symbol(kGoranOpenSymbol));
    close = reinterpret_cast<dGoranCloseFn>(library.Symbol(kGoranCloseSymbol));
    if (open && close) phone = open();
    EXPECT_NE(phone, nullptr);
  }
  ~LoadedGoran() {
    if (phone) close(phone);
  }
};

TEST(GammuFbusPhone, ConnectionNamesMapToGammuConnections) {
  unsetenv(kGoranPhoneEnv);
  auto ports = platform::PublishSerialPorts({"/dev/fbusphone"}, testsupport::MakeTempDir("nodev").string());
  ASSERT_FALSE(ports.empty());
  struct Case {
    const char* name;
    const char* gammu;
  } cases[] = {{"dlr3blue", "bluefbus"}, {"irda", "fbus"}, {"cable", "fbus"}, {nullptr, "fbus"}};
  for (const auto& c : cases) {
    GammuFbusPhone::Config config;
    ASSERT_TRUE(GammuFbusPhone::ConfigFor(c.name, ports.front().name.c_str(), &config));
    EXPECT_EQ(config.connection, c.gammu) << (c.name ? c.name : "null");
    EXPECT_EQ(config.device, "/dev/fbusphone");  // the settings' port, resolved
    EXPECT_EQ(config.model, "");
  }
  GammuFbusPhone::Config config;
  EXPECT_FALSE(GammuFbusPhone::ConfigFor("irda", u"COM9:", &config));  // not published

  setenv(kGoranPhoneEnv, "dummy:/tmp/folder", 1);
  ASSERT_TRUE(GammuFbusPhone::ConfigFor("irda", u"COM9:", &config));
  EXPECT_EQ(config.connection, "none");
  EXPECT_EQ(config.model, "dummy");
  EXPECT_EQ(config.device, "/tmp/folder");
}

TEST(GammuFbusPhone, EveryOperationFailsWithoutAConnection) {
  fbustest::DummyPhone dummy;
  LoadedGoran goran;
  ASSERT_TRUE(goran.phone);
  FbusMemoryStatus status{kFbusMemoryPhone, 0, 0};
  FbusPhonebookEntry entry{};
  entry.memory = kFbusMemoryPhone;
  entry.location = 1;
  EXPECT_EQ(goran.phone->GetMemoryStatus(&status), 0);
  EXPECT_EQ(goran.phone->GetPhonebookEntry(&entry), 0);
  EXPECT_EQ(goran.phone->WritePhonebookEntry(&entry), 0);
  EXPECT_EQ(goran.phone->Connect("irda", u"COM9:"), 0);  // unknown port
  EXPECT_EQ(goran.phone->GetMemoryStatus(&status), 0);
}

TEST(GammuFbusPhone, EverySubEntryTypeRoundTripsThroughGammu) {
  fbustest::DummyPhone dummy;
  LoadedGoran goran;
  ASSERT_TRUE(goran.phone);
  ASSERT_EQ(goran.phone->Connect("irda", dummy.port.c_str()), 1);

  struct Sub {
    int32_t type;
    std::u16string text;
  };
  const std::vector<Sub> subs = {
      {FBUS_NAME, u"J\u00f6rg \u0416uk"},    {FBUS_NUMBER_GENERAL, u"+4912345"}, {FBUS_NUMBER_MOBILE, u"0170111"},
      {FBUS_NUMBER_WORK, u"0301234"},         {FBUS_NUMBER_FAX, u"0301235"},       {FBUS_NUMBER_HOME, u"0401111"},
      {FBUS_NUMBER_OTHER, u"0402222"},        {FBUS_NUMBER_PAGER, u"0403333"},     {FBUS_TEXT_NOTE, u"note \u20ac"},
      {FBUS_TEXT_POSTAL, u"Main Street 1"},   {FBUS_TEXT_EMAIL, u"j@example.org"}, {FBUS_TEXT_URL, u"http://x.org"},
  };
  FbusPhonebookEntry entry{};
  entry.memory = kFbusMemoryPhone;
  entry.location = 3;
  for (const auto& s : subs) {
    entry.entries[entry.count].type = s.type;
    fbustest::SetText(entry.entries[entry.count++], s.text);
  }
  entry.entries[entry.count].type = FBUS_CALLER_GROUP;
  entry.entries[entry.count++].text[1] = 4;
  ASSERT_EQ(goran.phone->WritePhonebookEntry(&entry), 1);

  FbusPhonebookEntry back{};
  back.memory = kFbusMemoryPhone;
  back.location = 3;
  ASSERT_EQ(goran.phone->GetPhonebookEntry(&back), 1);
  std::vector<std::pair<int32_t, std::u16string>> want, got;
  for (const auto& s : subs) want.emplace_back(s.type, s.text);
  int group = -1;
  for (int32_t i = 0; i < back.count; ++i) {
    if (back.entries[i].type == FBUS_CALLER_GROUP)
      group = back.entries[i].text[1];
    else
      got.emplace_back(back.entries[i].type, fbustest::GetText(back.entries[i]));
  }
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  EXPECT_EQ(group, 4);

  FbusMemoryStatus status{kFbusMemoryPhone, 0, 0};
  ASSERT_EQ(goran.phone->GetMemoryStatus(&status), 1);
  EXPECT_EQ(status.used, 1);

  FbusPhonebookEntry erase{};
  erase.memory = kFbusMemoryPhone;
  erase.location = 3;
  EXPECT_EQ(goran.phone->WritePhonebookEntry(&erase), 1);
  EXPECT_EQ(goran.phone->WritePhonebookEntry(&erase), 1);  // already empty
  back.count = 5;
  ASSERT_EQ(goran.phone->GetPhonebookEntry(&back), 1);
  EXPECT_EQ(back.count, 0);
  goran.phone->Disconnect();
  EXPECT_EQ(goran.phone->GetPhonebookEntry(&back), 0);
}

}  // namespace
