#include "tools/phonesim/PhoneSim.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/core/Clock.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/phonesim/PtyClient.h"

namespace phonesim {
namespace {

using phonesim_test::PtyClient;
using Steady = std::chrono::steady_clock;

std::string ExamplePath() { return (testsupport::SourceDir() / "tools/phonesim/examples/phone.json").string(); }

std::unique_ptr<PhoneSim> Started(PhoneSim::Options options = {}) {
  std::string error;
  auto sim = PhoneSim::FromFile(ExamplePath(), &error, options);
  EXPECT_TRUE(sim) << error;
  if (sim) {
    EXPECT_TRUE(sim->Start(&error)) << error;
  }
  return sim;
}

long MsSince(Steady::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count());
}

class ScaledClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::SetScale(0.01); }
  void TearDown() override { platform::Clock::SetScale(1.0); }
};

// The answers real phones differ on, as they cross the line.
TEST(PhoneSim, RawExchangesMatchTheTranscript) {
  std::string error;
  auto sim = PhoneSim::FromJson(
      "{\"phonebook\": {\"SM\": {\"size\": 2, \"entries\": [{\"index\": 1, \"number\": \"+491701234567\", "
      "\"name\": \"Alice\"}, {\"index\": 2, \"number\": \"0301234\", \"name\": \"Bob\"}]}, "
      "\"ME\": {\"size\": 3, \"entries\": [{\"index\": 1, \"number\": \"089\", \"name\": \"Taxi\"}]}}}",
      &error);
  ASSERT_TRUE(sim) << error;
  ASSERT_TRUE(sim->Start(&error)) << error;
  PtyClient client;
  ASSERT_TRUE(client.Open(sim->SlavePath()));
  struct Step {
    const char* send;
    const char* final;
  };
  const Step steps[] = {
      {"ATE0\r", "OK\r\n"},
      {"AT+CMEE=1\r", "OK\r\n"},
      {"AT+CPBS=\"ME\";+CPBR=2\r", "OK\r\n"},      // empty location
      {"AT+CPBR=4\r", "ERROR: 21\r\n"},            // wrong index
      {"AT+CPBS=\"SM\"\r", "OK\r\n"},
      {"AT+CPBW=,\"0401\",129,\"Eve\"\r", "ERROR: 20\r\n"},  // full memory
      {"AT+CMGR=31\r", "ERROR: 321\r\n"},          // message index beyond the store
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(client.Send(s.send));
    EXPECT_NE(client.ReadUntil(s.final).find(s.final), std::string::npos) << s.send;
  }
  // The last answer can reach the client a moment before the phone has
  // recorded it.
  ASSERT_TRUE(sim->WaitForIdle(1000));
  EXPECT_EQ(sim->GetTranscript().Text(),
            "-> ATE0\\r\n"
            "<- ATE0\\r\\r\\nOK\\r\\n\n"
            "-> AT+CMEE=1\\r\n"
            "<- \\r\\nOK\\r\\n\n"
            "-> AT+CPBS=\"ME\";+CPBR=2\\r\n"
            "<- \\r\\nOK\\r\\n\n"
            "-> AT+CPBR=4\\r\n"
            "<- \\r\\n+CME ERROR: 21\\r\\n\n"
            "-> AT+CPBS=\"SM\"\\r\n"
            "<- \\r\\nOK\\r\\n\n"
            "-> AT+CPBW=,\"0401\",129,\"Eve\"\\r\n"
            "<- \\r\\n+CME ERROR: 20\\r\\n\n"
            "-> AT+CMGR=31\\r\n"
            "<- \\r\\n+CMS ERROR: 321\\r\\n\n");
  EXPECT_EQ(sim->GetTranscript().Bytes(Direction::ToPhone).substr(0, 10), "ATE0\rAT+CM");
}

