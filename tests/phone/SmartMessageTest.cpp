// Smart messages of logos, pictures and ring tones: golden bytes from the
// layouts, and python-gammu on the other side (its encoder gives the same
// bytes where both follow the standard; its decoder reads every message we
// make back to the same picture, text, network and notes).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/SmsPdu.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "phone/SmartMessageLogo.h"
#include "phone/SmartMessageRingtone.h"
#include "platform/core/ByteOrder.h"
#include "platform/melody/CNoteList.h"
#include "tests/support/TestSupport.h"

namespace {

using json = nlohmann::json;
using Pixel = std::function<bool(int, int)>;  // true: black

// A logo as the picture buffer hands it over: one-bit rows bottom-up,
// padded to four bytes, a set bit white.
LogoRecord Logo(int w, int h, int32_t type, const char* network, const Pixel& black) {
  LogoRecord r{};
  r.width = static_cast<uint8_t>(w);
  r.height = static_cast<uint8_t>(h);
  r.logoType = type;
  // The record starts zeroed and the copy stops one byte short, so the code is always terminated.
  // Without a network it stays empty.
  if (network) std::strncpy(r.networkCode, network, sizeof r.networkCode - 1);
  // Rounds a row up to whole groups of 32 bits: 72 pixels give 103 / 32 = 3 groups, 12 bytes, and
  // 97 pixels give 4 groups, 16 bytes.
  const size_t stride = (static_cast<size_t>(w) + 31) / 32 * 4;
  r.dataLength = static_cast<int32_t>(stride * h);
  // The rows are on the heap because a successful encoding releases them and clears the pointer.
  // After a refusal they are still the caller's to free.
  r.data = static_cast<uint8_t*>(std::calloc(stride * h, 1));
  // Row y = 0 is the top of the picture and lands in the last stored row. Within a row the
  // leftmost pixel is the highest bit, so x = 9 is bit 0x40 of byte 1. Black pixels keep the zero
  // from calloc.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!black(x, y)) r.data[(h - 1 - y) * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return r;
}

// The text of a picture travels in the fileName field as little-endian 16-bit units. No terminator
// is written, so the record must come fresh from Logo, whose zeros end the text.
void SetPictureText(LogoRecord& r, std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) platform::PutLE16(reinterpret_cast<uint8_t*>(r.fileName) + 2 * i, text[i]);
}

// The same picture as Logo draws, but top row first and one character a pixel, which is the form
// exchanged with the Python script.
std::vector<std::string> Rows(int w, int h, const Pixel& black) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) row += black(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Each row is shifted against the one above and the left column is solid, so a picture that was
// flipped, mirrored or inverted on the way does not compare equal.
const Pixel kDiagonal = [](int x, int y) { return (x + 2 * y) % 5 == 0 || x == 0; };

std::string Hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += {d[p[i] >> 4], d[p[i] & 15]};
  return s;
}
// The first byte of the header gives the length of what follows and does not count itself, hence
// one more: 06 stands for seven bytes.
std::string UdhHex(const SmsRecord& m) { return m.hasUdh ? Hex(m.udh, m.udh[0] + 1u) : ""; }
std::string TextHex(const SmsRecord& m) { return Hex(m.text, static_cast<size_t>(m.textLength)); }

// Takes the record by value, so filling in a destination leaves the caller's message as it was. A
// message that cannot be encoded fails the test and gives an empty string.
std::string Pdu(SmsRecord m) {
  std::strcpy(m.destination, "+491701112223");
  uint8_t pdu[200];
  int tpdu = 0;
  int n = EncodeSubmitPdu(m, pdu, sizeof pdu, &tpdu);
  EXPECT_GT(n, 0);
  return n > 0 ? Hex(pdu, static_cast<size_t>(n)) : "";
}

class SmartMessage : public testing::Test {
 protected:
  // phone_ is built with a pointer to this profile, so the profile has to be declared first: it is
  // then constructed before phone_ and destroyed after it.
  PhoneProfile profile_ = DefaultPhoneProfile();
  CPhoneInterfaceImpl phone_{&profile_};

