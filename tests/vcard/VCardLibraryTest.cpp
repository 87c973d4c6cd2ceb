// libVCard.so as the program links it: what it exports, and the same cards
// read by the library and by the peers (python3-vobject and gammu's vCard
// decoder). The library converts with the process's one code-page
// converter, reached through VObj::GetMLangPtr.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/MLang.h"
#include "platform/core/Text.h"
#include "tests/support/TestSupport.h"
#include "vcard/VCard.h"
#include "vcard/VObject.h"

namespace {

TEST(VCardLibrary, ExportsOnlyItsEntryPoints) {
  std::string out;
  ASSERT_EQ(testsupport::RunCommand("nm -D --defined-only -C '" VCARD_LIBRARY_PATH "'", &out), 0);
  std::istringstream lines(out);
  std::string line;
  int classMembers = 0;
  std::vector<std::string> functions;
  while (std::getline(lines, line)) {
    // "address type name"; the linker's own markers carry no code.
    std::string symbol = line.substr(line.find(' ', line.find(' ') + 1) + 1);
    if (symbol == "_init" || symbol == "_fini" || symbol == "_edata" || symbol == "_end" || symbol == "__bss_start")
      continue;
    bool member = symbol.rfind("VObj::", 0) == 0 || symbol.rfind("VCard::", 0) == 0 ||
                  symbol.find(" for VObj") != std::string::npos || symbol.find(" for VCard") != std::string::npos;
    if (member) ++classMembers;
    else functions.push_back(symbol);
  }
  EXPECT_GT(classMembers, 40);
  std::sort(functions.begin(), functions.end());
  EXPECT_EQ(functions, (std::vector<std::string>{"Parse_MIME", "Parse_MIME_FromFileName", "registerMimeErrorHandler"}));
}

// The program sets up the converter and the library converts with it: one
// object in the process, not a copy of the library's own.
TEST(VCardLibrary, ConvertsWithTheProcesssConverter) {
  EXPECT_EQ(VObj::GetMLangPtr(), MLang::GetInstance());
}

// ---- peers ----

struct CardFields {
  std::optional<std::string> family, given, email, note, luid;
  std::optional<std::string> org;  // name and unit joined by ";", the unit left out when empty
  std::map<std::string, std::vector<std::string>> tel;  // WORK, HOME, CELL, FAX or ""
  std::optional<std::vector<std::string>> adr;         // street, city, region, zip, country
};

std::string Utf8(const char16_t* text) { return platform::Utf16ToUtf8(text); }

// Every card of a stream, read with the library's card class.
std::vector<CardFields> ReadWithLibrary(const std::string& text) {
  struct Stream : VCard {
    VObject* list() { return root; }
  } stream;
  std::vector<CardFields> cards;
  if (!stream.Parse_MIME(text.data(), text.size())) return cards;
  for (VObject* object = stream.list(); object; object = object->next) {
    VCard card(object);
    CardFields f;
    char16_t a[VObj::kTextUnits], b[VObj::kTextUnits], c[VObj::kTextUnits], d[VObj::kTextUnits],
        e[VObj::kTextUnits], g[VObj::kTextUnits], h[VObj::kTextUnits];
    if (card.getName(a, b, c, d, e) == 1) {
      f.family = Utf8(a);
      f.given = Utf8(b);
    }
    if (card.getEmail(a) == 1) f.email = Utf8(a);
    if (card.getNote(a) == 1) f.note = Utf8(a);
    if (card.getIrMCLUID(a) == 1) f.luid = Utf8(a);
    if (card.getOrganization(a, b) == 1) f.org = Utf8(a) + (b[0] ? ";" + Utf8(b) : "");
    if (card.getAddress(a, b, c, d, e, g, h) == 1) f.adr = std::vector<std::string>{Utf8(c), Utf8(d), Utf8(e), Utf8(g), Utf8(h)};
    static const char* const kKinds[] = {"", "WORK", "HOME", "CELL", "FAX"};
    int type = 0;
    for (int i = 0; card.getTelephoneEx(i, a, &type); ++i) f.tel[(type & 15) <= 4 ? kKinds[type & 15] : ""].push_back(Utf8(a));
    cards.push_back(f);
  }
  return cards;
}

std::optional<std::string> OptionalText(const nlohmann::json& j) {
  if (j.is_null()) return std::nullopt;
  return j.get<std::string>();
}

std::vector<CardFields> FromJson(const nlohmann::json& list) {
  std::vector<CardFields> cards;
  for (const auto& j : list) {
    CardFields f;
    f.family = OptionalText(j["family"]);
    f.given = OptionalText(j["given"]);
    f.email = OptionalText(j["email"]);
    f.note = OptionalText(j["note"]);
    f.luid = OptionalText(j["luid"]);
    f.org = OptionalText(j["org"]);
    for (const auto& [kind, numbers] : j["tel"].items()) f.tel[kind] = numbers.get<std::vector<std::string>>();
    if (!j["adr"].is_null()) f.adr = j["adr"].get<std::vector<std::string>>();
    cards.push_back(f);
  }
  return cards;
}

struct PeerReading {
  std::vector<CardFields> vobject;  // empty when vobject gave up on the stream
  std::optional<std::vector<CardFields>> gammu;  // absent when gammu cannot be given the bytes
};

PeerReading ReadWithPeers(const std::string& text) {
  auto file = testsupport::MakeTempDir("peers") / "cards.vcf";
  testsupport::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
  std::string out;
  std::string script = (testsupport::SourceDir() / "tests/vcard/peer_read.py").string();
  int rc = testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + file.string() + "'", &out);
  EXPECT_EQ(rc, 0) << out;
  PeerReading reading;
  if (rc != 0) return reading;
  nlohmann::json j = nlohmann::json::parse(out);
  reading.vobject = FromJson(j["vobject"]);
  if (!j["gammu"].is_null()) reading.gammu = FromJson(j["gammu"]);
  return reading;
}

