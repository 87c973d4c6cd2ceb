// dObex against the simulated phone's OBEX mode on a pty (its server is
// OpenOBEX, not this client's code): the same exchanges as the packet
// tables, end to end, and the phone's faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/core/dObex.h"
#include "platform/core/Clock.h"
#include "tests/drivers/core/ObexSerialLink.h"
#include "tests/support/ScaledTimeouts.h"
#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

constexpr const char* kPhone = R"({
  "identity": {"manufacturer": "Kalumo", "model": "KP-200", "imei": "356938035643809"},
  "phonebook": {"ME": {"size": 50, "entries": [
    {"index": 1, "number": "+49891234567", "name": "Mama"},
    {"index": 2, "number": "+441632960123", "name": "Zoë Smith"},
    {"index": 4, "number": "089216610", "name": "Taxi"}]}},
  "irmc": {"packet_size": 255, "serial": "SN-77"}
})";

std::string Text(const uint8_t* data, int32_t length) { return std::string(reinterpret_cast<const char*>(data), length); }

class ObexPhone : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.05);
    std::string error;
    sim = phonesim::PhoneSim::FromJson(kPhone, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    link = std::make_unique<ObexSerialLink>(client, switchCommand);
    ASSERT_TRUE(link->Open(sim->LinkPath()));
  }
  void TearDown() override {
    link.reset();
    sim.reset();
    platform::Clock::SetScale(1.0);
  }

  std::string Get(const char* name) {
    client.setMode(OBEX_MODE_GET, nullptr);
    uint8_t* reply = nullptr;
    int32_t length = 0;
    if (!client.getNarrow(name, &reply, &length)) return "<failed>";
    return Text(reply, length);
  }

  std::string switchCommand = "AT*EOBEX\r";
  std::unique_ptr<phonesim::PhoneSim> sim;
  dObex client;
  std::unique_ptr<ObexSerialLink> link;
};

TEST_F(ObexPhone, ReadsObjectsOverSeveralPacketsAndReturnsToAtMode) {
  ASSERT_EQ(client.connect(1), 1);
  EXPECT_EQ(client.maxPacketLength(), 255);
  uint8_t id[4];
  EXPECT_TRUE(client.connectionId(id));
  phonesim::PhoneState state = sim->State();
  phonesim::IrmcStore store(state);
  EXPECT_EQ(Get("telecom/devinfo.txt"), store.DeviceInfo());
  EXPECT_EQ(Get("telecom/devinfo.txt").find("SN:SN-77\r\n") != std::string::npos, true);

  client.setMode(OBEX_MODE_STREAM, nullptr);
  uint8_t* reply = nullptr;
  int32_t length = 0;
  ASSERT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 1);
  ASSERT_EQ(link->cards.size(), 3u);
  state = sim->State();
  phonesim::IrmcStore after(state);
  EXPECT_EQ(link->cards[1], after.CardOf(2));
  EXPECT_NE(link->cards[1].find("X-IRMC-LUID:"), std::string::npos);

  EXPECT_EQ(Get("telecom/pb/luid/nosuch.vcf"), "<failed>");
  EXPECT_EQ(client.lastResponse(), 0xC4);
  client.disconnect();
  EXPECT_NE(link->Command("AT\r").find("OK"), std::string::npos);
}

TEST_F(ObexPhone, PutsChangeThePhonebook) {
  ASSERT_EQ(client.connect(1), 1);
  client.setMode(OBEX_MODE_IRMC_PUT, nullptr);
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Neu;Nora\r\nTEL;CELL:+4917099\r\nNOTE:" + std::string(600, 'n') +
                     "\r\nEND:VCARD\r\n";
  uint8_t* reply = nullptr;
  int32_t length = 0;
  ASSERT_EQ(client.putNarrow("telecom/pb/luid/.vcf", reinterpret_cast<const uint8_t*>(card.data()),
                             static_cast<int32_t>(card.size()), &reply, &length),
            1);
  // 4C, length, LUID (tag 1), change counter (tag 2).
  ASSERT_GE(length, 5);
  EXPECT_EQ(reply[0], 0x4C);
  EXPECT_EQ(reply[3], 0x01);
  std::string luid = Text(reply + 5, reply[4]);
  const phonesim::PhoneState changed = sim->State();
  const phonesim::Phonebook& book = changed.phonebooks.at("ME");
  ASSERT_EQ(book.entries.count(3), 1u);
  EXPECT_EQ(book.entries.at(3).number, "+4917099");
  EXPECT_EQ(book.entries.at(3).name, u"Nora Neu");

  std::string name = "telecom/pb/luid/" + luid + ".vcf";
  ASSERT_EQ(client.putNarrow(name.c_str(), nullptr, 0, &reply, &length), 1);
  EXPECT_EQ(sim->State().phonebooks.at("ME").entries.count(3), 0u);
  client.disconnect();
}

TEST_F(ObexPhone, FaultsOfTheObexModeFailTheRequest) {
  testsupport::ScaledTimeouts scaled;
  struct Case {
    const char* what;
    phonesim::Fault fault;
    bool linkDrops;
  } cases[] = {
      {"silence", {phonesim::FaultKind::Silence, "OBEX:GET", 0, 1}, false},
      {"answer cut short", {phonesim::FaultKind::ShortAnswer, "OBEX:GET", 1, 1, 0, {}, 40}, false},
      {"forbidden", {phonesim::FaultKind::Error, "OBEX:GET", 0, 1, 0, "\xC3"}, false},
      {"precondition failed", {phonesim::FaultKind::Error, "OBEX:GET", 1, 1, 0, "\xCC"}, false},
      {"internal error", {phonesim::FaultKind::Error, "OBEX:GET", 0, 1, 0, "\xE0"}, false},
      {"link drop mid-transfer", {phonesim::FaultKind::LinkDrop, "OBEX:GET", 1, 1, 0, {}, 5}, true},
  };
  for (const auto& c : cases) {
    sim->ClearFaults();
    if (link->Command("AT\r").find("OK") == std::string::npos) {
      link->Close();  // after a drop the phone is on a new pty
      ASSERT_TRUE(link->Open(sim->LinkPath())) << c.what;
    }
    ASSERT_EQ(client.connect(1), 1) << c.what;
    sim->AddFault(c.fault);
    client.setMode(OBEX_MODE_STREAM, nullptr);
    link->cards.clear();
    uint8_t* reply = nullptr;
    int32_t length = 0;
    EXPECT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 0) << c.what;
    if (c.linkDrops) {
      EXPECT_EQ(sim->LinkDrops(), 1) << c.what;
      continue;
    }
    // The phone is still in OBEX mode, and a new connect switches again.
    sim->ClearFaults();
    client.disconnect();
  }
}

class ObexPhoneCprot : public ObexPhone {
 public:
  ObexPhoneCprot() { switchCommand = "AT+CPROT=0\r"; }
};

TEST_F(ObexPhoneCprot, SwitchesWithTheProtocolCommand) {
  ASSERT_EQ(client.connect(0), 1);
  EXPECT_NE(Get("telecom/pb/info.log").find("Total-Records:3\r\n"), std::string::npos);
  client.disconnect();
  EXPECT_NE(link->Command("AT+CPROT=?\r").find("+CPROT: (0)"), std::string::npos);
}

}  // namespace
