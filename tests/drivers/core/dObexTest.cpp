// dObex against a scripted phone: the packets it builds, byte for byte from
// the OBEX layout, and how it reads what comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "drivers/core/dObex.h"
#include "platform/core/Clock.h"
#include "tests/drivers/core/ScriptedObexLink.h"
#include "tests/support/TestSupport.h"

namespace {

const std::vector<uint8_t> kIrmcTarget = Concat({Bytes({0x46, 0x00, 0x0C}), {'I', 'R', 'M', 'C', '-', 'S', 'Y', 'N', 'C'}});
const std::vector<uint8_t> kIrmcWho = Concat({Bytes({0x4A, 0x00, 0x0C}), {'I', 'R', 'M', 'C', '-', 'S', 'Y', 'N', 'C'}});

// A connect response: version, flags, the peer's maximum packet, headers.
std::vector<uint8_t> ConnectAnswer(int maxPacket, const std::vector<uint8_t>& headers = {}) {
  return Response(0xA0, Concat({Bytes({0x10, 0x00, maxPacket >> 8, maxPacket & 0xFF}), headers}));
}

class ObexClient : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.001);
    client.setConnectionIdModels(false);
  }
  void TearDown() override { client.setConnectionIdModels(false); }

  // Connects (IrMC target) to a peer of that maximum packet.
  void Connect(int maxPacket = 1024, const std::vector<uint8_t>& headers = {}) {
    link.Answer(ConnectAnswer(maxPacket, headers));
    ASSERT_EQ(client.connect(1), 1);
    link.sent.clear();
  }

  dObex client;
  ScriptedObexLink link{client};
};

TEST_F(ObexClient, ConnectPacketsAndWhatTheResponseSets) {
  link.Answer(ConnectAnswer(0x0400));
  EXPECT_EQ(client.connect(0), 1);
  EXPECT_EQ(link.sent.back(), Bytes({0x80, 0x00, 0x07, 0x12, 0x00, 0x20, 0x00}));
  EXPECT_EQ(client.maxPacketLength(), 1024);

  link.Answer(ConnectAnswer(0x2000, Bytes({0xCB, 0x00, 0x00, 0x12, 0x34})));
  EXPECT_EQ(client.connect(1), 1);
  EXPECT_EQ(link.sent.back(), Concat({Bytes({0x80, 0x00, 0x13, 0x12, 0x00, 0x20, 0x00}), kIrmcTarget}));
  uint8_t id[4];
  ASSERT_TRUE(client.connectionId(id));
  EXPECT_EQ(std::vector<uint8_t>(id, id + 4), Bytes({0x00, 0x00, 0x12, 0x34}));

  // A later session without an id does not inherit the old one; a peer
  // announcing less than OBEX's least packet is held to that least.
  link.Answer(ConnectAnswer(20));
  EXPECT_EQ(client.connect(1), 1);
  EXPECT_FALSE(client.connectionId(id));
  EXPECT_EQ(client.maxPacketLength(), 255);
  EXPECT_EQ(link.enters, 3);
}

// Packet size and connection id are the session's of one link: a client
// of another link (another phone's driver in the same process) starts from
// the defaults and addresses its phone as its own model wants.
TEST_F(ObexClient, EachLinksClientKeepsItsOwnSession) {
  link.Answer(ConnectAnswer(0x2000, Bytes({0xCB, 0x00, 0x00, 0x12, 0x34})));
  client.setConnectionIdModels(true);
  ASSERT_EQ(client.connect(1), 1);
  dObex other;
  uint8_t id[4];
  EXPECT_FALSE(other.connectionId(id));
  EXPECT_EQ(other.maxPacketLength(), 256);
  EXPECT_TRUE(client.connectionId(id));
  EXPECT_EQ(client.maxPacketLength(), 0x2000);
  other.resetSession();
  EXPECT_TRUE(client.connectionId(id));
}

