// The IrMC objects end to end against the simulated phone, both kinds: the
// driver's OBEX session on the serial link, and the library's OpenOBEX
// client on a socketpair to the phone's OBEX server. What the phone's
// phonebook holds afterwards is checked in its state.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/core/dObex.h"
#include "drivers/core/dRegKey.h"
#include "phone/CIrdaIrmcSync.h"
#include "phone/CIrmcSync.h"
#include "tests/drivers/core/ObexSerialLink.h"
#include "tests/phone/PhoneInterfaceFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/ObexSocketServer.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

enum class Variant { Driver, Library };

std::string PhoneJson(const std::string& manufacturer = "Kalumo", const std::string& model = "KP-200",
                      const std::string& irmcExtra = "") {
  return R"({
  "identity": {"manufacturer": ")" + manufacturer + R"(", "model": ")" + model + R"(", "imei": "356938035643809"},
  "phonebook": {"ME": {"size": 50, "entries": [
    {"index": 1, "number": "+49891234567", "name": "Mama"},
    {"index": 2, "number": "+441632960123", "name": "Zoë Smith"},
    {"index": 4, "number": "089216610", "name": "Taxi"}]}},
  "irmc": {"packet_size": 512, "database_id": "DB-1")" + irmcExtra + R"(}
})";
}

std::vector<std::string> g_cards;
int CollectCard(const char* card) {
  g_cards.emplace_back(card);
  return 1;
}

std::string Text(const char* data, int32_t length) { return std::string(data, static_cast<size_t>(length)); }

class IrmcSync : public PhoneInterfaceFixture, public ::testing::WithParamInterface<Variant> {
 protected:
  void SetUp() override {
    PhoneInterfaceFixture::SetUp();
    platform::Clock::SetScale(0.05);
    g_cards.clear();
  }
  void TearDown() override {
    sync.reset();
    socketServer.reset();
    link.reset();
    PhoneInterfaceFixture::TearDown();
    sim.reset();
  }