// Where vCard 2.1 and a peer legitimately read a card differently; every
// other field of every card must agree. Keyed by card, field and peer.
struct KnownDifference {
  int card;
  const char* field;
  const char* peer;
  const char* peerValue;
};
const KnownDifference kPhoneCardDifferences[] = {
    // Unfolding: vCard 2.1 reads a line end and the blank after it as one
    // blank; both peers drop them (the vCard 3.0 rule), so the note's second
    // blank is all that is left between the words.
    {1, "note", "vobject", "folded note"},
    {1, "note", "gammu", "folded note"},
    // gammu splits N at every ";", escaped ones included, and drops the
    // backslash.
    {2, "family", "gammu", "Smith"},
    {2, "given", "gammu", " Jr."},
};

void ExpectSameFields(const std::vector<CardFields>& ours, const std::vector<CardFields>& peer, const char* name,
                      const std::vector<KnownDifference>& differences) {
  ASSERT_EQ(ours.size(), peer.size()) << name;
  for (size_t i = 0; i < ours.size(); ++i) {
    auto expected = [&](const char* field, const std::optional<std::string>& value) {
      for (const auto& d : differences)
        if (d.card == static_cast<int>(i) && std::string(d.field) == field && std::string(d.peer) == name)
          return std::optional<std::string>(d.peerValue);
      return value;
    };
    const CardFields& o = ours[i];
    const CardFields& p = peer[i];
    EXPECT_EQ(expected("family", o.family), p.family) << name << " card " << i;
    EXPECT_EQ(expected("given", o.given), p.given) << name << " card " << i;
    EXPECT_EQ(expected("email", o.email), p.email) << name << " card " << i;
    EXPECT_EQ(expected("note", o.note), p.note) << name << " card " << i;
    EXPECT_EQ(expected("luid", o.luid), p.luid) << name << " card " << i;
    EXPECT_EQ(expected("org", o.org), p.org) << name << " card " << i;
    EXPECT_EQ(o.adr, p.adr) << name << " card " << i;
    EXPECT_EQ(o.tel, p.tel) << name << " card " << i;
  }
}

class VCardPeers : public testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::RunCommand("/usr/bin/python3 -c 'import vobject, gammu'") != 0)
      GTEST_SKIP() << "python3-vobject or python3-gammu missing";
  }
};

// Cards as phones write them, in one stream.
const char kPhoneCards[] =
    // UTF-8 in quoted-printable, soft line breaks, CR LF, every number kind.
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
    "TEL;CELL:+491701234567\r\nTEL;HOME;VOICE:0301234567\r\nTEL;WORK:0309876\r\nTEL;FAX:0305555\r\n"
    "TEL:0300000\r\nEMAIL;INTERNET:juergen@example.de\r\n"
    "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 5;Berlin;;10115;Germany\r\n"
    "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Erste Zeile=0D=0A=\r\nZweite Zeile =e2=82=ac\r\n"
    "X-IRMC-LUID:0000002A\r\nEND:VCARD\r\n"
    // LF-only line ends, raw UTF-8, a photo without a closing empty line, a
    // folded note.
    "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8:\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2;"
    "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\nTEL;CELL;PREF:+79161234567\n"
    "PHOTO;ENCODING=BASE64;TYPE=JPEG:\n /9j/4AAQSkZJRgABAQEASABIAAD\n //2wBDAAEBAQ==\n"
    "NOTE:folded\n  note\nX-IRMC-LUID:12\nEND:VCARD\n"
    // A photo with its empty line, escapes.
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith\\; Jr.;Anna\r\nPHOTO;ENCODING=BASE64;TYPE=GIF:\r\n"
    "    R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\r\n\r\n"
    "TEL;WORK;VOICE:+44 20 7946 0000\r\nNOTE:a\\;b\r\nEMAIL;INTERNET;PREF:anna@example.co.uk\r\nEND:VCARD\r\n";

