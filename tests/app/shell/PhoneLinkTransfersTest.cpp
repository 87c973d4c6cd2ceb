// The phone link's transfers. Downloads and uploads run against a phone
// interface that records every call (the generic AT driver has no picture or
// ring-tone commands, the model drivers that do are tested with their own
// driver); sending by SMS goes end to end through Dorsan, Dorsan02 and the
// message store to the simulated phone, and python-gammu reads what it got.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/common/CLogoPicture.h"
#include "app/common/CMelody.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/app/shell/LogoFixtures.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using nlohmann::json;

// Counts and answers of a phone with three logos and four ring tones.
class TransferPhone : public RecordingPhone {
 public:
  // Handed back in the request's index after each read, which is how the link learns how many
  // there are.
  int logos = 3, ringtones = 4;
  // No item has the index -1, so by default every read succeeds.
  int failReadAt = -1;  // the read of this index fails
  int writeResult = 1;
  LogoRecord written{};
  std::string writtenName;
  uint32_t writtenTempo = 0;

  // The wanted index comes in with the logo record, while the number of logos goes back in the
  // request's own index.
  int ReadLogo(PhoneRequest* r) override {
    calls.push_back("ReadLogo " + std::to_string(r->logo->logoType) + " " + std::to_string(r->logo->index));
    if (r->logo->index == failReadAt) return 0;
    // A one-bit 72 x 14 picture, rows as the driver hands them over.
    LogoRecord& l = *r->logo;
    l.width = 72;
    l.height = 14;
    // A row of 72 one-bit pixels takes 9 bytes and is padded to a multiple of 4, which makes 12,
    // so 14 rows take 168 bytes.
    l.dataLength = 12 * 14;
    // This class keeps no pointer to the block, so it passes to the receiver along with the
    // record.
    l.data = static_cast<uint8_t*>(std::calloc(12 * 14, 1));
    // Sets the first eight pixels of the first row handed over. Rows run from the bottom up, so
    // the download test finds them at y = 13.
    l.data[0] = 0xFF;
    r->index = logos;
    return 1;
  }
  int WriteLogo(PhoneRequest* r) override {
    calls.push_back("WriteLogo");
    written = *r->logo;
    // The copied record still points to the caller's data, which may be gone by the time a test
    // looks, so only the plain fields are kept.
    written.data = written.header = nullptr;
    return writeResult;
  }
  int ReadRingtone(PhoneRequest* r) override {
    calls.push_back("ReadRingtone " + std::to_string(r->index));
    if (r->index == failReadAt) return 0;
    MelodyNote n;
    // The pitch is derived from the index, so a test can tell which tune it got: index 2 gives
    // note 3.
    n.Set(1 + r->index, 5, 16, 0);
    r->noteList->AddNote(n);
    r->noteList->tempo = 140;
    // The index brings in the wanted tune and takes out the count, so it must be overwritten last,
    // after the note was made from it.
    r->index = ringtones;
    return 1;
  }
  int WriteRingtone(PhoneRequest* r) override {
    calls.push_back("WriteRingtone");
    writtenName = r->noteList->name;
    writtenTempo = r->noteList->tempo;
    return writeResult;
  }
};

class Transfers : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = new FakeManager;
    // The manager comes with a phone of its own, which has to be deleted before its pointer is
    // replaced. phone_ keeps the new one under its full type so that tests can set its answers.
    delete manager_->phone;
    manager_->phone = phone_ = new TransferPhone;
    // The uploads take their network code from the front of this text, "262 01", when the logo has
    // none of its own.
    std::strcpy(manager_->profile.OperatorCode, "262 01 Operator");
    link_.AdoptManager(manager_);
    ASSERT_TRUE(link_.OpenProfile(u"\\My Documents\\book"));
    // Drops what opening the profile logged, so each test sees only its own calls.
    phone_->calls.clear();
  }
  // Returns the calls since the last look and empties the log, so one test can check several steps
  // separately.
  std::vector<std::string> Taken() {
    auto c = phone_->calls;
    phone_->calls.clear();
    return c;
  }
  CPhoneLink link_;
  FakeManager* manager_;
  TransferPhone* phone_;
};

