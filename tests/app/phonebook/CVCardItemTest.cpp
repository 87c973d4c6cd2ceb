// Entries to cards and back under the field settings, the LUID line, the
// simulated phone's own cards, and python3-vobject's reading of the cards we
// send.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CVCardFieldSettings.h"
#include "app/phonebook/CVCardItem.h"
#include "drivers/core/MLang.h"
#include "platform/core/Text.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/PhoneState.h"
#include "vcard/VObj.h"

namespace {

class VCardItem : public ::testing::Test {
 protected:
  void SetUp() override { VCardFieldSettings() = CVCardFieldSettings(); }
  void TearDown() override { VCardFieldSettings() = CVCardFieldSettings(); }

  static std::string CardOf(const CPhonebookEntry& e) {
    CVCardItem item;
    item.FromEntry(&e);
    return item.GetText();
  }
  static void EntryOf(const std::string& card, CPhonebookEntryEx& e, int32_t id = 7) {
    CVCardItem item(card, id);
    item.ToEntry(&e);
  }
};

std::string U8(const char16_t* t) { return t ? platform::Utf16ToUtf8(t) : std::string("<none>"); }

void Fill(CPhonebookEntry& e) {
  e.SetName(u"Meier");
  e.SetFirstName(u"Anna");
  e.SetGeneralNumber(u"+4930111");
  e.SetHomeNumber(u"030222");
  e.SetWorkNumber(u"030333");
  e.SetMobileNumber(u"+49170444");
  e.SetFaxNumber(u"030555");
  e.SetEmail(u"anna@example.org");
  e.SetAddress(u"Hauptstr. 1");
  e.SetNote(u"met at the fair");
  e.SetCompany(u"Acme");
  e.SetTitle(u"Chemist");
  e.SetLuid(u"000042");
  e.m_nPreferredKind = NUMBER_MOBILE;
}

TEST_F(VCardItem, EveryFieldSurvivesTheRoundTrip) {
  CPhonebookEntryEx in, out;
  Fill(in);
  in.SetMemory(MEMORY_CONTACT_LIST);
  in.m_nLocation = 12;
  std::string card = CardOf(in);
  EXPECT_EQ(card.rfind("\r\n\r\n"), std::string::npos) << card;
  EXPECT_NE(card.find("X-IRMC-LUID:000042\r\n"), std::string::npos) << card;
  EntryOf(card, out, 12);
  EXPECT_EQ(out.Compare(in), 0) << card;
  EXPECT_EQ(U8(out.GetLuid()), "000042");
  EXPECT_EQ(out.GetMemory(), MEMORY_CONTACT_LIST);
  EXPECT_EQ(out.m_nLocation, 12);
  EXPECT_EQ(out.m_nPreferredKind, NUMBER_WORK);  // no TEL is marked preferred: work comes first
}

TEST_F(VCardItem, ExportFollowsTheFieldSettings) {
  CPhonebookEntryEx e;
  e.SetName(u"Kurz");
  e.SetEmail(platform::Utf8ToUtf16(std::string(50, 'e')).c_str());
  e.SetAddress(platform::Utf8ToUtf16("Lange Strasse 1234567890 1234567890 12345 and more").c_str());
  e.SetTitle(u"Dr");
  e.SetNote(u"hello");
  struct Case {
    const char* what;
    int32_t model;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"start values", 0,
       {"EMAIL;INTERNET:" + std::string(40, 'e') + "\r\n", "ADR:Lange Strasse 1234567890 1234567890 1234\r\n",
        "TITLE:Dr", "NOTE:hello", "X-IRMC-LUID:????????????\r\n"},
       {"LABEL"}},
      {"model 105", 105,
       {"ADR:;;Lange Strasse 1234567890 1234567890 1234\r\n"},
       {"TITLE", "NOTE"}},
      {"models 120-129", 121, {"LABEL:Lange Strasse 1234567890 1234567890 1234\r\n"}, {"ADR"}},
  };
  for (const auto& c : cases) {
    VCardFieldSettings() = CVCardFieldSettings();
    VCardFieldSettings().AdaptToModel(c.model);
    std::string card = CardOf(e);
    for (const auto& s : c.present) EXPECT_NE(card.find(s), std::string::npos) << c.what << " lacks " << s << "\n" << card;
    for (const auto& s : c.absent) EXPECT_EQ(card.find(s), std::string::npos) << c.what << " has " << s << "\n" << card;
    // The address comes back from where it was filed.
    CPhonebookEntryEx back;
    EntryOf(card, back);
    EXPECT_EQ(U8(back.GetAddress()), "Lange Strasse 1234567890 1234567890 1234") << c.what;
  }
  // A model change back to a plain model drops the property name again.
  VCardFieldSettings().AdaptToModel(3);
  EXPECT_EQ(VCardFieldSettings().m_groups[CVCardFieldSettings::GROUP_ADDRESS].propertyName[0], 0);
}