TEST_F(VCardPeers, ReadPhoneCardsAsTheLibraryDoes) {
  std::string text = kPhoneCards;
  std::vector<CardFields> ours = ReadWithLibrary(text);
  ASSERT_EQ(ours.size(), 3u);
  // The library's own reading, beside the peers'.
  EXPECT_EQ(ours[0].family, "M\u00fcller");
  EXPECT_EQ(ours[0].note, "Erste Zeile\r\nZweite Zeile \u20ac");
  EXPECT_EQ(ours[1].family, "\u041f\u0435\u0442\u0440\u043e\u0432");
  EXPECT_EQ(ours[1].note, "folded  note");
  EXPECT_EQ(ours[1].luid, "12");
  EXPECT_EQ(ours[2].family, "Smith; Jr.");

  PeerReading peers = ReadWithPeers(text);
  std::vector<KnownDifference> differences(std::begin(kPhoneCardDifferences), std::end(kPhoneCardDifferences));
  ExpectSameFields(ours, peers.vobject, "vobject", differences);
  ASSERT_TRUE(peers.gammu);
  ExpectSameFields(ours, *peers.gammu, "gammu", differences);
}

// Parameter and version forms, one card each, read through the card class
// and compared field by field; python3-vobject reads the same where it is a
// peer (it knows no 2.1 repairs).
TEST_F(VCardPeers, ParameterAndVersionForms) {
  struct Case {
    const char* what;
    std::string card;
    CardFields fields;
    bool vobjectPeer;
  };
  // Fields a case leaves out are absent.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
  const Case cases[] = {
      {"TYPE in 2.1", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo\r\nTEL;TYPE=CELL:+491701\r\nEND:VCARD\r\n",
       {.family = "Doe", .given = "Jo", .tel = {{"CELL", {"+491701"}}}}, true},
      {"TYPE in lower case", "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;TYPE=cell:+491702\r\nTEL;TYPE=fax:0305\r\nEND:VCARD\r\n",
       {.tel = {{"CELL", {"+491702"}}, {"FAX", {"0305"}}}}, true},
      {"a TYPE list and repeated TYPEs in 3.0",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jo;;;\r\nTEL;TYPE=WORK,VOICE:0309\r\nTEL;TYPE=HOME;TYPE=VOICE:0301\r\n"
       "TEL;TYPE=VOICE:0300\r\nTEL;TYPE=PREF,CELL:+4917\r\nEND:VCARD\r\n",
       {.family = "Doe", .given = "Jo", .tel = {{"WORK", {"0309"}}, {"HOME", {"0301"}}, {"", {"0300"}}, {"CELL", {"+4917"}}}},
       true},
      {"3.0 text is UTF-8 without a CHARSET",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xC3\xBCller;J\xC3\xBCrgen;;;\r\nNOTE:\xE2\x82\xAC 5\r\nEND:VCARD\r\n",
       {.family = "M\u00fcller", .given = "J\u00fcrgen", .note = "\u20ac 5"}, true},
      {"3.0 escapes", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O\\,Brien;Pat;;;\r\nNOTE:one\\ntwo\\, three\\; four\r\nEND:VCARD\r\n",
       {.family = "O,Brien", .given = "Pat", .note = "one\ntwo, three; four"}, true},
      {"3.0 folding drops the one blank",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:fol\r\n ded  no\r\n\tte\r\nEMAIL;TYPE=INTERNET:a@\r\n b.de\r\nEND:VCARD\r\n",
       {.email = "a@b.de", .note = "folded  note"}, true},
      {"3.0 with a CHARSET keeps it",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE;CHARSET=ISO-8859-1:Gr\xFC\xDF" "e\r\nEND:VCARD\r\n",
       {.note = "Gr\u00fc\u00dfe"}, false},  // the peer reads the stream as Latin-1 only when all of it is
      {"3.0 quoted parameter values holding \":\" and blanks",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Al;;;\r\nADR;TYPE=WORK;X-LABEL=\"a:b\":;;Main St;Town;;12345;Land\r\n"
       "TEL;TYPE=\"Both work and home\":0301\r\nEND:VCARD\r\n",
       {.family = "Roe", .given = "Al", .tel = {{"", {"0301"}}}, .adr = std::vector<std::string>{"Main St", "Town", "", "12345", "Land"}}, true},
      {"3.0 folded inside names and parameters",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jo;;;\r\nTEL;TYPE=VOICE,M\r\n\tSG,WORK:+15551234\r\n"
       "EMA\r\n IL;TYPE=INTERNET:jo@example.com\r\nEND:VCARD\r\n",
       {.family = "Doe", .given = "Jo", .email = "jo@example.com", .tel = {{"WORK", {"+15551234"}}}}, true},
      {"a soft line break written as ==",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Erste Zei==\r\nle=0D=0AZwei\r\nEND:VCARD\r\n",
       {.note = "Erste Zeile\r\nZwei"}, false},
      {"a bare LF inside a number",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CELL:+49 170\n123 4567\r\nTEL;HOME:030\n12\r\nEND:VCARD\r\n",
       {.tel = {{"CELL", {"+49 170123 4567"}}, {"HOME", {"03012"}}}}, false},
  };
#pragma GCC diagnostic pop
  std::string peerStream;
  std::vector<CardFields> peerExpected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CardFields> ours = ReadWithLibrary(c.card);
    ASSERT_EQ(ours.size(), 1u);
    const CardFields& got = ours[0];
    EXPECT_EQ(got.family, c.fields.family);
    EXPECT_EQ(got.given, c.fields.given);
    EXPECT_EQ(got.email, c.fields.email);
    EXPECT_EQ(got.note, c.fields.note);
    EXPECT_EQ(got.tel, c.fields.tel);
    EXPECT_EQ(got.adr, c.fields.adr);
    if (!c.vobjectPeer) continue;
    peerStream += c.card;
    peerExpected.push_back(got);
  }
  ExpectSameFields(peerExpected, ReadWithPeers(peerStream).vobject, "vobject", {});
}