using Calls = std::vector<std::string>;

// The first read passes a total and opens the session, later ones pass null to go on with it. The
// third read reaches the phone's count of 3 and ends the session at once, without waiting for a
// fourth request.
TEST_F(Transfers, LogoDownloadHoldsOneSessionToThePhonesCount) {
  CLogoPicture p;
  int total = 0;
  ASSERT_TRUE(link_.ReadNextLogo(&p, &total));
  EXPECT_EQ(total, 3);
  EXPECT_TRUE(p.IsOperatorLogo());
  EXPECT_EQ(p.GetBitmap()->GetPixel(0, 13), gdi::Rgb(255, 255, 255));  // the bottom row's set bits
  EXPECT_EQ(p.GetBitmap()->GetPixel(0, 0), gdi::Rgb(0, 0, 0));
  ASSERT_TRUE(link_.ReadNextLogo(&p, nullptr));
  ASSERT_TRUE(link_.ReadNextLogo(&p, nullptr));
  EXPECT_EQ(Taken(), (Calls{"Begin 4 0", "ReadLogo 2 0", "ReadLogo 3 1", "ReadLogo 3 2", "End"}));
  // The download is over, so this fails without a call to the phone.
  EXPECT_FALSE(link_.ReadNextLogo(&p, nullptr));
  EXPECT_TRUE(Taken().empty());
}

TEST_F(Transfers, FailedAbandonedAndRefusedDownloadsEndTheirSession) {
  CLogoPicture p;
  CMelody m;
  int total = 0;
  // A read that fails ends the session.
  phone_->failReadAt = 1;
  ASSERT_TRUE(link_.ReadNextLogo(&p, &total));
  // The phone fails at index 1. The session is closed right away, and the next attempt no longer
  // reaches the phone.
  EXPECT_FALSE(link_.ReadNextLogo(&p, nullptr));
  EXPECT_EQ(Taken(), (Calls{"Begin 4 0", "ReadLogo 2 0", "ReadLogo 3 1", "End"}));
  EXPECT_FALSE(link_.ReadNextLogo(&p, nullptr));
  EXPECT_TRUE(Taken().empty());
  // Abandoned after one: a new download ends it first, and so does
  // EndDownloads.
  phone_->failReadAt = -1;
  ASSERT_TRUE(link_.ReadNextRingtone(&m, &total));
  // Passing a total again starts over: the log shows the first session ended, a new one begun and
  // index 0 read once more.
  ASSERT_TRUE(link_.ReadNextRingtone(&m, &total));
  link_.EndDownloads();
  // With no session left this does nothing, so the log holds no third "End".
  link_.EndDownloads();
  EXPECT_EQ(Taken(), (Calls{"Begin 5 0", "ReadRingtone 0", "End", "Begin 5 0", "ReadRingtone 0", "End"}));
  // A session the phone refuses: no read.
  phone_->beginResult = 0;
  EXPECT_FALSE(link_.ReadNextLogo(&p, &total));
  EXPECT_FALSE(link_.UploadLogo(&p));
  // One "Begin" for each of the two calls and no "End", since a session that was refused need not
  // be closed.
  EXPECT_EQ(Taken(), (Calls{"Begin 4 0", "Begin 4 0"}));
  // No phone at all.
  CPhoneLink bare;
  // The pointer is global and still leads to the fixture's phone, so it must be cleared for the
  // new link to have none.
  g_pPhone = nullptr;
  EXPECT_FALSE(bare.ReadNextRingtone(&m, &total));
  EXPECT_FALSE(bare.SendRingtoneBySms(&m, 0, u"+4917012345"));
}