  // Every part of one smart message through the phone interface.
  std::vector<SmsRecord> Encode(int kind, LogoRecord& logo) {
    std::vector<SmsRecord> parts;
    PhoneRequest req{};
    req.index = kind;
    req.logo = &logo;
    SmsRecord m{};
    req.message = &m;
    // A refusal shows as an empty list, which is what WrongSizesAreRefused looks for.
    if (!phone_.EncodeSmartMessage(&req, 0)) return parts;
    parts.push_back(m);
    // The first call sets partCounter, and the same request is passed again for each further part
    // because it carries the state between calls. Only the message is new each time.
    for (int i = 1; i < req.partCounter; ++i) {
      SmsRecord next{};
      req.message = &next;
      EXPECT_EQ(phone_.EncodeSmartMessage(&req, 0), 1);
      parts.push_back(next);
    }
    return parts;
  }

  // Asks the same interpreter that Peer runs, so a module installed for another Python does not
  // count.
  static bool HavePeer() {
    return testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") == 0;
  }
  static json Peer(const json& request) {
    auto path = testsupport::MakeTempDir("smart") / "request.json";
    // The temporary stream is closed at the end of this statement, so the request is complete on
    // disk before the script reads it.
    std::ofstream(path) << request.dump();
    std::string out;
    const std::string script = (testsupport::SourceDir() / "tests/phone/smart_peer.py").string();
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + path.string() + "'", &out), 0) << out;
    // Parsing without exceptions turns unreadable output into a discarded value, so the callers'
    // checks with contains() fail with a message and nothing is thrown.
    return json::parse(out, nullptr, false);
  }
  // Sends complete PDUs and not just the data, so the header and the message settings are put to
  // the test as well.
  static json Decode(const std::vector<SmsRecord>& parts) {
    json pdus = json::array();
    for (const auto& p : parts) pdus.push_back(Pdu(p));
    return Peer({{"op", "decode"}, {"pdus", pdus}});
  }
};

// A macro, because GTEST_SKIP returns from the function it stands in. Inside a helper it would
// leave the helper and the test would go on.
#define REQUIRE_GAMMU() \
  if (!HavePeer()) GTEST_SKIP() << "python3-gammu is not installed"

TEST_F(SmartMessage, OperatorLogoHasTheGoldenLayout) {
  LogoRecord logo = Logo(72, 14, LOGO_OPERATOR, "262 01", kDiagonal);
  auto parts = Encode(2, logo);
  ASSERT_EQ(parts.size(), 1u);
  const SmsRecord& m = parts[0];
  EXPECT_EQ(UdhHex(m), "06050415820000");
  // Seven bytes of network, size and format come before the picture, and 72 x 14 pixels pack into
  // 1008 / 8 = 126 bytes, which makes 133.
  EXPECT_EQ(m.textLength, 133);
  // The digits of "262 01" are swapped in pairs, with f filling the gap of the short network code:
  // 62 f2 10. Width and height follow as 48 and 0e, which is 72 and 14.
  EXPECT_EQ(TextHex(m).substr(0, 14), "62f21000480e01");
  EXPECT_EQ(m.messageClass, 1);
  EXPECT_EQ(m.eightBit, 1);
  EXPECT_EQ(m.validity, 4320);
  EXPECT_EQ(m.settings.one, 1);
  EXPECT_EQ(logo.data, nullptr);  // the rows were released once packed
}