TEST_F(ObexClient, ConnectFailures) {
  link.enterOk = false;
  EXPECT_EQ(client.connect(1), 0);  // the phone did not answer CONNECT
  EXPECT_TRUE(link.sent.empty());
  link.enterOk = true;
  EXPECT_EQ(client.connect(1), 0);  // silence
  for (int code : {0xC3, 0xCC, 0xE0}) {
    link.Answer(Response(static_cast<uint8_t>(code), Bytes({0x10, 0x00, 0x04, 0x00})));
    EXPECT_EQ(client.connect(1), 0) << code;
  }
}

TEST_F(ObexClient, DisconnectAndLeave) {
  Connect();
  link.Answer(Response(0xA0));
  EXPECT_EQ(client.disconnect(), 0);
  EXPECT_EQ(link.sent.back(), Bytes({0x81, 0x00, 0x03}));
  EXPECT_EQ(link.leaves, 1);
}

TEST_F(ObexClient, GetPacketCarriesConnectionIdOrWho) {
  struct Case {
    bool connectionIdModels;
    std::vector<uint8_t> connectHeaders;
    std::vector<uint8_t> addressing;
  } cases[] = {
      {false, {}, kIrmcWho},
      {false, Bytes({0xCB, 0, 0, 0, 7}), Concat({Bytes({0xCB, 0, 0, 0, 7}), kIrmcWho})},
      {true, Bytes({0xCB, 0, 0, 0, 9}), Bytes({0xCB, 0, 0, 0, 9})},
  };
  for (const auto& c : cases) {
    client.setConnectionIdModels(c.connectionIdModels);
    Connect(1024, c.connectHeaders);
    link.Answer(Response(0xA0, BodyHeader(0x49, "Total-Records:3\r\n")));
    uint8_t* reply = nullptr;
    int32_t length = 0;
    ASSERT_EQ(client.getNarrow("telecom/pb/info.log", &reply, &length), 1);
    std::vector<uint8_t> expected = Concat({Bytes({0x83, 0, 0}), c.addressing, NameHeader("telecom/pb/info.log")});
    expected[1] = static_cast<uint8_t>(expected.size() >> 8);
    expected[2] = static_cast<uint8_t>(expected.size());
    EXPECT_EQ(link.sent.back(), expected);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), "Total-Records:3\r\n");
    EXPECT_EQ(reply[length], 0);
  }
}

TEST_F(ObexClient, GetJoinsContinuedPacketsAndSkipsOtherHeaders) {
  Connect();
  link.Answer(Response(0x90, Concat({Bytes({0xC3, 0, 0, 0, 12}), BodyHeader(0x48, "abc")})));
  link.Answer(Response(0x90, BodyHeader(0x48, "def")));
  link.Answer(Response(0x90, Concat({Bytes({0x4C, 0x00, 0x03}), BodyHeader(0x48, "ghi")})));
  link.Answer(Response(0xA0, BodyHeader(0x49, "jkl")));
  uint8_t* reply = nullptr;
  int32_t length = 0;
  ASSERT_EQ(client.getNarrow("x", &reply, &length), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), "abcdefghijkl");
  // The headers go once; the rounds after carry nothing else.
  ASSERT_EQ(link.sent.size(), 4u);
  EXPECT_EQ(link.sent[0], Concat({Bytes({0x83, 0x00, 0x16}), kIrmcWho, NameHeader("x")}));
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(link.sent[i], Bytes({0x83, 0x00, 0x03}));

  // With a connection id, the id alone.
  Connect(1024, Bytes({0xCB, 0, 0, 0, 7}));
  link.Answer(Response(0x90, BodyHeader(0x48, "ab")));
  link.Answer(Response(0xA0, BodyHeader(0x49, "cd")));
  ASSERT_EQ(client.getNarrow("x", &reply, &length), 1);
  ASSERT_EQ(link.sent.size(), 2u);
  EXPECT_EQ(link.sent[1], Bytes({0x83, 0x00, 0x08, 0xCB, 0, 0, 0, 7}));
}