TEST_F(Transfers, RingtoneDownloadNamesEachByItsNumber) {
  CMelody m;
  int total = 0;
  ASSERT_TRUE(link_.ReadNextRingtone(&m, &total));
  EXPECT_EQ(total, 4);
  ASSERT_TRUE(link_.ReadNextRingtone(&m, nullptr));
  ASSERT_TRUE(link_.ReadNextRingtone(&m, nullptr));
  // Names count from 1 while the phone's index counts from 0, so the tune at index 2 is the third.
  EXPECT_STREQ(m.name, "Ringtone 3");
  EXPECT_EQ(m.tempo, 140u);
  ASSERT_EQ(m.Rewind(), 1);
  EXPECT_EQ(m.NextNote()->note, 3);
  ASSERT_TRUE(link_.ReadNextRingtone(&m, nullptr));
  EXPECT_FALSE(link_.ReadNextRingtone(&m, nullptr));
  Calls c = Taken();
  EXPECT_EQ(c.back(), "End");
  // One begin, four reads and one end.
  EXPECT_EQ(c.size(), 6u);
}

TEST_F(Transfers, UploadsInTheirSession) {
  CLogoPicture p;
  ASSERT_TRUE(p.NewBlank(0));
  ASSERT_TRUE(link_.UploadLogo(&p));
  EXPECT_EQ(Taken(), (Calls{"Begin 4 0", "WriteLogo", "End"}));
  EXPECT_STREQ(phone_->written.networkCode, "262 01");  // the profile's operator
  EXPECT_EQ(phone_->written.width, 72);
  // A logo with a network code of its own keeps it, and the profile's operator is not used.
  p.SetKind(0, LOGO_OPERATOR, "310 26");
  ASSERT_TRUE(link_.UploadLogo(&p));
  EXPECT_STREQ(phone_->written.networkCode, "310 26");
  // Throws away the second upload's calls, so the check of the ring tone starts with an empty log.
  Taken();

  CMelody m;
  ASSERT_TRUE(m.ParseRtttl("A tune with a long name:d=4,o=5,b=180:c,e,g"));
  phone_->writeResult = 0;
  EXPECT_FALSE(link_.UploadRingtone(&m));
  // The session is ended even though the write failed.
  EXPECT_EQ(Taken(), (Calls{"Begin 5 0", "WriteRingtone", "End"}));
  // The phone gets the first 19 characters of the name, the space after "long" included.
  EXPECT_EQ(phone_->writtenName, "A tune with a long ");
  EXPECT_EQ(phone_->writtenTempo, 180u);
}

// Sending by SMS: Dorsan02 on the simulated phone, through the store.
class SmsTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Waits run at a hundredth of their length to keep the tests short.
    platform::Clock::SetScale(0.01);
    sim_ = testsupport::StartExamplePhone();
    ASSERT_TRUE(sim_);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim_, u"\\My Documents\\Simulated"));
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    // The store is added before the profile opens, so it is already a client when the link gets
    // its phone.
    link_->AddClient(&store_);
    ASSERT_TRUE(link_->OpenProfile(u"\\My Documents\\Simulated"));
    ASSERT_NE(g_pPhone, nullptr);
  }
  // The link goes first, while the simulated phone and the store, which is its client, still
  // exist.
  void TearDown() override {
    if (link_) link_->Disconnect();
    link_.reset();
    if (sim_) sim_->Stop();
    platform::Clock::SetScale(1);
  }
  // The phone keeps all messages of a test, so from skips those sent before the step being
  // checked.
  std::vector<std::string> SentPdus(size_t from = 0) const {
    std::vector<std::string> pdus;
    auto sent = sim_->SentMessages();
    for (size_t i = from; i < sent.size(); ++i) pdus.push_back(sent[i].pdu);
    return pdus;
  }
  // Passes the messages to the Python script in a request file and parses the JSON it prints.
  static json Decode(const std::vector<std::string>& pdus) {
    auto path = testsupport::MakeTempDir("smart") / "request.json";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the script reads it.
    std::ofstream(path) << json{{"op", "decode"}, {"pdus", pdus}}.dump();
    std::string out;
    const std::string script = (testsupport::SourceDir() / "tests/phone/smart_peer.py").string();
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + path.string() + "'", &out), 0) << out;
    // Exceptions are off: unreadable output gives a discarded value, which contains no key, so the
    // caller's check for one fails with a message.
    return json::parse(out, nullptr, false);
  }
  // Tries to import the module and looks at the exit code. Where it is not installed, the tests
  // still count the messages but leave out decoding them.
  static bool HavePeer() { return testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") == 0; }

  ui::Application app_;
  CSmsStore store_;
  std::unique_ptr<phonesim::PhoneSim> sim_;
  std::unique_ptr<CPhoneLink> link_;
};