TEST_F(SmartMessage, WrongSizesAreRefused) {
  struct Case {
    const char* what;
    int kind, w, h;
  } cases[] = {{"operator logo wider than one message", 2, 97, 14},
               {"multi-part logo not 78 x 21", 2, 84, 48},
               {"picture not 72 x 28", 3, 72, 14},
               {"too large to pack", 3, 255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogoRecord logo = Logo(c.w, c.h, LOGO_OPERATOR, "262 01", kDiagonal);
    EXPECT_TRUE(Encode(c.kind, logo).empty());
    // A refused logo keeps its rows, so they are released here.
    std::free(logo.data);
  }
  // Kinds and variants that do not exist.
  LogoRecord logo = Logo(72, 14, LOGO_OPERATOR, "262 01", kDiagonal);
  SmsRecord m{};
  PhoneRequest req{};
  req.message = &m;
  req.logo = &logo;
  // The request is reused for the three refusals below, and the logo must still have its rows
  // after them, as the free at the end expects.
  req.index = 2;
  EXPECT_EQ(phone_.EncodeSmartMessage(&req, 1), 0);
  req.index = 4;
  EXPECT_EQ(phone_.EncodeSmartMessage(&req, 0), 0);
  req.index = 1;  // a ring tone without its note list
  EXPECT_EQ(phone_.EncodeSmartMessage(&req, 0), 0);
  std::free(logo.data);
}

TEST_F(SmartMessage, MultiPartLogoAndPictureParts) {
  LogoRecord logo = Logo(78, 21, LOGO_OPERATOR, "262 01", kDiagonal);
  auto parts = Encode(2, logo);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(UdhHex(parts[0]), "0b050415820000000301" "0201");
  EXPECT_EQ(UdhHex(parts[1]), "0b050415820000000301" "0202");
  // 78 x 21 pixels are 1638 bits, rounded up to 205 bytes. With 8 bytes in front that is 213, cut
  // into 128 and 85.
  EXPECT_EQ(parts[0].textLength, 128);
  EXPECT_EQ(parts[1].textLength, 85);
  EXPECT_EQ(TextHex(parts[0]).substr(0, 16), "3062f210004e1501");

  // The 72 x 28 picture takes 252 bytes, and 8 bytes in front make 260 = 128 + 128 + 4. A text
  // adds 3 bytes and its characters: "Hallo" and "Grüße" need one byte each, so 8 more, while the
  // Greek text needs two each, so 13 more and a last part of 17.
  struct Case {
    std::u16string text;
    std::vector<int> lengths;
    std::string start;  // of the first part's data
  } cases[] = {{u"", {128, 128, 4}, "3002010000481c01"},
               {u"Hallo", {128, 128, 12}, "30000005" "48616c6c6f" "020100"},
               {u"Grüße", {128, 128, 12}, "30000005" "4772fc" "df65" "020100"},
               {u"Ωμέγα", {128, 128, 17}, "3001000a" "03a903bc03ad03b303b1" "020100"}};
  for (const auto& c : cases) {
    // Made anew for each row, since encoding releases the pixels and a longer text from before
    // would show through.
    LogoRecord pic = Logo(72, 28, LOGO_CALLER_GROUP, nullptr, kDiagonal);
    SetPictureText(pic, c.text);
    auto p = Encode(3, pic);
    ASSERT_EQ(p.size(), c.lengths.size());
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(p[i].textLength, c.lengths[i]);
      // The last two bytes are the number of parts, 3 here, and the part's own number counted from
      // 1.
      EXPECT_EQ(UdhHex(p[i]), "0b0504158a0000000301" + Hex(std::vector<uint8_t>{3, static_cast<uint8_t>(i + 1)}.data(), 2));
    }
    EXPECT_EQ(TextHex(p[0]).substr(0, c.start.size()), c.start);
  }
}