TEST(PhoneSim, PacesOutputAtTheByteRate) {
  auto sim = Started({19200});
  PtyClient client;
  ASSERT_TRUE(client.Open(sim->SlavePath()));
  ASSERT_TRUE(client.Send("ATE0\r"));
  client.ReadUntil("OK\r\n");
  // Five answers of the SIM's phonebook: about 1 KB at 1920 bytes a second.
  std::string line = "AT+CPBR=1,7;+CPBR=1,7;+CPBR=1,7;+CPBR=1,7;+CPBR=1,7\r";
  auto start = Steady::now();
  ASSERT_TRUE(client.Send(line));
  std::string answer = client.ReadUntil("\r\nOK\r\n");
  long ms = MsSince(start);
  long expected = static_cast<long>(answer.size() * 10 * 1000 / 19200);
  EXPECT_GT(answer.size(), 900u);
  EXPECT_GE(ms, expected) << answer.size() << " bytes";
  // No byte reaches the client before a real line would have carried it
  // there from the moment the command came in.
  uint64_t heard = 0;
  size_t carried = 0;
  for (const auto& r : sim->GetTranscript().Records()) {
    if (r.direction == Direction::ToPhone) {
      heard = r.tickMs;
      carried = 0;
      continue;
    }
    carried += r.bytes.size();
    EXPECT_GE(r.tickMs - heard, carried * 10 * 1000 / 19200) << carried << " bytes";
  }
  // Paced, the bytes go out a few at a time (about 2 ms of line each);
  // unpaced, whole answers at once.
  auto largestWrite = [&] {
    size_t most = 0;
    for (const auto& r : sim->GetTranscript().Records())
      if (r.direction == Direction::FromPhone) most = std::max(most, r.bytes.size());
    return most;
  };
  EXPECT_LE(largestWrite(), 4u);

  sim->SetBaud(0);
  sim->ClearTranscript();
  ASSERT_TRUE(client.Send(line));
  client.ReadUntil("\r\nOK\r\n");
  ASSERT_TRUE(sim->WaitForIdle(5000));
  EXPECT_GT(largestWrite(), 20u);
}

TEST_F(ScaledClock, LateAndSlowAnswersTakeTheirTime) {
  auto sim = Started();
  sim->AddFault({FaultKind::Late, "+CGMI", 0, 1, 5000});
  sim->AddFault({FaultKind::SlowBytes, "+CGMM", 0, 1, 1000});
  PtyClient client;
  ASSERT_TRUE(client.Open(sim->SlavePath()));
  auto start = Steady::now();
  ASSERT_TRUE(client.Send("AT+CGMI\r"));
  // The answer comes 5 s (50 ms real) after the echo.
  EXPECT_EQ(client.ReadUntil("OK\r\n", 5000), "AT+CGMI\r\r\nKalumo\r\n\r\nOK\r\n");
  EXPECT_GE(MsSince(start), 45);

  sim->ClearTranscript();
  start = Steady::now();
  ASSERT_TRUE(client.Send("AT+CGMM\r"));
  EXPECT_NE(client.ReadUntil("OK\r\n", 5000).find("KP-100"), std::string::npos);
  EXPECT_GE(MsSince(start), 14 * 10 - 20);  // 16 bytes one clock second apart
  ASSERT_TRUE(sim->WaitForIdle(1000));
  size_t singles = 0;
  for (const auto& r : sim->GetTranscript().Records())
    if (r.direction == Direction::FromPhone && r.bytes.size() == 1) ++singles;
  EXPECT_GE(singles, 16u);
}