// The larger the picture, the more messages it takes. Kind 3 has no type in the table and is
// checked by its number of parts alone.
TEST_F(SmsTransfers, LogosGoInAsManyPartsAsTheyNeed) {
  struct Case {
    int kind;
    size_t parts;
    const char* type;
  } cases[] = {{0, 1, "OperatorLogo"}, {3, 2, nullptr}, {1, 3, "PictureImage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CLogoPicture p;
    Checkered(p, c.kind);
    p.SetKind(c.kind, LOGO_OPERATOR, "262 01");
    const size_t before = sim_->SentMessages().size();
    ASSERT_TRUE(link_->SendLogoBySms(&p, u"+491701112223"));
    auto pdus = SentPdus(before);
    ASSERT_EQ(pdus.size(), c.parts);
    if (!c.type || !HavePeer()) continue;
    json d = Decode(pdus);
    ASSERT_TRUE(d.contains("bitmap")) << d.dump();
    EXPECT_EQ(d["bitmap"]["type"], c.type);
    // In row 1 a pixel is black where x / 3 + 1 is odd: x = 0 to 2 gives 1, x = 3 to 5 gives 2 and
    // x = 6 gives 3, hence three set, three clear, one set.
    EXPECT_EQ(d["bitmap"]["rows"][1].get<std::string>().substr(0, 7), "###...#");
  }
  // Kinds that have no smart message are refused before anything is sent.
  CLogoPicture big;
  Checkered(big, 2);
  const size_t before = sim_->SentMessages().size();
  EXPECT_FALSE(link_->SendLogoBySms(&big, u"+491701112223"));
  // The count is unchanged, so the refusal came before the first part went out.
  EXPECT_EQ(sim_->SentMessages().size(), before);
}

TEST_F(SmsTransfers, APartThatFailsFailsTheWholeButTheRestGoes) {
  // Full scale: the parts' prompt waits must not run out on a busy machine.
  platform::Clock::SetScale(1);
  CLogoPicture p;
  Checkered(p, 1);
  // Makes a single send command fail, not all of them.
  sim_->AddFault({phonesim::FaultKind::Error, "+CMGS", 0, 1});
  const size_t before = sim_->SentMessages().size();
  EXPECT_FALSE(link_->SendLogoBySms(&p, u"+491701112223"));
  // Kind 1 takes three parts. One is refused and the other two still go out, while the call as a
  // whole reports failure.
  EXPECT_EQ(sim_->SentMessages().size(), before + 2);
}

// Form 0 sends the tune as a smart message a phone can play, form 1 as readable text.
TEST_F(SmsTransfers, RingtonesInBothForms) {
  CMelody m;
  ASSERT_TRUE(m.ParseRtttl("Tune:d=4,o=5,b=125:c,d,8e,p,g6"));
  ASSERT_TRUE(link_->SendRingtoneBySms(&m, 0, u"+491701112223"));
  ASSERT_TRUE(link_->SendRingtoneBySms(&m, 1, u"+491701112223"));
  auto pdus = SentPdus();
  // One message for each form, so the short tune needs no second part.
  ASSERT_EQ(pdus.size(), 2u);
  if (!HavePeer()) return;
  json d = Decode({pdus[0]});
  ASSERT_TRUE(d.contains("ringtone")) << d.dump();
  EXPECT_EQ(d["ringtone"]["name"], "Tune");
  // Four notes and the pause, which counts as a note too.
  EXPECT_EQ(d["ringtone"]["notes"].size(), 5u);
  // The text form is a plain text message.
  auto text = sim_->SentMessages()[1].pdu;
  EXPECT_FALSE(text.empty());
  // There are only the forms 0 and 1, so any other number is refused.
  EXPECT_FALSE(link_->SendRingtoneBySms(&m, 2, u"+491701112223"));
}

}  // namespace