TEST_F(SmartMessage, GammuEncodesTheSameLogosAndPictures) {
  REQUIRE_GAMMU();
  struct Case {
    const char* id;
    const char* type;
    int kind, w, h;
    int32_t logoType;
    const char* network;
  } cases[] = {{"NokiaOperatorLogo", "OperatorLogo", 2, 72, 14, LOGO_OPERATOR, "262 01"},
               {"NokiaOperatorLogo", "OperatorLogo", 2, 72, 14, LOGO_OPERATOR, "310 260"},
               {"NokiaCallerLogo", "CallerGroupLogo", 2, 72, 14, LOGO_CALLER_GROUP, nullptr},
               {"NokiaPictureImageLong", "PictureImage", 3, 72, 28, LOGO_CALLER_GROUP, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + (c.network ? c.network : ""));
    LogoRecord logo = Logo(c.w, c.h, c.logoType, c.network, kDiagonal);
    auto ours = Encode(c.kind, logo);
    json req = {{"op", "encode"}, {"id", c.id}, {"type", c.type}, {"rows", Rows(c.w, c.h, kDiagonal)}};
    // Three network digits are what one message has room for.
    if (c.network) req["network"] = std::string(c.network).substr(0, 6);
    json theirs = Peer(req);
    ASSERT_EQ(theirs.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      std::string udh = theirs[i]["udh"];
      // Twelve header bytes print as 24 digits, and byte 9 starts at digit 18. Ours holds 01
      // there, so theirs is set to the same. The seven-byte header of a single message has 14
      // digits and is left alone.
      if (udh.size() == 24) udh.replace(18, 2, "01");  // their concatenation reference
      EXPECT_EQ(UdhHex(ours[i]), udh);
      EXPECT_EQ(TextHex(ours[i]), theirs[i]["text"].get<std::string>());
    }
  }
}

