// The simulated phone's IrMC object store on its own: what its identifiers
// do across changes, and that they live in the state file.
#include <gtest/gtest.h>

#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/PhoneState.h"

namespace phonesim {
namespace {

PhoneState TwoEntries() {
  std::string error;
  auto state = PhoneState::FromJson(R"({"phonebook": {"ME": {"size": 5, "entries": [
      {"index": 1, "number": "+4930111", "name": "Anna"}, {"index": 3, "number": "0892", "name": "Bernd"}]}},
      "irmc": {"serial": "S1", "database_id": "D1"}})",
                                    &error);
  EXPECT_TRUE(state) << error;
  return state ? *state : PhoneState::Default();
}

TEST(IrmcStore, LuidsStayAndTheCounterOnlyGrows) {
  PhoneState state = TwoEntries();
  IrmcStore store(state);
  store.Refresh();
  std::string first = state.irmc.luids.at(1);
  std::string second = state.irmc.luids.at(3);
  EXPECT_NE(first, second);
  EXPECT_EQ(state.irmc.changeCounter, 2u);

  // An entry written by AT commands gets a LUID of its own; a deleted one's
  // LUID is never given again.
  state.phonebooks["ME"].entries[2] = {2, "0301", 129, u"Carl"};
  state.phonebooks["ME"].entries.erase(1);
  store.Refresh();
  EXPECT_EQ(state.irmc.luids.count(1), 0u);
  EXPECT_EQ(state.irmc.luids.at(3), second);
  std::string third = state.irmc.luids.at(2);
  EXPECT_NE(third, first);
  EXPECT_EQ(state.irmc.changeCounter, 4u);
  EXPECT_NE(store.Get("telecom/pb/luid/2.log").body.find("D:3::" + first + "\r\nH:4::" + third + "\r\n"),
            std::string::npos);

  // A PUT expecting an older counter than the phone's is refused.
  std::string card = "BEGIN:VCARD\r\nN:Z\r\nTEL:1\r\nEND:VCARD\r\n";
  std::string params = "\x11\x01" "3";
  EXPECT_EQ(store.Put("telecom/pb/luid/" + second + ".vcf", card, params).code, 0xC9);
  EXPECT_EQ(store.Put("telecom/pb/luid/" + second + ".vcf", card, "\x11\x01" "4").code, 0xA0);
  EXPECT_EQ(state.irmc.changeCounter, 5u);
}

TEST(IrmcStore, IdentifiersLiveInTheStateFile) {
  PhoneState state = TwoEntries();
  IrmcStore(state).Refresh();
  std::string error;
  auto again = PhoneState::FromJson(state.ToJson(), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->irmc.luids, state.irmc.luids);
  EXPECT_EQ(again->irmc.changeCounter, state.irmc.changeCounter);
  EXPECT_EQ(again->irmc.serial, "S1");
  EXPECT_EQ(again->irmc.databaseId, "D1");
  ASSERT_EQ(again->irmc.log.size(), 2u);
  EXPECT_EQ(again->irmc.log[1].luid, state.irmc.log[1].luid);

  for (const char* bad : {R"({"irmc": {"level": 3}})", R"({"irmc": {"luids": {"1": "a/b"}}})",
                          R"({"irmc": {"log": [{"kind": "X", "change_counter": 1, "luid": "1"}]}})"})
    EXPECT_FALSE(PhoneState::FromJson(bad, &error)) << bad;
}

}  // namespace
}  // namespace phonesim