// A phone that goes on beyond what the object can take is stopped: the GET
// is aborted and fails, whatever the phone says next.
TEST_F(ObexClient, GetRoundsAreBounded) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> answers;
  } cases[] = {
      {"more than the announced length",
       {Response(0x90, Concat({Bytes({0xC3, 0, 0, 0, 4}), BodyHeader(0x48, "abc")})), Response(0x90, BodyHeader(0x48, "def"))}},
      {"rounds without data", std::vector<std::vector<uint8_t>>(40, Response(0x90))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connect();
    for (const auto& a : c.answers) link.Answer(a);
    link.Answer(Response(0xA0));  // the abort's answer
    uint8_t* reply = nullptr;
    int32_t length = 0;
    EXPECT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 0);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(link.sent.back(), Bytes({0xFF, 0x00, 0x03}));
    EXPECT_LT(link.sent.size(), 20u);
    link.answers.clear();
  }
  // Rounds that each bring data, with no length announced, end at a count.
  Connect(1024);
  for (int i = 0; i < (1 << 16) + 4; ++i) link.Answer(Response(0x90, BodyHeader(0x48, "x")));
  client.setMode(OBEX_MODE_STREAM, nullptr);
  uint8_t* reply = nullptr;
  int32_t length = 0;
  EXPECT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 0);
  EXPECT_EQ(link.sent.back(), Bytes({0xFF, 0x00, 0x03}));
  EXPECT_EQ(link.sent.size(), static_cast<size_t>((1 << 16) + 1));
  client.setMode(OBEX_MODE_GET, nullptr);
}

// A phone that sends its object again from the start for ever, without a
// Length: the GET ends past the largest phone object (8 MiB), as a card
// stream and as a reply alike, aborted, with nothing handed over.
TEST_F(ObexClient, AnObjectThatRestartsForEverEndsAtTheLargestPhoneObject) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nTEL:+4930123\r\nEND:VCARD\r\n";
  std::string part;
  while (part.size() + card.size() < 8000) part += card;
  constexpr size_t kLargest = 8u << 20;
  for (int32_t mode : {OBEX_MODE_STREAM, OBEX_MODE_GET}) {
    SCOPED_TRACE(mode);
    Connect(8192);
    link.forever = Response(0x90, BodyHeader(0x48, part));
    client.setMode(mode, nullptr);
    uint8_t* reply = nullptr;
    int32_t length = 0;
    EXPECT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 0);
    EXPECT_EQ(reply, nullptr);
    EXPECT_EQ(link.sent.back(), Bytes({0xFF, 0x00, 0x03}));
    const size_t rounds = link.sent.size() - 1;
    EXPECT_GT(rounds * part.size(), kLargest);
    EXPECT_LE((rounds - 1) * part.size(), kLargest);
    link.forever.clear();
    link.cards.clear();
  }
  client.setMode(OBEX_MODE_GET, nullptr);
}

TEST_F(ObexClient, GetFailuresReportFailureWithoutReply) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> answers;
    uint8_t lastResponse;
  } cases[] = {
      {"not found", {Response(0xC4)}, 0xC4},
      {"forbidden after a first part", {Response(0x90, BodyHeader(0x48, "ab")), Response(0xC3)}, 0xC3},
      {"unavailable", {Response(0xCC)}, 0xCC},
      {"internal error", {Response(0xE0)}, 0xE0},
      {"silence mid-transfer", {Response(0x90, BodyHeader(0x48, "ab"))}, 0},
      {"packet cut short", {Bytes({0xA0, 0x00, 0x10, 0x49, 0x00})}, 0},
      {"packet length 0", {Bytes({0xA0, 0x00, 0x00})}, 0},
      {"packet longer than the buffer", {Bytes({0xA0, 0xFF, 0xFF, 0x49, 0xFF, 0xFC})}, 0},
      {"header of length 0", {Bytes({0xA0, 0x00, 0x06, 0x48, 0x00, 0x00})}, 0xA0},
      {"header beyond the packet", {Bytes({0xA0, 0x00, 0x06, 0x48, 0x00, 0x09})}, 0xA0},
      {"ends before its announced length",
       {Response(0x90, Concat({Bytes({0xC3, 0, 0, 0, 9}), BodyHeader(0x48, "abc")})), Response(0xA0, BodyHeader(0x49, "def"))},
       0xA0},
  };
  for (const auto& c : cases) {
    Connect();
    for (const auto& a : c.answers) link.Answer(a);
    uint8_t* reply = reinterpret_cast<uint8_t*>(1);
    int32_t length = 7;
    EXPECT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 0) << c.what;
    EXPECT_EQ(reply, nullptr) << c.what;
    EXPECT_EQ(length, 0) << c.what;
    EXPECT_EQ(client.lastResponse(), c.lastResponse) << c.what;
    link.answers.clear();
  }
}