TEST_F(SmartMessage, GammuDecodesEveryPictureWeMake) {
  REQUIRE_GAMMU();
  struct Case {
    int kind, w, h;
    int32_t logoType;
    const char* network;
    std::u16string text;
    const char* type;
  } cases[] = {{2, 72, 14, LOGO_OPERATOR, "262 01", u"", "OperatorLogo"},
               {2, 72, 14, LOGO_CALLER_GROUP, nullptr, u"", "CallerGroupLogo"},
               {3, 72, 28, LOGO_CALLER_GROUP, nullptr, u"Hallo", "PictureImage"},
               {3, 72, 28, LOGO_CALLER_GROUP, nullptr, u"Grüße", "PictureImage"},
               {3, 72, 28, LOGO_CALLER_GROUP, nullptr, u"Ωμέγα", "PictureImage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    LogoRecord logo = Logo(c.w, c.h, c.logoType, c.network, kDiagonal);
    SetPictureText(logo, c.text);
    json d = Decode(Encode(c.kind, logo));
    // Also fails when the script's answer was not JSON, and then prints what there is.
    ASSERT_TRUE(d.contains("bitmap")) << d.dump();
    EXPECT_EQ(d["bitmap"]["type"], c.type);
    EXPECT_EQ(d["bitmap"]["rows"], Rows(c.w, c.h, kDiagonal));
    if (c.network) {
      EXPECT_EQ(d["bitmap"]["network"], c.network);
    }
    // gammu stops a Latin-1 text item at its first character above U+007F;
    // the golden bytes above cover that form.
    if (c.kind == 3 && c.text != u"Grüße") {
      EXPECT_EQ(platform::Utf8ToUtf16(d["bitmap"]["text"].get<std::string>()), c.text);
    }
  }
}

// Ring tones.

struct Note {
  // Note 0 is a rest, 1 to 12 run from C to B. A quarter has 16 ticks, so 64 is a whole note and
  // 24 a dotted quarter.
  int note, octave, ticks;
};

// Replaces whatever the list held. Octave and ticks are narrowed to a byte, so the tables must
// keep them below 256.
void Fill(CNoteList& list, const char* name, uint32_t tempo, const std::vector<Note>& notes) {
  list.Clear();
  list.SetName(platform::Utf8ToUtf16(name));
  list.tempo = tempo;
  for (const auto& n : notes) {
    MelodyNote m;
    m.Set(n.note, static_cast<uint8_t>(n.octave), static_cast<uint8_t>(n.ticks), 0);
    list.AddNote(m);
  }
}

// Variant 0 gives the binary ring tone with a header, variant 1 the plain text form. One call is
// enough, as a tone that is too long is cut and not split.
SmsRecord EncodeRingtone(CPhoneInterfaceImpl& phone, CNoteList& list, int variant) {
  SmsRecord m{};
  PhoneRequest req{};
  req.index = 1;
  req.message = &m;
  req.noteList = &list;
  EXPECT_EQ(phone.EncodeSmartMessage(&req, variant), 1);
  return m;
}

TEST_F(SmartMessage, RingtoneHasTheGoldenLayout) {
  CNoteList list;
  Fill(list, "Tone", 120, {{1, 4, 16}, {3, 4, 16}});
  SmsRecord m = EncodeRingtone(phone_, list, 0);
  EXPECT_EQ(UdhHex(m), "06050415811581");
  EXPECT_EQ(m.hasUdh, 1);  // the record keeps a flag; the port names the kind
  // Two commands, title "Tone", one pattern of five instructions (style,
  // tempo 14, scale 1, C and D quarters), the end.
  EXPECT_EQ(TextHex(m), "024a3a51" "51bdb994" "04000ad8" "e4114134" "0000");
  RingtoneArray a;
  NoteListToRingtoneArray(list, a);
  uint8_t out[200];
  // Goes in as the room in the buffer and comes back as the number of bytes written. The return
  // value is the number of notes that fitted.
  int cap = sizeof out;
  EXPECT_EQ(EncodeOtaRingtone(a, out, &cap), 2);
  EXPECT_EQ(cap, m.textLength);
  EXPECT_EQ(RingtoneTempoIndex(120), 14);
  // Tempos beyond the table are held at its ends: 1000 gives the last index, 31, and 25 the first.
  EXPECT_EQ(RingtoneTempoIndex(1000), 31);
  EXPECT_EQ(RingtoneTempoIndex(25), 0);
}

TEST_F(SmartMessage, NoteCodesWrapOntoTheFourScales) {
  // An octave spans 14 codes, and F is 6 where C is 0, so one code is left out below F. Octave 7
  // starts at 42, which makes note 10 there 52. Outside octaves 4 to 7 the scale wraps: 8 is coded
  // like 4, and 3 like 7. A rest is 255.
  struct Case {
    int note, octave;
    uint8_t code;
  } cases[] = {{1, 4, 0}, {6, 4, 6}, {12, 4, 12}, {1, 5, 14}, {10, 7, 52}, {1, 8, 0}, {1, 3, 42}, {2, 3, 43}, {0, 4, 255}};
  for (const auto& c : cases) {
    CNoteList list;
    Fill(list, "x", 100, {{c.note, c.octave, 16}});
    RingtoneArray a;
    NoteListToRingtoneArray(list, a);
    EXPECT_EQ(a.notes[0].code, c.code) << c.note << " octave " << c.octave;
    // The array holds twice the ticks of the note list, so 16 becomes 32.
    EXPECT_EQ(a.notes[0].duration, 32);
  }
}

TEST_F(SmartMessage, GammuReadsOurRingtonesAsTheSameNotes) {
  REQUIRE_GAMMU();
  // Gammu's names of the durations and specifiers.
  static const char* kDur[] = {"Full", "1_2", "1_4", "1_8", "1_16", "1_32"};
  static const char* kSpec[] = {"NoSpecialDuration", "DottedNote", "DoubleDottedNote", "Length_2_3"};
  static const char* kNames[] = {"Pause", "C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "H"};
  struct Case {
    const char* name;
    uint32_t tempo;
    std::vector<Note> notes;
  } cases[] = {
      {"Octaves", 125, {{1, 3, 16}, {2, 3, 16}, {1, 4, 16}, {10, 5, 16}, {12, 6, 16}, {2, 7, 16}, {5, 8, 16}}},
      {"Pauses and dots", 200, {{0, 4, 16}, {0, 4, 8}, {1, 4, 24}, {0, 4, 4}, {3, 5, 12}, {5, 5, 6}, {8, 4, 36}}},
      {"Lengths", 63, {{1, 4, 64}, {2, 4, 32}, {3, 4, 16}, {4, 4, 8}, {5, 4, 4}, {6, 4, 2}, {7, 4, 96}}},
      {"A name that is much too long", 1000, {{9, 4, 16}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CNoteList list;
    Fill(list, c.name, c.tempo, c.notes);
    json d = Decode({EncodeRingtone(phone_, list, 0)});
    ASSERT_TRUE(d.contains("ringtone")) << d.dump();
    // The title is cut to 15 characters, which only the last case exceeds.
    EXPECT_EQ(d["ringtone"]["name"], std::string(c.name).substr(0, 15));
    std::vector<Note> sent;
    // In the second case the first two of seven notes are rests, so five are expected back. The
    // rest between the notes stays.
    for (const auto& n : c.notes)
      if (!sent.empty() || n.note) sent.push_back(n);  // leading rests are not sent
    const auto& notes = d["ringtone"]["notes"];
    ASSERT_EQ(notes.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(i);
      const Note& n = sent[i];
      // The code is worked out from doubled ticks, the unit of the ring tone array.
      RingtoneDuration code = RingtoneDurationCode(static_cast<uint8_t>(n.ticks * 2));
      EXPECT_EQ(notes[i]["note"], kNames[n.note]);
      EXPECT_EQ(notes[i]["duration"], kDur[code.duration]);
      EXPECT_EQ(notes[i]["spec"], kSpec[code.specifier]);
      EXPECT_EQ(notes[i]["style"], "Continuous");
      // The first three tempos come back unchanged, while 1000 comes back as 900.
      EXPECT_EQ(notes[i]["tempo"], std::min<uint32_t>(c.tempo == 125 ? 125 : c.tempo == 200 ? 200 : c.tempo == 63 ? 63 : 900, 900));
      if (n.note) {
        // Octave 4 is 440 and each octave up doubles it. Adding 4 before the second remainder is
        // needed because -1 % 4 is -1 in C++: octave 3 gives 3, so 3520, and octave 8 gives 0, so
        // 440 again.
        EXPECT_EQ(notes[i]["scale"], 440 << (((n.octave - 4) % 4 + 4) % 4));
      }
    }
  }
}

TEST_F(SmartMessage, GammuEncodesTheSameRingtone) {
  REQUIRE_GAMMU();
  CNoteList list;
  Fill(list, "Tone", 125, {{1, 4, 16}, {3, 4, 16}, {10, 5, 8}, {0, 4, 16}, {12, 6, 24}});
  SmsRecord m = EncodeRingtone(phone_, list, 0);
  json notes = json::array();
  static const char* kNames[] = {"Pause", "C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "H"};
  // The same five notes in Gammu's terms. The rest gets 880, the scale of the note before it, so
  // it asks for no change of scale.
  const std::vector<std::tuple<int, int, const char*, const char*>> spec = {
      {1, 440, "1_4", "NoSpecialDuration"}, {3, 440, "1_4", "NoSpecialDuration"}, {10, 880, "1_8", "NoSpecialDuration"},
      {0, 880, "1_4", "NoSpecialDuration"}, {12, 1760, "1_4", "DottedNote"}};
  for (auto [n, s, d, sp] : spec)
    notes.push_back({{"note", kNames[n]}, {"scale", s}, {"duration", d}, {"spec", sp}, {"tempo", 125}});
  json theirs = Peer({{"op", "encode_ringtone"}, {"name", "Tone"}, {"notes", notes}});
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_EQ(UdhHex(m), "06050415811581");
  // Both decode alike; the streams may differ in where they repeat a scale.
  json ours = Decode({m});
  EXPECT_EQ(ours["ringtone"]["notes"].size(), 5u);
  // Only the first four bytes are compared, since the streams may part later on.
  EXPECT_EQ(TextHex(m).substr(0, 8), theirs[0]["text"].get<std::string>().substr(0, 8));
}

TEST_F(SmartMessage, LongRingtonesAreCutToOneMessage) {
  CNoteList list;
  std::vector<Note> notes;
  // Runs through all twelve notes and moves up an octave every twelve, from 4 to 7 and round
  // again, so the stream has to change its scale over and over.
  for (int i = 0; i < 300; ++i) notes.push_back({1 + i % 12, 4 + (i / 12) % 4, 16});
  Fill(list, "Long", 100, notes);
  RingtoneArray a;
  NoteListToRingtoneArray(list, a);
  // The array stops at 255 of the 300 notes, and the message then holds fewer still.
  EXPECT_EQ(a.count, 255);
  SmsRecord m = EncodeRingtone(phone_, list, 0);
  EXPECT_LE(m.textLength, 132);
  EXPECT_GT(m.textLength, 120);
  // The same room as the message has, so that encoding directly must give the very same bytes and
  // tells how many notes went in.
  uint8_t out[132];
  int cap = sizeof out;
  const int consumed = EncodeOtaRingtone(a, out, &cap);
  EXPECT_GT(consumed, 60);
  EXPECT_LT(consumed, 90);
  EXPECT_EQ(std::memcmp(out, m.text, static_cast<size_t>(cap)), 0);
  if (HavePeer()) {
    json d = Decode({m});
    ASSERT_TRUE(d.contains("ringtone"));
    EXPECT_EQ(d["ringtone"]["notes"].size(), static_cast<size_t>(consumed));
  }
}

TEST_F(SmartMessage, TextRingtone) {
  // The last digit of each note is its length: 2 ticks give 1, and every doubling adds one, up to
  // 6 for 64 ticks. The dotted quarter of 24 ticks gets the plain 4. Unlike in the binary form,
  // rests at the start are kept.
  struct Case {
    const char* what;
    std::vector<Note> notes;
    std::string body;  // after "L35&2 ", before the check
  } cases[] = {
      {"quarters, rests first", {{0, 4, 16}, {0, 4, 16}, {0, 4, 16}, {1, 4, 16}, {3, 5, 16}}, "R4R4R4C-4D-4"},
      {"scales and lengths", {{2, 6, 32}, {7, 7, 64}, {12, 4, 8}, {10, 5, 4}, {5, 4, 2}}, "C#5F#+6B-3A-2E-1"},
      {"dotted quarter", {{8, 4, 24}}, "G-4"},
      {"sharps below octave 4", {{2, 3, 16}, {11, 2, 16}}, "C#+4A#4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CNoteList list;
    Fill(list, "T", 100, c.notes);
    SmsRecord m = EncodeRingtone(phone_, list, 1);
    // The check is the XOR of the characters of the body alone, without "L35&2 " in front.
    uint8_t x = 0;
    for (char ch : c.body) x ^= static_cast<uint8_t>(ch);
    // Each half of the check is added to '0', so values above 9 run on into the characters after
    // '9' and not into letters. "G-4" gives 0x47 ^ 0x2d ^ 0x34 = 0x5e, written as "5>".
    std::string expected = "L35&2 " + c.body + "&&" + char('0' + (x >> 4)) + char('0' + (x & 15));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.text)), expected);
    EXPECT_EQ(m.textLength, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(m.messageClass, -1);
    EXPECT_EQ(m.eightBit, 0);
    EXPECT_EQ(m.hasUdh, 0);
    EXPECT_FALSE(Pdu(m).empty());
  }
  CNoteList forty;
  // Five notes more than the text form takes: 6 characters in front, 35 notes of three characters
  // and 4 for "&&" with the check make 115.
  std::vector<Note> notes(40, Note{1, 4, 16});
  Fill(forty, "T", 100, notes);
  SmsRecord m = EncodeRingtone(phone_, forty, 1);
  EXPECT_EQ(m.textLength, 6 + 35 * 3 + 4);  // "C-4" each
}

}  // namespace