// The name group's length bounds the whole name on export: family name
// first, the given name in what is left (model 105 keeps 24 characters).
TEST_F(VCardItem, ExportCutsTheNameToTheModelsLength) {
  struct Case {
    const char* what;
    int32_t model;
    const char16_t *family, *given;
    const char *familyOut, *givenOut;
  } cases[] = {
      {"105 both fit", 105, u"Meier", u"Anna", "Meier", "Anna"},
      {"105 long given name", 105, u"Meier", u"Maria-Theresa Annabella", "Meier", "Maria-Theresa Annab"},
      {"105 long family name", 105, u"Bartholomew-Featherstonehaugh", u"Anna", "Bartholomew-Featherstone", ""},
      {"start values", 0, u"Bartholomew-Featherstonehaugh", u"Maria-Theresa Annabella", "Bartholomew-Featherstonehaugh",
       "Maria-There"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VCardFieldSettings() = CVCardFieldSettings();
    VCardFieldSettings().AdaptToModel(c.model);
    CPhonebookEntryEx e, back;
    e.SetName(c.family);
    e.SetFirstName(c.given);
    EntryOf(CardOf(e), back);
    EXPECT_EQ(U8(back.GetName()), c.familyOut);
    EXPECT_EQ(back.GetFirstName() ? U8(back.GetFirstName()) : "", c.givenOut);
  }
}

TEST_F(VCardItem, NumbersOfACardFillTheEntry) {
  struct Case {
    const char* what;
    const char* tels;
    const char *general, *work, *home, *mobile, *fax;
    int32_t preferred;
  } cases[] = {
      {"two plain", "TEL:1\r\nTEL:2\r\n", "1", "2", nullptr, nullptr, nullptr, NUMBER_WORK},
      {"five plain", "TEL:1\r\nTEL:2\r\nTEL:3\r\nTEL:4\r\nTEL:5\r\n", "1", "2", "3", "4", "5", NUMBER_WORK},
      {"only cell", "TEL;CELL:9\r\n", nullptr, nullptr, nullptr, "9", nullptr, NUMBER_MOBILE},
      {"nothing", "", nullptr, nullptr, nullptr, nullptr, nullptr, NUMBER_GENERAL},
      {"preferred home", "TEL;WORK:1\r\nTEL;HOME;PREF:2\r\n", nullptr, "1", "2", nullptr, nullptr, NUMBER_HOME},
      {"3.0 types", "TEL;TYPE=cell,pref:9\r\nTEL;TYPE=home:8\r\n", nullptr, nullptr, "8", "9", nullptr, NUMBER_MOBILE},
      {"later fax wins", "TEL;FAX:1\r\nTEL;FAX:2\r\n", nullptr, nullptr, nullptr, nullptr, "2", NUMBER_FAX},
      {"preferred spare", "TEL;CELL:1\r\nTEL;CELL;PREF:2\r\n", "2", nullptr, nullptr, "1", nullptr, NUMBER_GENERAL},
      {"spare into fax", "TEL:1\r\nTEL;WORK:2\r\nTEL;HOME:3\r\nTEL;CELL:4\r\nTEL;FAX:5\r\nTEL:6\r\n", "1", "2", "3", "4",
       "6", NUMBER_WORK},
  };
  for (const auto& c : cases) {
    CPhonebookEntryEx e;
    EntryOf(std::string("BEGIN:VCARD\r\nVERSION:2.1\r\nN:X\r\n") + c.tels + "END:VCARD\r\n", e);
    auto same = [](const char16_t* got, const char* want) { return want ? U8(got) == want : got == nullptr; };
    EXPECT_TRUE(same(e.GetGeneralNumber(), c.general)) << c.what << ": " << U8(e.GetGeneralNumber());
    EXPECT_TRUE(same(e.GetWorkNumber(), c.work)) << c.what << ": " << U8(e.GetWorkNumber());
    EXPECT_TRUE(same(e.GetHomeNumber(), c.home)) << c.what << ": " << U8(e.GetHomeNumber());
    EXPECT_TRUE(same(e.GetMobileNumber(), c.mobile)) << c.what << ": " << U8(e.GetMobileNumber());
    EXPECT_TRUE(same(e.GetFaxNumber(), c.fax)) << c.what << ": " << U8(e.GetFaxNumber());
    EXPECT_EQ(e.m_nPreferredKind, c.preferred) << c.what;
  }
}

TEST_F(VCardItem, TheLuidLine) {
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A\r\nX-IRMC-LUID:12\r\nTEL:1\r\nEND:VCARD\r\n";
  CVCardItem item(card, 0);
  ASSERT_TRUE(item.GetLuid());
  EXPECT_EQ(U8(item.GetLuid()->text.c_str()), "12");
  LuidKey longer{-1, u"0123456789ABCDEF"};
  item.SetLuid(&longer);
  EXPECT_EQ(item.GetText(), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A\r\nX-IRMC-LUID:0123456789ABCDEF\r\nTEL:1\r\nEND:VCARD\r\n");
  EXPECT_EQ(item.TextWithoutLuid(), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A\r\nTEL:1\r\nEND:VCARD\r\n");
  item.SetLuid(nullptr);
  EXPECT_EQ(item.GetText(), item.TextWithoutLuid());
  EXPECT_EQ(item.GetLuid(), nullptr);
  // A card without the line gets one before its end; an item without text gets the line alone.
  LuidKey key{-1, u"7"};
  item.SetLuid(&key);
  EXPECT_EQ(item.GetText(), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A\r\nTEL:1\r\nX-IRMC-LUID:7\r\nEND:VCARD\r\n");
  CVCardItem empty;
  empty.SetLuid(&key);
  EXPECT_EQ(empty.GetText(), "X-IRMC-LUID:7\r\n");

  // The new-object marker and an empty value are no LUID.
  for (const char* line : {"X-IRMC-LUID:????????????\r\n", "X-IRMC-LUID:\r\n", ""}) {
    CVCardItem marked(std::string("BEGIN:VCARD\r\nN:A\r\n") + line + "END:VCARD\r\n", 0);
    EXPECT_EQ(marked.GetLuid(), nullptr) << line;
    CPhonebookEntryEx e;
    marked.ToEntry(&e);
    EXPECT_EQ(e.GetLuid(), nullptr) << line;
  }
}

TEST_F(VCardItem, CopyFromKeepsTheCardsOwnLuidOrNone) {
  struct Local : CLocalItem {
    CPhonebookEntryEx e;
    int32_t GetId() override { return 3; }
    void SetId(int32_t) override {}
    CLocalItem* GetObject() override { return this; }
    void CopyFrom(CSyncItem*) override {}
    int Compare(CSyncItem*) override { return 0; }
    void FromEntry(const CPhonebookEntry*) override {}
    void ToEntry(CPhonebookEntry* out) override { out->CopyFrom(e); }
    void SetFlag(int32_t, ItemFlagValue) override {}
    ItemFlagValue GetFlag(int32_t) override { return 0; }
    void SaveBackup() override {}
    void AcceptChanges() override {}
    int CompareWithBackup(CSyncItem*) override { return -1; }
    const LuidKey* GetLuid() override { return nullptr; }
    void SetLuid(const LuidKey*) override {}
  } local;
  local.e.SetName(u"New");
  local.e.SetLuid(u"99");
  CVCardItem withLuid("BEGIN:VCARD\r\nN:Old\r\nX-IRMC-LUID:5\r\nEND:VCARD\r\n", 4), without;
  withLuid.CopyFrom(&local);
  without.CopyFrom(&local);
  without.SetId(4);
  EXPECT_EQ(U8(withLuid.GetLuid()->text.c_str()), "5");
  EXPECT_EQ(withLuid.GetId(), 4);
  EXPECT_EQ(without.GetLuid(), nullptr);  // still a new object
  EXPECT_NE(without.GetText().find("X-IRMC-LUID:????????????\r\n"), std::string::npos);
  EXPECT_EQ(withLuid.Compare(&without), 0);
  CPhonebookEntryEx e;
  withLuid.ToEntry(&e);
  EXPECT_EQ(U8(e.GetName()), "New");
}

TEST_F(VCardItem, MergeTakesOnlyWhatTheCardCarries) {
  struct Case {
    const char* what;
    const char* lines;
    const char *mobile, *home, *general, *email, *name;
    int32_t preferred;
  } cases[] = {
      {"same number without kind", "N:Meier;Anna\r\nTEL:+49170\r\n", "+49170", "030", nullptr, "a@b.c", "Meier",
       NUMBER_MOBILE},
      {"changed number without kind", "N:Meier;Anna\r\nTEL:+49999\r\nTEL:030\r\n", "+49999", "030", nullptr,
       "a@b.c", "Meier", NUMBER_MOBILE},
      {"numbers with kinds", "N:Meier;Anna\r\nTEL;HOME:040\r\n", nullptr, "040", nullptr, "a@b.c", "Meier",
       NUMBER_HOME},
      {"e-mail and name on the card", "N:Maier;Anna\r\nEMAIL:x@y.z\r\nTEL:+49170\r\n", "+49170", "030", nullptr,
       "x@y.z", "Maier", NUMBER_MOBILE},
  };
  for (const auto& c : cases) {
    CPhonebookEntryEx e;
    e.SetName(u"Meier");
    e.SetFirstName(u"Anna");
    e.SetMobileNumber(u"+49170");
    e.SetHomeNumber(u"030");
    e.SetEmail(u"a@b.c");
    e.SetNote(u"kept");
    e.m_nOutlookOid = 77;
    e.m_nPreferredKind = NUMBER_MOBILE;
    CVCardItem card(std::string("BEGIN:VCARD\r\nVERSION:2.1\r\n") + c.lines + "END:VCARD\r\n", 0);
    card.MergeInto(&e);
    auto same = [](const char16_t* got, const char* want) { return want ? U8(got) == want : got == nullptr; };
    EXPECT_TRUE(same(e.GetMobileNumber(), c.mobile)) << c.what << ": " << U8(e.GetMobileNumber());
    EXPECT_TRUE(same(e.GetHomeNumber(), c.home)) << c.what << ": " << U8(e.GetHomeNumber());
    EXPECT_TRUE(same(e.GetGeneralNumber(), c.general)) << c.what << ": " << U8(e.GetGeneralNumber());
    EXPECT_EQ(U8(e.GetEmail()), c.email) << c.what;
    EXPECT_EQ(U8(e.GetName()), c.name) << c.what;
    EXPECT_EQ(U8(e.GetNote()), "kept") << c.what;
    EXPECT_EQ(e.m_nOutlookOid, 77) << c.what;
    EXPECT_EQ(e.m_nPreferredKind, c.preferred) << c.what;
  }
}

TEST_F(VCardItem, AnUnparsableCardGivesOnlyItsPlace) {
  CVCardItem item("this is no card\r\n", 4);
  EXPECT_FALSE(CVCardItem::Parses(item.GetText()));
  CPhonebookEntryEx e;
  e.SetName(u"stale");
  item.ToEntry(&e);
  EXPECT_EQ(e.GetName(), nullptr);
  EXPECT_EQ(e.m_nLocation, 4);
  EXPECT_EQ(e.GetMemory(), MEMORY_CONTACT_LIST);
}

TEST_F(VCardItem, TextsThatAreNotSimpleGoInTheProfilesCharset) {
  struct Case {
    int32_t charset;
    const char* marker;
    bool names;  // the library keeps a UCS-2 structured name in one charset only: notes alone there
  } cases[] = {{1, "CHARSET=UTF-8", true}, {2, "CHARSET=UTF-7", true}, {3, "CHARSET=UCS2", false}};
  for (const auto& c : cases) {
    VCardFieldSettings().SetCharset(c.charset);
    CPhonebookEntryEx in, out;
    if (c.names) {
      in.SetName(u"Иванов");
      in.SetFirstName(u"Ζωή");
    }
    in.SetNote(u"☎ call");
    in.SetGeneralNumber(u"123");
    std::string card = CardOf(in);
    EXPECT_NE(card.find(c.marker), std::string::npos) << card;
    EXPECT_EQ(VObj::GetMLangPtr()->GetCodePage(), 1252);
    EntryOf(card, out);
    if (c.names) {
      EXPECT_EQ(U8(out.GetName()), "Иванов") << card;
      EXPECT_EQ(U8(out.GetFirstName()), "Ζωή") << card;
    }
    EXPECT_EQ(U8(out.GetNote()), "☎ call") << card;
  }
}

TEST_F(VCardItem, CardsOfTheSimulatedPhone) {
  auto state = phonesim::PhoneState::FromJson(R"({
    "phonebook": {"ME": {"size": 20, "entries": [
      {"index": 1, "number": "+49891234567", "name": "Mama"},
      {"index": 2, "number": "+441632960123", "name": "Zoë Smith"},
      {"index": 3, "number": "", "name": "Nur Name"}]}}})");
  ASSERT_TRUE(state);
  phonesim::IrmcStore store(*state);
  store.Refresh();
  struct Case {
    int location;
    const char *name, *general, *luid;
  } cases[] = {{1, "Mama", "+49891234567", "000001"}, {2, "Zoë Smith", "+441632960123", "000002"},
               {3, "Nur Name", nullptr, "000003"}};
  for (const auto& c : cases) {
    CPhonebookEntryEx e;
    EntryOf(store.CardOf(c.location), e);
    EXPECT_EQ(U8(e.GetName()), c.name) << store.CardOf(c.location);
    EXPECT_EQ(e.GetFirstName(), nullptr);
    EXPECT_EQ(U8(e.GetGeneralNumber()), c.general ? c.general : "<none>");
    EXPECT_EQ(U8(e.GetLuid()), c.luid);
  }
}

TEST_F(VCardItem, Python3VobjectReadsTheCardsWeSend) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import vobject'") != 0) GTEST_SKIP() << "python3-vobject missing";
  VCardFieldSettings().SetCharset(1);
  CPhonebookEntryEx full, sparse, foreign;
  Fill(full);
  sparse.SetName(u"Solo");
  sparse.SetMobileNumber(u"+491701");
  foreign.SetName(u"Иванов");
  foreign.SetFirstName(u"Zoë");
  foreign.SetNote(u"Grüße; bis bald");
  std::string stream = CardOf(full) + CardOf(sparse) + CardOf(foreign);
  auto file = testsupport::MakeTempDir("peer") / "sent.vcf";
  testsupport::WriteFileBytes(file, std::vector<uint8_t>(stream.begin(), stream.end()));
  std::string out;
  std::string script = (testsupport::SourceDir() / "tests/vcard/peer_read.py").string();
  ASSERT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + file.string() + "'", &out), 0) << out;
  nlohmann::json cards = nlohmann::json::parse(out)["vobject"];
  ASSERT_EQ(cards.size(), 3u) << stream;
  EXPECT_EQ(cards[0]["family"], "Meier");
  EXPECT_EQ(cards[0]["given"], "Anna");
  EXPECT_EQ(cards[0]["tel"][""], nlohmann::json({"+4930111"}));
  EXPECT_EQ(cards[0]["tel"]["HOME"], nlohmann::json({"030222"}));
  EXPECT_EQ(cards[0]["tel"]["WORK"], nlohmann::json({"030333"}));
  EXPECT_EQ(cards[0]["tel"]["CELL"], nlohmann::json({"+49170444"}));
  EXPECT_EQ(cards[0]["tel"]["FAX"], nlohmann::json({"030555"}));
  EXPECT_EQ(cards[0]["email"], "anna@example.org");
  EXPECT_EQ(cards[0]["adr"], nlohmann::json({"", "", "", "", ""}));  // filed as the post-office box
  EXPECT_EQ(cards[0]["note"], "met at the fair");
  EXPECT_EQ(cards[0]["luid"], "000042");
  EXPECT_EQ(cards[1]["family"], "Solo");
  EXPECT_EQ(cards[1]["tel"]["CELL"], nlohmann::json({"+491701"}));
  EXPECT_EQ(cards[1]["luid"], "????????????");
  EXPECT_EQ(cards[2]["family"], "Иванов");
  EXPECT_EQ(cards[2]["given"], "Zoë");
  EXPECT_EQ(cards[2]["note"], "Grüße; bis bald");
}

}  // namespace
