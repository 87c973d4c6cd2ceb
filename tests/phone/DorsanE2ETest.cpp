// Dorsan as the program loads it: CreateInstance, a settings file for the
// generic AT model on the simulated phone's pty, Load, whole phonebook,
// message list and phone status, Close. The library loads Dorsan02 from the
// module folder itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CConnectionManager.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/DevicePath.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "tests/phone/LoadedDorsan.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace {



constexpr char16_t kBase[] = u"\\My Documents\\Simulated";

struct Entry {
  int location;
  std::string number;
  std::u16string name;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> StateEntries(const phonesim::PhoneState& state, const char* memory) {
  std::vector<Entry> out;
  for (const auto& [location, e] : state.FindPhonebook(memory)->entries) out.push_back({location, e.number, e.name});
  return out;
}

std::vector<Entry> ReadMemory(CPhoneInterface& phone, int memory, int* result) {
  PhonebookList list{};
  list.memory = memory;
  PhoneRequest request{};
  request.phonebookList = &list;
  *result = phone.ReadPhonebookMemory(&request, 0);
  std::vector<Entry> out;
  for (PhonebookRecord* r = list.head; r; r = r->next) {
    EXPECT_EQ(r->memory, memory);
    out.push_back({r->location, r->number, r->name});
  }
  FreePhonebookList(list);
  return out;
}

TEST(DorsanE2E, ReadsTheWholeSimulatedPhone) {
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  const phonesim::PhoneState state = sim->State();
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));

  LoadedDorsan dorsan;
  ASSERT_TRUE(dorsan.Load());
  auto& manager = dorsan.manager;

  ASSERT_EQ(manager->Load(kBase), 1);
  PhoneProfile* profile = manager->GetProfile();
  EXPECT_EQ(profile->Protocol, PROTOCOL_AT);  // from the shipped model file
  EXPECT_STREQ(profile->PhonebookCharSet, "=\"UCS2\"");
  EXPECT_EQ(profile->LinkOnDemand, 0);
  CPhoneInterface* phone = manager->GetPhoneInterface();
  ASSERT_NE(phone, nullptr);

  int result = 0;
  EXPECT_EQ(ReadMemory(*phone, MEM_SM, &result), StateEntries(state, "SM"));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadMemory(*phone, MEM_ME, &result), StateEntries(state, "ME"));
  EXPECT_EQ(result, 1);
  EXPECT_NE(phone->IsConnected(), 0);  // the link stays up between sessions

  SmsList messages{};
  PhoneRequest request{};
  request.smsList = &messages;
  EXPECT_EQ(phone->ReadSmsList(&request, 0), 1);
  std::vector<std::pair<int, int>> got, expected;
  for (SmsRecord* m = messages.head; m; m = m->next) got.emplace_back(m->index, m->received * 2 + m->done);
  for (const auto& m : state.messages) {
    SmsRecord flags{};
    SmsStateToFlags(m.status, flags);
    expected.emplace_back(m.index, flags.received * 2 + flags.done);
  }
  EXPECT_EQ(got, expected);
  ASSERT_NE(messages.head, nullptr);
  EXPECT_STREQ(messages.head->otherParty, "+491701234567");
  FreeSmsList(messages);

  ASSERT_EQ(phone->ReadPhoneStatus(), 1);
  EXPECT_EQ(profile->StatusValid, 1);
  EXPECT_EQ(profile->PhoneMemoryFirst, 1);
  EXPECT_EQ(profile->PhoneMemoryLast, state.FindPhonebook("ME")->size);
  EXPECT_EQ(profile->SimMemoryFirst, 1);
  EXPECT_EQ(profile->SimMemoryLast, state.FindPhonebook("SM")->size);
  EXPECT_STREQ(profile->OperatorCode, "262 01");
  EXPECT_EQ(profile->Ucs2Supported, 1);

  phone->Close();
  EXPECT_EQ(phone->IsConnected(), 0);
  ASSERT_EQ(manager->Save(), 1);
  std::vector<uint8_t> file =
      testsupport::ReadFileBytes(*platform::ResolveDevicePath(platform::WString(kBase) + u".kld"));
  ASSERT_EQ(file.size(), kSettingsFileSize);
  PhoneProfile saved{};
  PhoneProfileFromBytes(file.data() + kSettingsHeaderSize, kPhoneProfileSize, saved);
  EXPECT_EQ(saved.SimMemoryLast, state.FindPhonebook("SM")->size);
  EXPECT_STREQ(saved.OperatorCode, "262 01");
  manager.reset();
  sim->Stop();
}

}  // namespace