TEST_F(ScaledClock, LinkDropHangsUpAndANewLinkAppears) {
  std::string linkPath = (testsupport::MakeTempDir() / "phone").string();
  auto sim = Started({0, linkPath});
  ASSERT_EQ(std::filesystem::read_symlink(linkPath).string(), sim->SlavePath());
  sim->AddFault({FaultKind::LinkDrop, "+CPBR", 0, 1, 2000, "", 6});
  PtyClient client;
  ASSERT_TRUE(client.Open(linkPath));
  ASSERT_TRUE(client.Send("ATE0\r"));
  client.ReadUntil("OK\r\n");
  ASSERT_TRUE(client.Send("AT+CPBR=1,7\r"));
  EXPECT_EQ(client.ReadUntil("never", 3000), "\r\n+CPB");
  EXPECT_TRUE(client.HungUp());
  client.Close();

  // Down for 2 s (20 ms real), then a new pty behind the same link.
  EXPECT_EQ(sim->LinkDrops(), 1);
  // The phone counts the drop before it hangs up, so the up state read
  // after the hang-up is the new one. A pty's number may be reused, so the
  // new line is told by the link leading to the slave the phone now has.
  auto waitForNewSlave = [&] {
    return testsupport::WaitUntil([&] {
      std::error_code ec;
      std::string now = std::filesystem::read_symlink(linkPath, ec).string();
      return !ec && sim->LinkUp() && now == sim->SlavePath();
    }, std::chrono::seconds(60));
  };
  ASSERT_TRUE(waitForNewSlave());
  ASSERT_TRUE(client.Open(linkPath));
  EXPECT_NE(client.Exchange("AT+CPBR=1\r").find("Alice"), std::string::npos);

  sim->DropLink(0);
  EXPECT_EQ(client.ReadUntil("never", 3000), "");
  EXPECT_TRUE(client.HungUp());
  EXPECT_EQ(sim->LinkDrops(), 2);
  client.Close();
  ASSERT_TRUE(waitForNewSlave());
  ASSERT_TRUE(client.Open(linkPath));
  EXPECT_NE(client.Exchange("AT\r").find("OK"), std::string::npos);
}

// Two phones of one test, each behind a short link of its own in the test's
// folder; a link follows its phone across a drop and goes with it.
TEST_F(ScaledClock, EveryPhoneHasItsOwnLinkInTheTestsFolder) {
  const std::string folder = std::getenv("KALUMO_PHONESIM_LINKS");
  auto first = Started();
  auto second = Started();
  const std::string link = first->LinkPath();
  EXPECT_EQ(std::filesystem::path(link).parent_path(), folder);
  EXPECT_LT(link.size(), 16u);  // fits a settings file's port field
  EXPECT_NE(second->LinkPath(), link);
  ASSERT_EQ(std::filesystem::read_symlink(link).string(), first->SlavePath());

  first->DropLink(0);
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    std::error_code ec;
    return first->LinkDrops() == 1 && first->LinkUp() &&
           std::filesystem::read_symlink(link, ec).string() == first->SlavePath();
  }, std::chrono::seconds(60)));
  PtyClient client;
  ASSERT_TRUE(client.Open(link));
  EXPECT_NE(client.Exchange("AT+CGMM\r").find("OK"), std::string::npos);
  client.Close();

  first->Stop();
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::is_symlink(link, ec));
  EXPECT_EQ(first->LinkPath(), first->SlavePath());
}

TEST_F(ScaledClock, IncomingCallRingsAtItsPeriod) {
  auto sim = Started();
  PtyClient client;
  ASSERT_TRUE(client.Open(sim->SlavePath()));
  ASSERT_NE(client.Exchange("ATE0;+CLIP=1\r").find("OK"), std::string::npos);
  auto start = Steady::now();
  sim->IncomingCall("+491701234567", 0, 3000);  // 30 ms real
  std::string rings;
  while (MsSince(start) < 3000) {
    rings += client.ReadUntil("RING", 3000);
    size_t n = 0;
    for (size_t p = rings.find("RING"); p != std::string::npos; p = rings.find("RING", p + 1)) ++n;
    if (n >= 3) break;
  }
  EXPECT_GE(MsSince(start), 55);
  EXPECT_NE(rings.find("\r\nRING\r\n\r\n+CLIP: \"+491701234567\",145\r\n"), std::string::npos);
  EXPECT_EQ(sim->Call(), CallState::Ringing);
  EXPECT_NE(client.Exchange("ATA\r").find("OK"), std::string::npos);
  EXPECT_EQ(sim->Call(), CallState::Active);
  client.ReadFor(100);  // a RING already on its way
  EXPECT_EQ(client.ReadFor(100), "");
}