TEST_F(ObexClient, TextBeforeTheResponseIsNotAPacket) {
  // What follows "CONNECT" on the line ("CONNECT 115200") reaches the byte
  // input first; it must not be taken for a packet length.
  Connect();
  link.Answer(Concat({{' ', '1', '1', '5', '2', '0', '0', '\r', '\n'}, Response(0xA0, BodyHeader(0x49, "ok"))}));
  uint8_t* reply = nullptr;
  int32_t length = 0;
  ASSERT_EQ(client.getNarrow("x", &reply, &length), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), "ok");
}

TEST_F(ObexClient, CancelSendsAbortAndFails) {
  Connect();
  client.cancel();
  link.Answer(Response(0xA0));
  uint8_t* reply = nullptr;
  int32_t length = 0;
  EXPECT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 0);
  EXPECT_EQ(link.sent.back(), Bytes({0xFF, 0x00, 0x03}));
}

// A send that fails pauses before the request gives up, unless the request
// is called off: a cancel that comes during the pause (the link reported
// gone after the failed send) ends it at once.
TEST_F(ObexClient, ACancelEndsThePauseAfterAFailedSend) {
  Connect();
  // The pause would be 100 s of real time.
  platform::Clock::SetScale(100);
  std::atomic<bool> returned{false};
  int result = -1;
  std::thread reader([&] {
    uint8_t* reply = nullptr;
    int32_t length = 0;
    result = client.getNarrow("telecom/pb.vcf", &reply, &length);  // silence: the send fails
    returned = true;
  });
  ASSERT_TRUE(testsupport::WaitUntil([&] { return client.pausing(); }));
  client.cancel();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return returned.load(); }));
  reader.join();
  EXPECT_EQ(result, 0);
}

TEST_F(ObexClient, NameThatDoesNotFitIsRefused) {
  Connect(255);
  std::u16string name(120, u'n');
  uint8_t* reply = nullptr;
  int32_t length = 0;
  EXPECT_EQ(client.get(name.c_str(), &reply, &length), 0);
  EXPECT_EQ(client.put(name.c_str(), reinterpret_cast<const uint8_t*>("x"), 1, &reply, &length), 0);
  EXPECT_EQ(client.put(name.c_str(), nullptr, 0, &reply, &length), 0);
  EXPECT_TRUE(link.sent.empty());
  // A narrow name is never cut to fit (a cut name names another object).
  EXPECT_EQ(client.getNarrow(std::string(200, 'n').c_str(), &reply, &length), 0);
  EXPECT_TRUE(link.sent.empty());
}

// IrMC object names of up to 255 characters ("telecom/pb/luid/" and a long
// LUID) go whole in both directions; a longer one is refused unsent.
TEST_F(ObexClient, NarrowNamesGoWholeUpToTheLongestObjectName) {
  Connect(2048);
  uint8_t* reply = nullptr;
  int32_t length = 0;
  const std::string name = "telecom/pb/luid/" + std::string(235, '7') + ".vcf";
  ASSERT_EQ(name.size(), 255u);
  link.Answer(Response(0xA0));
  EXPECT_EQ(client.getNarrow(name.c_str(), &reply, &length), 1);
  ASSERT_FALSE(link.sent.empty());
  EXPECT_EQ(link.sent.back().size(), 3u + 12u + 3u + 2u * 256u);
  const std::vector<uint8_t> last = link.sent.back();
  EXPECT_EQ(last[last.size() - 4], '\0');
  EXPECT_EQ(last[last.size() - 3], 'f');
  const size_t sent = link.sent.size();
  EXPECT_EQ(client.getNarrow((name + "x").c_str(), &reply, &length), 0);
  EXPECT_EQ(client.putNarrow((name + "x").c_str(), reinterpret_cast<const uint8_t*>("x"), 1, &reply, &length), 0);
  EXPECT_EQ(link.sent.size(), sent);
}

