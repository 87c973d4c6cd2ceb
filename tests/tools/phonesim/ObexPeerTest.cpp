// The simulated phone's OBEX mode against independent clients: obexftp's
// cable transport and gammu's AT-with-OBEX phone module read its IrMC
// objects as they would a real phone's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/TestSupport.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/PhoneSim.h"

namespace phonesim {
namespace {

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body; inside a helper it would leave only the helper and the test would run on.
#define REQUIRE_PROGRAM(name) \
  if (!testsupport::HaveProgram(name)) GTEST_SKIP() << name << " is not installed"

// The entries leave a gap (1, 2, 7) and hold a non-ASCII letter and a semicolon, which separates
// name parts in a vCard. The tests repeat these locations and names, so change them together.
constexpr const char* kPhone = R"({
  "identity": {"manufacturer": "Kalumo", "model": "KP-200", "imei": "356938035643809"},
  "phonebook": {"ME": {"size": 100, "entries": [
    {"index": 1, "number": "+49891234567", "name": "Mama"},
    {"index": 2, "number": "+441632960123", "name": "Zoë Smith"},
    {"index": 7, "number": "089216610", "name": "Taxi; Nacht"}]}},
  "irmc": {"packet_size": 512}
})";

class ObexPeer : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use sim_ without checking
  // it.
  void SetUp() override {
    std::string error;
    sim_ = PhoneSim::FromJson(kPhone, &error);
    ASSERT_TRUE(sim_) << error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    dir_ = testsupport::MakeTempDir("obexpeer").string();
  }
  std::string Run(const std::string& command, int* status) {
    std::string out;
    *status = testsupport::RunCommand(command + " 2>&1", &out);
    return out;
  }
  // Binary mode keeps the bytes exact for comparison. A file that can't be opened reads as an
  // empty string, so a missing download shows up as a mismatch.
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::unique_ptr<PhoneSim> sim_;
  std::string dir_;
};

TEST_F(ObexPeer, ObexftpReadsTheIrmcObjects) {
  REQUIRE_PROGRAM("obexftp");
  for (const char* object : {"telecom/devinfo.txt", "telecom/pb.vcf"}) {
    std::string out = dir_ + "/object";
    int status;
    std::string log = Run("obexftp -t " + sim_->SlavePath() + " -U IRMC -S -o " + out + " -g " + object, &status);
    // This obexftp exits with 255 after a good transfer too; what it got counts.
    EXPECT_TRUE(status == 0 || status == 255) << status << "\n" << log;
    // The state is taken after the transfer, and the expected text comes from IrmcStore itself, so
    // this compares what arrived and doesn't judge the card format.
    PhoneState state = sim_->State();
    IrmcStore store(state);
    std::string expected = store.DeviceInfo();
    // The whole phonebook is the single cards joined in location order with nothing between them.
    if (std::string(object) == "telecom/pb.vcf")
      expected = store.CardOf(1) + store.CardOf(2) + store.CardOf(7);
    EXPECT_EQ(ReadFile(out), expected) << object << "\n" << log;
    ASSERT_TRUE(sim_->WaitForIdle(5000));
  }
  EXPECT_NE(sim_->GetTranscript().Bytes(Direction::ToPhone).find("IRMC-SYNC"), std::string::npos);
}

TEST_F(ObexPeer, GammuReadsThePhonebookOverObex) {
  REQUIRE_PROGRAM("gammu");
  // The temporary stream closes at the end of this statement, so the configuration is on disk
  // before gammu starts.
  std::ofstream(dir_ + "/gammurc") << "[gammu]\ndevice = " << sim_->SlavePath()
                                   << "\nconnection = at\nmodel = atobex\n";
  int status;
  std::string out = Run("gammu -c '" + dir_ + "/gammurc' getallmemory ME", &status);
  EXPECT_EQ(status, 0) << out;
  std::string toPhone = sim_->GetTranscript().Bytes(Direction::ToPhone);
  // The printed entries alone don't show how they were read, so the transcript has to.
  EXPECT_NE(toPhone.find("AT*EOBEX\r"), std::string::npos) << "gammu did not switch to OBEX";
  EXPECT_NE(toPhone.find("IRMC-SYNC"), std::string::npos);
  EXPECT_EQ(toPhone.find("AT+CPBR="), std::string::npos) << "gammu read the phonebook with AT commands";
  // kPhone gives no LUIDs, so they must have been assigned by now; at() throws for a location
  // without one.
  PhoneState state = sim_->State();
  for (const auto& [location, entry] : state.phonebooks.at("ME").entries) {
    EXPECT_NE(out.find("\"" + entry.number + "\""), std::string::npos) << entry.number << "\n" << out;
    EXPECT_NE(out.find("LUID                 : \"" + state.irmc.luids.at(location) + "\""), std::string::npos) << out;
  }
  // Names are stored as UTF-16, so they are checked here as literals, which needs gammu to print
  // UTF-8.
  EXPECT_NE(out.find("\"Zoë Smith\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"Taxi; Nacht\""), std::string::npos) << out;
}

}  // namespace
}  // namespace phonesim