TEST(PhoneSim, EventsFromAnotherThreadWhileTheClientTalks) {
  auto sim = Started();
  PtyClient client;
  ASSERT_TRUE(client.Open(sim->SlavePath()));
  ASSERT_NE(client.Exchange("ATE0;+CNMI=2,1;+CMGF=1\r").find("OK"), std::string::npos);
  std::thread events([&] {
    for (int i = 0; i < 20; ++i) {
      sim->IncomingSmsText("+4917012345" + std::to_string(i % 10), u"event");
      sim->SetSignal(i % 31);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int i = 0; i < 20; ++i) EXPECT_NE(client.Exchange("AT+CGMM\r").find("KP-100"), std::string::npos);
  events.join();
  ASSERT_TRUE(sim->WaitForOutput("+CMTI: \"SM\",23", 2000));
  EXPECT_TRUE(sim->WaitForIdle(2000));
  EXPECT_EQ(sim->State().MessageCount("SM"), 23);
}

TEST(PhoneSim, StoppingWithAClientAttachedHangsItUp) {
  auto sim = Started();
  PtyClient client;
  ASSERT_TRUE(client.Open(sim->SlavePath()));
  ASSERT_TRUE(client.Send("AT+CPBR=1,250\r"));
  sim->IncomingCall("+491701234567", 0, 1);
  sim.reset();  // joins the serve thread, closes the pty
  client.ReadUntil("never", 2000);
  EXPECT_TRUE(client.HungUp());

  // Stop and start again: a fresh pty.
  auto again = Started();
  std::string first = again->SlavePath();
  again->Stop();
  EXPECT_FALSE(again->Running());
  std::string error;
  ASSERT_TRUE(again->Start(&error)) << error;
  EXPECT_FALSE(again->Start(&error));
  ASSERT_TRUE(client.Open(again->SlavePath()));
  EXPECT_NE(client.Exchange("AT\r").find("OK"), std::string::npos);
}

TEST(PhoneSim, ANewClientHearsNothingLeftForTheLastOne) {
  auto sim = Started();
  {
    PtyClient first;
    ASSERT_TRUE(first.Open(sim->SlavePath()));
    ASSERT_TRUE(first.Send("AT+CPBR=1,7\r"));
    ASSERT_TRUE(sim->WaitForOutput("OK\r\n", 2000));
    ASSERT_TRUE(sim->WaitForIdle(2000));
  }  // closed unread
  ASSERT_TRUE(testsupport::WaitUntil([&] { return sim->ClientCloses() >= 1; }, std::chrono::seconds(60)));
  PtyClient second;
  ASSERT_TRUE(second.Open(sim->SlavePath()));
  EXPECT_EQ(second.ReadFor(100), "");
  EXPECT_NE(second.Exchange("AT\r").find("OK"), std::string::npos);
}

TEST(PhoneSim, StateCanBeReadAndDumped) {
  auto sim = Started();
  PtyClient client;
  ASSERT_TRUE(client.Open(sim->SlavePath()));
  ASSERT_NE(client.Exchange("AT+CPBW=4,\"+4940123\",145,\"Neu\"\r").find("OK"), std::string::npos);
  EXPECT_EQ(sim->State().FindPhonebook("SM")->entries.at(4).name, u"Neu");
  EXPECT_EQ(sim->Settings().charset, Charset::Gsm);
  std::string json = sim->DumpState();
  EXPECT_NE(json.find("\"number\": \"+4940123\""), std::string::npos);
  std::string path = (testsupport::MakeTempDir() / "dump.json").string();
  ASSERT_TRUE(sim->SaveState(path));
  auto reread = PhoneState::FromFile(path);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->ToJson(), json);
  EXPECT_TRUE(sim->SentMessages().empty());
  sim->Access([](CommandInterpreter& phone) { phone.State().battery = 5; });
  EXPECT_NE(client.Exchange("AT+CBC\r").find("+CBC: 0,5\r\n"), std::string::npos);

  std::string error;
  EXPECT_FALSE(PhoneSim::FromJson("{\"battery\": -1}", &error));
  EXPECT_EQ(error, "battery: must be 0..100");
}

}  // namespace
}  // namespace phonesim