TEST_F(ObexClient, IrmcPutWithApplicationParametersReply) {
  Connect();
  client.setMode(OBEX_MODE_IRMC_PUT, nullptr);
  std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A\r\nEND:VCARD\r\n";
  std::vector<uint8_t> params = Bytes({0x4C, 0x00, 0x0E, 0x01, 0x04, '1', '2', '3', '4', 0x02, 0x02, '4', '2', 0x00});
  params[2] = 13;
  params.pop_back();
  link.Answer(Response(0xA0, params));
  uint8_t* reply = nullptr;
  int32_t length = 0;
  ASSERT_EQ(client.putNarrow("telecom/pb/luid/.vcf", reinterpret_cast<const uint8_t*>(card.data()),
                             static_cast<int32_t>(card.size()), &reply, &length),
            1);
  std::vector<uint8_t> expected =
      Concat({Bytes({0x82, 0, 0}), kIrmcWho, NameHeader("telecom/pb/luid/.vcf"), BodyHeader(0x49, card)});
  expected[2] = static_cast<uint8_t>(expected.size());
  EXPECT_EQ(link.sent.back(), expected);
  EXPECT_EQ(std::vector<uint8_t>(reply, reply + length), params);

  // A delete is one final packet without body; a refusal or an answer
  // without application parameters is a failure.
  link.Answer(Response(0xA0, Bytes({0x4C, 0x00, 0x07, 0x02, 0x02, '4', '3'})));
  EXPECT_EQ(client.putNarrow("telecom/pb/luid/1234.vcf", nullptr, 0, &reply, &length), 1);
  expected = Concat({Bytes({0x82, 0, 0}), kIrmcWho, NameHeader("telecom/pb/luid/1234.vcf")});
  expected[2] = static_cast<uint8_t>(expected.size());
  EXPECT_EQ(link.sent.back(), expected);
  link.Answer(Response(0xA0));
  EXPECT_EQ(client.putNarrow("telecom/pb/luid/1234.vcf", nullptr, 0, &reply, &length), 0);
  link.Answer(Response(0xCC));
  EXPECT_EQ(client.putNarrow("telecom/pb/luid/.vcf", reinterpret_cast<const uint8_t*>("x"), 1, &reply, &length), 0);
  EXPECT_EQ(reply, nullptr);
}

TEST_F(ObexClient, ObjectPutIsCutIntoPackets) {
  struct Case {
    bool connectionIdModels;
    size_t packets;  // with the one after the body
  } cases[] = {{false, 5}, {true, 6}};
  std::vector<uint8_t> picture(1000);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
  for (const auto& c : cases) {
    client.setConnectionIdModels(c.connectionIdModels);
    link.Answer(ConnectAnswer(256));
    ASSERT_EQ(client.connect(0), 1);
    link.sent.clear();
    client.setMode(OBEX_MODE_OBJECT_PUT, nullptr);
    for (size_t i = 0; i + 1 < c.packets; ++i) link.Answer(Response(0x90));
    link.Answer(Response(0xA0));
    uint8_t* reply = nullptr;
    int32_t length = 0;
    ASSERT_EQ(client.putNarrow("Picture.gif", picture.data(), 1000, &reply, &length), 1);
    ASSERT_EQ(link.sent.size(), c.packets);
    std::vector<uint8_t> body;
    for (size_t i = 0; i < link.sent.size(); ++i) {
      const auto& p = link.sent[i];
      ASSERT_LE(p.size(), 256u);
      EXPECT_EQ((p[1] << 8) | p[2], static_cast<int>(p.size()));
      size_t at = 3;
      if (i == 0) {
        std::vector<uint8_t> head = c.connectionIdModels
                                        ? Concat({Bytes({0x42, 0x00, 0x0D}), {'i', 'm', 'a', 'g', 'e', '/', 'j', 'p', 'e', 'g'}})
                                        : std::vector<uint8_t>{};
        head = Concat({head, NameHeader("Picture.gif"), Bytes({0xC3, 0x00, 0x00, 0x03, 0xE8})});
        ASSERT_EQ(std::vector<uint8_t>(p.begin() + 3, p.begin() + 3 + head.size()), head);
        at += head.size();
      }
      bool last = i + 1 == link.sent.size();
      EXPECT_EQ(p[0], last ? 0x82 : 0x02) << i;
      EXPECT_EQ(p[at], last ? 0x49 : 0x48) << i;
      body.insert(body.end(), p.begin() + at + 3, p.end());
    }
    if (c.connectionIdModels) {
      EXPECT_EQ(link.sent.back(), Bytes({0x82, 0x00, 0x06, 0x49, 0x00, 0x03}));
    }
    EXPECT_EQ(body, picture);
  }
  // A refusal of a middle packet ends the upload as a failure.
  client.setConnectionIdModels(false);
  link.sent.clear();
  link.Answer(Response(0x90));
  link.Answer(Response(0xC3));
  uint8_t* reply = nullptr;
  int32_t length = 0;
  EXPECT_EQ(client.putNarrow("Picture.gif", picture.data(), 1000, &reply, &length), 0);
  EXPECT_EQ(link.sent.size(), 2u);
}