// What the card class writes, as the program fills it, read by the peers.
TEST_F(VCardPeers, ReadTheCardsTheLibraryWrites) {
  struct Written {
    int page;
    bool gammuCanRead;  // gammu reads no CHARSET but UTF-8, so it misses the labelled Latin-1
  } pages[] = {{65001, true}, {1252, false}};
  for (const auto& w : pages) {
    VCard card;
    card.useCodePage(w.page);
    card.addName(u"Gr\u00fcn", u"Zo\u00eb", nullptr, nullptr, nullptr);
    card.addMobilTelephone(u"+491701234567");
    card.addHomeTelephone(u"030 1234567");
    card.addWorkTelephone(u"0309876");
    card.addFaxTelephone(u"0305555");
    card.addTelephone(u"0300000");
    card.addEmail(u"zoe@example.de");
    card.addAddress(nullptr, nullptr, u"K\u00f6nigsallee 1", u"D\u00fcsseldorf", u"NRW", u"40212", u"Germany");
    card.addNote(u"Line one; with a semicolon\r\nLine two \\ end");
    card.addIrMCLUID(u"00000ABC");
    int length = 0;
    char* buffer = card.getBuffer(&length);
    ASSERT_NE(buffer, nullptr);
    std::string text(buffer, static_cast<size_t>(length));
    std::free(buffer);

    std::vector<CardFields> ours = ReadWithLibrary(text);
    ASSERT_EQ(ours.size(), 1u) << text;
    EXPECT_EQ(ours[0].family, "Gr\u00fcn");
    EXPECT_EQ(ours[0].note, "Line one; with a semicolon\r\nLine two \\ end");
    EXPECT_EQ(ours[0].adr, (std::vector<std::string>{"K\u00f6nigsallee 1", "D\u00fcsseldorf", "NRW", "40212", "Germany"}));

    PeerReading peers = ReadWithPeers(text);
    ExpectSameFields(ours, peers.vobject, "vobject", {});
    ASSERT_TRUE(peers.gammu) << text;  // the card is 7-bit text whatever the page
    if (w.gammuCanRead) ExpectSameFields(ours, *peers.gammu, "gammu", {});
  }
}

// ---- phone-style cards with soft line breaks ----

// A field's text in quoted-printable, one unit per character or code, so
// that a line may break between any two units.
std::vector<std::string> QpUnits(const std::string& text) {
  std::vector<std::string> units;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      units.emplace_back(1, static_cast<char>(c));
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "=%02X", c);
      units.emplace_back(code);
    }
  }
  return units;
}