  // The phone, the phone interface and the IrMC object of the variant.
  void Start(const std::string& json = PhoneJson()) {
    std::string error;
    sim = phonesim::PhoneSim::FromJson(json, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    profile.IrmcCapable = 1;
    profile.IrmcViaDriver = GetParam() == Variant::Driver ? 1 : 0;
    if (GetParam() == Variant::Driver) {
      link = std::make_unique<ObexSerialLink>(session);
      ASSERT_TRUE(link->Open(sim->LinkPath()));
      fakedriver::g_script.obexSession = reinterpret_cast<intptr_t>(&session);
    } else {
      int fds[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
      socketServer = std::make_unique<phonesim::ObexSocketServer>(*sim);
      ASSERT_TRUE(socketServer->Start(fds[0]));
      clientEnd.reset(new int(fds[1]));
      dRegKey key(u"SOFTWARE\\Kelto\\Dorsan\\IrMC");
      key.setString(u"Transport", u"descriptor");
      key.setDword(u"Descriptor", static_cast<uint32_t>(fds[1]));
    }
    OpenWith(11);
    sync.reset(phone->CreateIrmcSync(0));
    ASSERT_TRUE(sync);
    ASSERT_EQ(sync->Connect(nullptr, 0), 1);
  }

  phonesim::PhoneState State() const { return sim->State(); }
  std::string LuidOf(int location) const { return sim->State().irmc.luids.at(location); }

  std::unique_ptr<phonesim::PhoneSim> sim;
  dObex session;
  std::unique_ptr<ObexSerialLink> link;
  std::unique_ptr<phonesim::ObexSocketServer> socketServer;
  struct CloseFd {
    void operator()(int* fd) const {
      ::close(*fd);
      delete fd;
    }
  };
  std::unique_ptr<int, CloseFd> clientEnd;
  std::unique_ptr<CIrmcSync> sync;
};

TEST_P(IrmcSync, InformationDeviceAndChangeCounter) {
  Start();
  IrmcInfo info;
  ASSERT_EQ(sync->GetInfo(IRMC_PHONEBOOK, &info), 1);
  EXPECT_EQ(info.TotalRecords, 3);
  EXPECT_EQ(info.MaximumRecords, 50);
  EXPECT_EQ(info.IEL, 8);
  EXPECT_EQ(std::string(info.DID), "DB-1");
  IrmcDeviceInfo device;
  ASSERT_EQ(sync->GetDeviceInfo(&device), 1);
  EXPECT_EQ(std::string(device.MANU), "Kalumo");
  EXPECT_EQ(std::string(device.MOD), "KP-200");
  EXPECT_EQ(std::string(device.SN), "356938035643809");
  uint32_t counter = 7;
  ASSERT_EQ(sync->GetChangeCounter(&counter), 1);
  EXPECT_EQ(counter, State().irmc.changeCounter);
  EXPECT_EQ(counter, 3);  // a LUID each for the three entries
  EXPECT_EQ(sync->Disconnect(), 1);
}

TEST_P(IrmcSync, ReadAllAndReadByLuidAndIndex) {
  Start();
  ASSERT_EQ(sync->ReadAll(IRMC_PHONEBOOK, &CollectCard), 1);
  phonesim::PhoneState state = State();
  phonesim::IrmcStore store(state);
  ASSERT_EQ(g_cards.size(), 3u);
  EXPECT_EQ(g_cards[1], store.CardOf(2));

  std::u16string luid = platform::Utf8ToUtf16(LuidOf(4));
  char* data = nullptr;
  int32_t length = 0;
  ASSERT_EQ(sync->GetByLuid(IRMC_PHONEBOOK, luid.c_str(), &data, &length), 1);
  EXPECT_EQ(Text(data, length), store.CardOf(4));
  ASSERT_EQ(sync->GetByLuid(IRMC_PHONEBOOK, u"999999", &data, &length), 1);  // no longer on the phone
  EXPECT_EQ(length, 0);
  EXPECT_EQ(sync->GetByLuid(IRMC_PHONEBOOK, u"../info", &data, &length), 0);

  ASSERT_EQ(sync->GetByIndex(IRMC_PHONEBOOK, 2, &data, &length), 1);
  EXPECT_EQ(Text(data, length), store.CardOf(4));
  ASSERT_EQ(sync->GetByIndex(IRMC_PHONEBOOK, 3, &data, &length), 1);
  EXPECT_EQ(length, 0);
}

// A phone that takes a GET naming its object for a new request: the
// phonebook in small packets still arrives once and whole.
TEST_P(IrmcSync, StrictPhoneGivesTheWholePhonebookInSmallPackets) {
  std::string json = PhoneJson("Kalumo", "KP-200", ", \"get_name_restarts\": true");
  json.replace(json.find("512"), 3, "255");
  Start(json);
  ASSERT_EQ(sync->ReadAll(IRMC_PHONEBOOK, &CollectCard), 1);
  phonesim::PhoneState state = State();
  phonesim::IrmcStore store(state);
  ASSERT_EQ(g_cards.size(), 3u);
  EXPECT_EQ(g_cards[0], store.CardOf(1));
  EXPECT_EQ(g_cards[2], store.CardOf(4));
  IrmcInfo info;
  EXPECT_EQ(sync->GetInfo(IRMC_PHONEBOOK, &info), 1);
}

TEST_P(IrmcSync, PutNewChangedAndDeletedCardsChangeThePhonebook) {
  Start();
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Neu;Nora\r\nTEL;CELL:+4917099\r\nEND:VCARD\r\n";
  uint8_t* reply = nullptr;
  int32_t replyLength = 0;
  ASSERT_EQ(sync->PutByLuid(IRMC_PHONEBOOK, nullptr, card.data(), static_cast<int32_t>(card.size()), &reply,
                            &replyLength),
            1);
  ASSERT_GE(replyLength, 5);
  EXPECT_EQ(reply[0], 0x4C);
  EXPECT_EQ(reply[3], 0x01);
  std::string luid(reinterpret_cast<char*>(reply + 5), reply[4]);
  EXPECT_EQ(LuidOf(3), luid);
  EXPECT_EQ(State().phonebooks.at("ME").entries.at(3).name, u"Nora Neu");

  std::u16string wide = platform::Utf8ToUtf16(luid);
  std::string changed = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Neu;Nora\r\nTEL:+4917011\r\nEND:VCARD\r\n";
  ASSERT_EQ(sync->PutByLuid(IRMC_PHONEBOOK, wide.c_str(), changed.data(), static_cast<int32_t>(changed.size()),
                            &reply, &replyLength),
            1);
  EXPECT_EQ(State().phonebooks.at("ME").entries.at(3).number, "+4917011");
  ASSERT_EQ(sync->PutByLuid(IRMC_PHONEBOOK, wide.c_str(), nullptr, 0, &reply, &replyLength), 1);
  EXPECT_EQ(State().phonebooks.at("ME").entries.count(3), 0u);
  EXPECT_EQ(State().irmc.changeCounter, 6u);

  IrmcChangeLog log;
  ASSERT_EQ(sync->GetChangeLog(3, &log), 1);
  EXPECT_EQ(std::string(log.SN), "356938035643809");
  EXPECT_EQ(std::string(log.DID), "DB-1");
  ASSERT_EQ(log.count, 3);
  EXPECT_EQ(log.entries[0].deleted, 0);
  EXPECT_EQ(log.entries[2].deleted, 1);
  EXPECT_EQ(log.entries[2].changeCounter, 6);
  EXPECT_EQ(std::string(log.entries[2].luid), luid);

  // By index: a new card at the end, then a deletion of the first.
  ASSERT_EQ(sync->PutByIndex(IRMC_PHONEBOOK, 3, card.data(), static_cast<int32_t>(card.size())), 1);
  EXPECT_EQ(State().phonebooks.at("ME").entries.size(), 4u);
  ASSERT_EQ(sync->PutByIndex(IRMC_PHONEBOOK, 0, nullptr, 0), 1);
  EXPECT_EQ(State().phonebooks.at("ME").entries.count(1), 0u);
  EXPECT_EQ(sync->PutByIndex(IRMC_PHONEBOOK, 40, nullptr, 0), 0);  // no such object: the real result
}

TEST_P(IrmcSync, ChangeLogOverflowIsReported) {
  // The phone keeps 2 log entries: a client asking from before them gets "*".
  Start(PhoneJson("Kalumo", "KP-200", R"(, "log_limit": 2)"));
  IrmcChangeLog log;
  ASSERT_EQ(sync->GetChangeLog(0, &log), 1);
  EXPECT_EQ(log.count, kIrmcChangeLogOverflow);
  ASSERT_EQ(sync->GetChangeLog(1, &log), 1);
  EXPECT_EQ(log.count, 2);
}

TEST_P(IrmcSync, LongChangeLogIsAnOverflow) {
  std::string entries;
  for (int i = 1; i <= 120; ++i) entries += std::string(i > 1 ? "," : "") + R"({"kind": "H", "change_counter": )" +
                                            std::to_string(i) + R"(, "luid": "L)" + std::to_string(i) + R"("})";
  Start(PhoneJson("Kalumo", "KP-200", R"(, "change_counter": 120, "next_luid": 200, "log": [)" + entries + "]"));
  IrmcChangeLog log;
  ASSERT_EQ(sync->GetChangeLog(10, &log), 1);
  EXPECT_EQ(log.count, kIrmcChangeLogOverflow);
  ASSERT_EQ(sync->GetChangeLog(40, &log), 1);
  EXPECT_EQ(log.count, 83);  // 80 entries after 40, and the 3 LUIDs the phone gave its entries
}

TEST_P(IrmcSync, RefusedAndBrokenTransfersFail) {
  Start();
  struct Case {
    const char* what;
    phonesim::Fault fault;
  } cases[] = {
      {"refused", {phonesim::FaultKind::Error, "OBEX:GET", 0, 1, 0, "\xC3"}},
      {"unavailable mid-transfer", {phonesim::FaultKind::Error, "OBEX:GET", 1, 1, 0, "\xCC"}},
      {"server error", {phonesim::FaultKind::Error, "OBEX:GET", 0, 1, 0, "\xE0"}},
  };
  for (const auto& c : cases) {
    sim->AddFault(c.fault);
    g_cards.clear();
    EXPECT_EQ(sync->ReadAll(IRMC_PHONEBOOK, &CollectCard), 0) << c.what;
    sim->ClearFaults();
  }
  sim->AddFault({phonesim::FaultKind::Error, "OBEX:PUT", 0, 1, 0, "\xC3"});
  std::string card = "BEGIN:VCARD\r\nN:X\r\nTEL:1\r\nEND:VCARD\r\n";
  EXPECT_EQ(sync->PutByIndex(IRMC_PHONEBOOK, 0, card.data(), static_cast<int32_t>(card.size())), 0);
  EXPECT_EQ(State().phonebooks.at("ME").entries.at(1).name, u"Mama");
}

INSTANTIATE_TEST_SUITE_P(Variants, IrmcSync, ::testing::Values(Variant::Driver, Variant::Library),
                         [](const auto& info) { return info.param == Variant::Driver ? "Driver" : "Library"; });

// The library's client looks the phone up in its quirk table.
class IrmcQuirks : public IrmcSync {};

TEST_P(IrmcQuirks, PhonesOfTheTable) {
  struct Case {
    const char* manufacturer;
    const char* model;
    bool oneSession;
    bool emptyCard;
  } cases[] = {
      {"Kalumo", "KP-200", true, false},
      {"SIEMENS", "ME45", false, false},
      {"SIEMENS", "S55", true, false},
      {"Nokia Mobile Phones", "NPM-9", true, true},
  };
  for (const auto& c : cases) {
    sync.reset();
    socketServer.reset();
    clientEnd.reset();
    sim.reset();
    Start(PhoneJson(c.manufacturer, c.model));
    auto* irda = dynamic_cast<CIrdaIrmcSync*>(sync.get());
    ASSERT_TRUE(irda);
    EXPECT_EQ(irda->OneSession(), c.oneSession) << c.manufacturer << " " << c.model;
    EXPECT_EQ(irda->EmptyCardForDeletion(), c.emptyCard) << c.manufacturer;
    // Either way the requests work, and a deletion by index deletes.
    IrmcInfo info;
    EXPECT_EQ(sync->GetInfo(IRMC_PHONEBOOK, &info), 1) << c.manufacturer;
    EXPECT_EQ(sync->PutByIndex(IRMC_PHONEBOOK, 0, nullptr, 0), 1) << c.manufacturer;
    EXPECT_EQ(State().phonebooks.at("ME").entries.count(1), 0u) << c.manufacturer;
    sync->Disconnect();
  }
}

INSTANTIATE_TEST_SUITE_P(Library, IrmcQuirks, ::testing::Values(Variant::Library),
                         [](const auto&) { return std::string("Library"); });

// The library's client reaches the phone through the profile's port, here
// a socket whose server takes one client at a time: the device probe and
// the synchronisation share one link, and the link is closed at the end.
TEST_P(IrmcQuirks, OneClientAtATimeThroughTheProfilesPort) {
  char dir[] = "/tmp/kiXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/s";
  dRegKey::deleteKey(u"SOFTWARE\\Kelto\\Dorsan\\IrMC", 0);
  for (const char* model : {"KP-200", "ME45"}) {
    SCOPED_TRACE(model);
    sync.reset();
    socketServer.reset();
    sim.reset();
    std::string error;
    sim = phonesim::PhoneSim::FromJson(PhoneJson(std::string(model) == "ME45" ? "SIEMENS" : "Kalumo", model), &error);
    ASSERT_TRUE(sim) << error;
    socketServer = std::make_unique<phonesim::ObexSocketServer>(*sim);
    ASSERT_TRUE(socketServer->Listen(path));
    profile.IrmcCapable = 1;
    profile.IrmcViaDriver = 0;
    platform::CopyText(profile.PortName, 16, platform::Utf8ToUtf16(path));
    OpenWith(11);
    for (int run = 1; run <= 2; ++run) {
      sync.reset(phone->CreateIrmcSync(0));
      ASSERT_TRUE(sync);
      ASSERT_EQ(sync->Connect(nullptr, 0), 1);
      g_cards.clear();
      ASSERT_EQ(sync->ReadAll(IRMC_PHONEBOOK, &CollectCard), 1);
      EXPECT_EQ(g_cards.size(), 3u);
      EXPECT_EQ(socketServer->Accepted(), run);
      EXPECT_EQ(sync->Disconnect(), 1);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return socketServer->ClientsClosed() == run; }));
    }
  }
  socketServer.reset();
  rmdir(dir);
}

TEST_F(PhoneInterfaceFixture, CreateIrmcSyncFollowsTheModelFlags) {
  OpenWith(11);
  struct Case {
    uint8_t capable, viaDriver;
    bool made;
  } cases[] = {{0, 1, false}, {0, 0, false}, {1, 1, true}, {1, 0, true}};
  for (const auto& c : cases) {
    profile.IrmcCapable = c.capable;
    profile.IrmcViaDriver = c.viaDriver;
    std::unique_ptr<CIrmcSync> made(phone->CreateIrmcSync(0));
    EXPECT_EQ(made != nullptr, c.made);
    if (made) {
      EXPECT_EQ(dynamic_cast<CIrdaIrmcSync*>(made.get()) == nullptr, c.viaDriver == 1);
    }
  }
}

}  // namespace