// ---- the phonebook stream ----

const std::string kCardA = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Alpha;Ann\r\nTEL;CELL:+4917012\r\nEND:VCARD\r\n";
const std::string kCardB = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Beta;Bob\r\nX-IRMC-LUID:0002\r\nEND:VCARD\r\n";
const std::string kCardC = "BEGIN:VCARD\nVERSION:2.1\nN:Gamma;Gil\nEND:VCARD\n";

std::string CardOfSize(size_t size) {
  std::string head = "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:";
  std::string tail = "\r\nEND:VCARD\r\n";
  return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

class ObexStream : public ObexClient {
 protected:
  // Streams the object in packets of the given body sizes (the last size
  // repeats) and returns the GET's result.
  int Stream(const std::string& object, size_t chunk, const std::vector<uint8_t>& leading = {}) {
    link.cards.clear();
    client.setMode(OBEX_MODE_STREAM, nullptr);
    for (size_t at = 0; at < object.size() || at == 0; at += chunk) {
      bool last = at + chunk >= object.size();
      std::string part = object.substr(at, chunk);
      link.Answer(Response(last ? 0xA0 : 0x90, Concat({leading, BodyHeader(last ? 0x49 : 0x48, part)})));
      if (last) break;
    }
    uint8_t* reply = nullptr;
    int32_t length = 0;
    return client.getNarrow("telecom/pb.vcf", &reply, &length);
  }
};

TEST_F(ObexStream, CardsSplitAtEveryOffsetArriveWhole) {
  Connect(8192);
  std::string object = "junk\r\n" + kCardA + kCardB + kCardC;
  for (size_t chunk = 1; chunk <= object.size(); ++chunk) {
    ASSERT_EQ(Stream(object, chunk), 1) << chunk;
    ASSERT_EQ(link.cards, (std::vector<std::string>{kCardA, kCardB, kCardC})) << chunk;
  }
}

TEST_F(ObexStream, LongCardsAndPacketsNotStartingWithBody) {
  Connect(8192);
  for (size_t size : {4095u, 4096u, 5000u, 20000u}) {
    std::string big = CardOfSize(size);
    ASSERT_EQ(Stream(kCardA + big + kCardB, 1000, Bytes({0xCB, 0, 0, 0, 1})), 1) << size;
    ASSERT_EQ(link.cards.size(), 3u) << size;
    EXPECT_EQ(link.cards[1], big) << size;
  }
}

TEST_F(ObexStream, ACardCutOffFailsTheDownload) {
  Connect(8192);
  EXPECT_EQ(Stream(kCardA + kCardB.substr(0, 20), 30), 0);
  EXPECT_EQ(link.cards, std::vector<std::string>{kCardA});
  // An error response after the first cards: the phonebook is not whole.
  link.cards.clear();
  link.Answer(Response(0x90, BodyHeader(0x48, kCardA)));
  link.Answer(Response(0xD0));
  uint8_t* reply = nullptr;
  int32_t length = 0;
  EXPECT_EQ(client.getNarrow("telecom/pb.vcf", &reply, &length), 0);
}

}  // namespace