// One property in quoted-printable UTF-8 as phones wrap it: a soft line
// break where a line would pass 76 characters, and now and then one
// directly before or after a field's ";" (always before the first).
std::string WrappedProperty(const std::string& head, const std::vector<std::string>& fields, std::mt19937& rng) {
  std::string out = head + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
  size_t lineStart = 0;
  auto breakLine = [&] {
    out += "=\r\n";
    lineStart = out.size();
  };
  for (size_t f = 0; f < fields.size(); ++f) {
    if (f > 0) {
      if (f == 1 || rng() % 2) breakLine();
      out += ';';
      if (rng() % 4 == 0) breakLine();
    }
    for (const std::string& unit : QpUnits(fields[f])) {
      if (out.size() - lineStart + unit.size() > 75) breakLine();
      out += unit;
    }
  }
  return out + "\r\n";
}

TEST_F(VCardPeers, SoftLineBreaksBeforeFieldSeparatorsKeepEveryCardWhole) {
  const std::vector<std::string> families = {"Doe", "M\u00fcller", "\u041f\u043e\u0440\u043a\u0438\u043d",
                                             "\u00d8deg\u00e5rd", "Nakamura-Bright", "Wi\u015bniewska"};
  const std::vector<std::string> givens = {"Jo", "J\u00fcrgen", "\u0421\u0435\u0440\u0433\u0435\u0439", "Zo\u00eb"};
  const std::vector<std::string> streets = {"Hauptstra\u00dfe 5", "1 Long Avenue of the Unending Names Apartment 17b",
                                            "\u0443\u043b. \u041b\u0435\u043d\u0438\u043d\u0430 12"};
  const std::vector<std::string> cities = {"Berlin", "K\u00f8benhavn", "\u041c\u043e\u0441\u043a\u0432\u0430"};
  const std::vector<std::string> orgs = {"Acme", "B\u00e4ckerei Schmidt & S\u00f6hne", "\u0413\u0430\u0437\u043f\u0440\u043e\u043c"};
  std::mt19937 rng(50);
  auto pick = [&](const std::vector<std::string>& from) { return from[rng() % from.size()]; };
  std::string stream;
  std::vector<CardFields> expected;
  for (int i = 0; i < 60; ++i) {
    CardFields f;
    f.family = pick(families);
    f.given = pick(givens);
    f.adr = std::vector<std::string>{pick(streets), pick(cities), "", std::to_string(10000 + i), "Germany"};
    std::string org = pick(orgs), unit = i % 3 ? "Sales" : "R&D";
    f.org = org + ";" + unit;
    std::string number = "+49170" + std::to_string(1000000 + i);
    f.tel["CELL"] = {number};
    stream += "BEGIN:VCARD\r\nVERSION:2.1\r\n" + WrappedProperty("N", {*f.family, *f.given}, rng) + "TEL;CELL:" + number +
              "\r\n" + WrappedProperty("ADR;HOME", {"", "", (*f.adr)[0], (*f.adr)[1], "", (*f.adr)[3], (*f.adr)[4]}, rng) +
              WrappedProperty("ORG", {org, unit}, rng) + "END:VCARD\r\n";
    expected.push_back(f);
  }
  std::vector<CardFields> ours = ReadWithLibrary(stream);
  ExpectSameFields(ours, expected, "generated", {});
  PeerReading peers = ReadWithPeers(stream);
  ExpectSameFields(ours, peers.vobject, "vobject", {});
  ASSERT_TRUE(peers.gammu);
  ExpectSameFields(ours, *peers.gammu, "gammu", {});
}

// A code split by a soft break, as phones wrap Cyrillic names: gammu reads
// it across the break (vobject reads the text as it stands, with the "=").
TEST_F(VCardPeers, ACodeSplitBySoftBreaksIsOneCharacter) {
  const std::string stream =
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=9F=D0=9E=D0=A0=D0=9A=D=\r\n0=A1;=D0=9F=D0=9E=D0=A0=D0=9A==\r\nD0=A1\r\n"
      "TEL;CELL:+79161234567\r\nEND:VCARD\r\n";
  std::vector<CardFields> ours = ReadWithLibrary(stream);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].family, "\u041f\u041e\u0420\u041a\u0421");
  EXPECT_EQ(ours[0].tel.at("CELL"), std::vector<std::string>{"+79161234567"});
  EXPECT_EQ(ours[0].given, "\u041f\u041e\u0420\u041a\u0421");
  PeerReading peers = ReadWithPeers(stream);
  ASSERT_TRUE(peers.gammu);
  ExpectSameFields(ours, *peers.gammu, "gammu", {});
}

}  // namespace
