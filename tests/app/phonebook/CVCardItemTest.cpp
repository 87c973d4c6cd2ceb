// Entries to cards and back under the field settings, the LUID line, the
// simulated phone's own cards, and python3-vobject's reading of the cards we
// send.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/phonebook/CPhonebookEntry.h"
#include "app/phonebook/CVCardFieldSettings.h"
#include "app/phonebook/CVCardItem.h"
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

// Runs a peer script of tests/vcard over the text (as a file); its output.
int RunPeer(const char* script, const std::string& text, std::string* out) {
  auto file = testsupport::MakeTempDir("peer") / "cards.vcf";
  testsupport::WriteFileBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
  std::string path = (testsupport::SourceDir() / "tests/vcard" / script).string();
  return testsupport::RunCommand("/usr/bin/python3 '" + path + "' '" + file.string() + "'", out);
}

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
  in.SetLocation(12);
  std::string card = CardOf(in);
  EXPECT_EQ(card.rfind("\r\n\r\n"), std::string::npos) << card;
  EXPECT_NE(card.find("X-IRMC-LUID:000042\r\n"), std::string::npos) << card;
  EntryOf(card, out, 12);
  EXPECT_EQ(out.Compare(in), 0) << card;
  EXPECT_EQ(U8(out.GetLuid()), "000042");
  EXPECT_EQ(out.GetMemory(), MEMORY_CONTACT_LIST);
  EXPECT_EQ(out.GetLocation(), 12);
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

TEST_F(VCardItem, AChangedCardKeepsWhatThePhonesCardHadBeyondTheEntry) {
  const std::string photo =
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n    /9j/4AAQSkZJRgABAQ\r\n    EASABIAAD/2wBDAP\r\n\r\n";
  const std::string phoneCard = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Kunz;Bert\r\nFN:Bert Kunz\r\nTEL:+492\r\n" + photo +
                                "X-NOKIA-RING:7\r\nEMAIL:b@example.org\r\nX-IRMC-LUID:12\r\nEND:VCARD\r\n";
  auto lfOnly = [](std::string t) {
    t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
    return t;
  };
  struct Case {
    const char* what;
    const char16_t* first;
    bool lf, emailIncluded;
    const char* formatted;  // the FN line the written card has
    bool keepsEmail;
  } cases[] = {
      {"a new number", u"Bert", false, true, "FN:Bert Kunz\r\n", false},
      {"LF line ends", u"Bert", true, true, "FN:Bert Kunz\r\n", false},
      {"a new name", u"Bernd", false, true, "FN:Bernd Kunz\r\n", false},
      {"e-mail not in the profile", u"Bert", false, false, "FN:Bert Kunz\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VCardFieldSettings() = CVCardFieldSettings();
    VCardFieldSettings().m_groups[CVCardFieldSettings::GROUP_EMAIL].include = c.emailIncluded ? 1 : 0;
    CPhonebookEntryEx e;
    e.SetName(u"Kunz");
    e.SetFirstName(c.first);
    e.SetGeneralNumber(u"+4999");
    e.SetLuid(u"12");
    CVCardItem item;
    item.FromEntry(&e);
    EXPECT_FALSE(item.HoldsPhoneCard());
    item.KeepPhoneProperties(c.lf ? lfOnly(phoneCard) : phoneCard);
    EXPECT_TRUE(item.HoldsPhoneCard());
    const std::string& text = item.GetText();
    EXPECT_NE(text.find(photo), std::string::npos) << text;
    EXPECT_NE(text.find("X-NOKIA-RING:7\r\n"), std::string::npos);
    EXPECT_NE(text.find(c.formatted), std::string::npos) << text;
    EXPECT_EQ(text.find("FN:", text.find(c.formatted) + 1), std::string::npos);  // one FN only
    EXPECT_EQ(text.find("TEL:+492"), std::string::npos);
    EXPECT_EQ(text.find("EMAIL") != std::string::npos, c.keepsEmail);
    EXPECT_EQ(text.find("X-IRMC-LUID"), text.rfind("X-IRMC-LUID"));
    ASSERT_TRUE(CVCardItem::Parses(text));
    CPhonebookEntryEx back;
    EntryOf(text, back);
    EXPECT_EQ(U8(back.GetGeneralNumber()), "+4999");
    EXPECT_EQ(U8(back.GetFirstName()), U8(c.first));
    // The written card met again keeps the same properties.
    std::string before = text;
    CVCardItem rebuilt;
    rebuilt.FromEntry(&e);
    rebuilt.KeepPhoneProperties(before);
    EXPECT_EQ(rebuilt.GetText(), before);
  }
}

TEST_F(VCardItem, AnEditKeepsTheTelKindsTheEntryHasNoSlotFor) {
  // A pager the entry reads as its general number, and two faxes of which
  // the entry keeps only the later.
  const std::string phoneCard =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Kunz;Bert\r\nTEL;CELL:+491\r\nTEL;PAGER:+4955\r\nTEL;FAX:+4961\r\n"
      "TEL;FAX:+4962\r\nX-IRMC-LUID:12\r\nEND:VCARD\r\n";
  const struct {
    const char* what;
    const char16_t* general;  // null: unchanged
    const char* pagerLine;    // the general number's line written
  } cases[] = {
      {"a new name", nullptr, "TEL;PAGER:+4955\r\n"},
      {"a new pager number", u"+4956", "TEL:+4956\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VCardFieldSettings() = CVCardFieldSettings();
    CPhonebookEntryEx e;
    EntryOf(phoneCard, e);
    e.SetFirstName(u"Bernd");
    if (c.general) e.SetGeneralNumber(c.general);
    CVCardItem item;
    item.FromEntry(&e);
    item.KeepPhoneProperties(phoneCard);
    const std::string& text = item.GetText();
    EXPECT_NE(text.find(c.pagerLine), std::string::npos) << text;
    EXPECT_EQ(text.find("+4955") != std::string::npos, c.general == nullptr) << text;
    EXPECT_NE(text.find("TEL;CELL:+491\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TEL;FAX:+4961\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("+4962"), text.rfind("+4962")) << text;
    ASSERT_TRUE(CVCardItem::Parses(text));
    // Read again, the card is the entry written, and writes the same.
    CPhonebookEntryEx back;
    EntryOf(text, back);
    EXPECT_EQ(U8(back.GetGeneralNumber()), U8(e.GetGeneralNumber()));
    EXPECT_EQ(U8(back.GetMobileNumber()), "+491");
    EXPECT_EQ(U8(back.GetFaxNumber()), "+4962");
    EXPECT_EQ(U8(back.GetFirstName()), "Bernd");
    CVCardItem rebuilt;
    rebuilt.FromEntry(&e);
    rebuilt.KeepPhoneProperties(text);
    EXPECT_EQ(rebuilt.GetText(), text);
  }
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
  EXPECT_EQ(e.GetLocation(), 4);
  EXPECT_EQ(e.GetMemory(), MEMORY_CONTACT_LIST);
}

TEST_F(VCardItem, TextsThatAreNotSimpleGoInTheProfilesCharset) {
  struct Case {
    int32_t charset;
    const char* marker;
  } cases[] = {{1, "CHARSET=UTF-8"}, {2, "CHARSET=UTF-7"}, {3, "CHARSET=UCS2"}};
  for (const auto& c : cases) {
    VCardFieldSettings().SetCharset(c.charset);
    CPhonebookEntryEx in, out;
    in.SetName(u"Иванов");
    in.SetFirstName(u"Ζωή");
    in.SetNote(u"☎ call");
    in.SetGeneralNumber(u"123");
    std::string card = CardOf(in);
    EXPECT_NE(card.find(c.marker), std::string::npos) << card;
    EntryOf(card, out);
    EXPECT_EQ(U8(out.GetName()), "Иванов") << card;
    EXPECT_EQ(U8(out.GetFirstName()), "Ζωή") << card;
    EXPECT_EQ(U8(out.GetNote()), "☎ call") << card;
  }
}

TEST_F(VCardItem, CardsOfTheSimulatedPhone) {
  // Labelled UTF-8, and raw UTF-8 without a CHARSET as many phones send it.
  for (const char* unlabelled : {"false", "true"}) {
    auto state = phonesim::PhoneState::FromJson(std::string(R"({"irmc": {"unlabelled_text": )") + unlabelled + R"(},
      "phonebook": {"ME": {"size": 20, "entries": [
        {"index": 1, "number": "+49891234567", "name": "Mama"},
        {"index": 2, "number": "+441632960123", "name": "Zoë Smith"},
        {"index": 3, "number": "", "name": "Nur Name"}]}}})");
    ASSERT_TRUE(state);
    phonesim::IrmcStore store(*state);
    store.Refresh();
    EXPECT_EQ(store.CardOf(2).find("CHARSET") == std::string::npos, std::string(unlabelled) == "true");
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
  std::string out;
  ASSERT_EQ(RunPeer("peer_read.py", stream, &out), 0) << out;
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

// Every field of an entry on one line, for comparisons that show the whole
// entry when they fail.
std::string Fields(const CPhonebookEntry& e) {
  auto t = [](const char16_t* s) { return s ? platform::Utf16ToUtf8(s) : std::string(); };
  return t(e.GetName()) + "|" + t(e.GetFirstName()) + "|gen " + t(e.GetGeneralNumber()) + "|work " +
         t(e.GetWorkNumber()) + "|home " + t(e.GetHomeNumber()) + "|cell " + t(e.GetMobileNumber()) + "|fax " +
         t(e.GetFaxNumber()) + "|" + t(e.GetEmail()) + "|" + t(e.GetAddress()) + "|" + t(e.GetCompany()) + "|" +
         t(e.GetTitle()) + "|" + t(e.GetNote());
}

// Cards as phones and other programs write them, each with the entry it
// must give (Fields above).
TEST_F(VCardItem, CardsOfPhonesAndPeersGiveTheirEntries) {
  struct Case {
    const char* what;
    std::string card;
    const char* entry;
  } cases[] = {
      {"Nokia: UTF-8 in quoted-printable with soft line breaks",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=D0=B2;=D0=9F=D1=91=\r\n"
       "=D1=82=D1=80\r\nTEL;CELL:+7001\r\nNOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Zeile 1=0D=0A=\r\nZeile 2\r\nEND:VCARD\r\n",
       "Иванов|Пётр|gen |work |home |cell +7001|fax |||||Zeile 1\r\nZeile 2"},
      {"a soft line break between the backslash and the semicolon it escapes",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Fam\\=\r\n;ily;Given\r\nEND:VCARD\r\n",
       "Fam;ily|Given|gen |work |home |cell |fax |||||"},
      {"a fold between the backslash and the semicolon it escapes",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Fam\\\r\n ;ily;Given;;\r\nEND:VCARD\r\n",
       "Fam;ily|Given|gen |work |home |cell |fax |||||"},
      {"Android: a BASE64 PHOTO on the property line, indented lines and an empty line",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo;;;\r\nPHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgMCAgMDAwMEAwME\r\n"
       " BQgFBQQEBQoHBwYIDAoMDAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/\r\n\r\nTEL;CELL:+4917\r\n"
       "EMAIL;HOME:jo@example.org\r\nEND:VCARD\r\n",
       "Doe|Jo|gen |work |home |cell +4917|fax |jo@example.org||||"},
      {"iPhone: item groups, TYPE lists, labels",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Appleseed;John;;;\r\nFN:John Appleseed\r\nORG:Apple Inc.;\r\n"
       "item1.EMAIL;type=INTERNET;type=pref:john@example.com\r\nitem1.X-ABLabel:_$!<Other>!$_\r\n"
       "TEL;type=CELL;type=VOICE;type=pref:+1 408 555 0100\r\nitem2.TEL:+1 408 555 0101\r\nitem2.X-ABLabel:iPhone\r\n"
       "item3.ADR;type=HOME;type=pref:;;1 Infinite Loop;Cupertino;CA;95014;USA\r\n"
       "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\n /2wBDAAMCAgMCAgMDAwMEAwME\r\nEND:VCARD\r\n",
       "Appleseed|John|gen +1 408 555 0101|work |home |cell +1 408 555 0100|fax |john@example.com|1 Infinite Loop|Apple Inc.||"},
      {"Google: 3.0 folds inside a UTF-8 sequence",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:J\xC3\xB6rg Gro\xC3\x9F\r\nN:Gro\xC3\r\n \x9F;J\xC3\xB6rg;;;\r\nTEL;TYPE=CELL:+49 170 1\r\n"
       "NOTE:Gr\xC3\xBC\r\n \xC3\x9F" "e\\, bis bald\r\nEND:VCARD\r\n",
       "Groß|Jörg|gen |work |home |cell +49 170 1|fax |||||Grüße, bis bald"},
      {"Outlook: WORK;FAX before WORK;VOICE, a CHARSET outside quoted-printable",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;LANGUAGE=de;CHARSET=Windows-1252:M\xFCller;Hans\r\nTEL;WORK;FAX:+49 30 2\r\n"
       "TEL;WORK;VOICE:+49 30 1\r\nTEL;HOME;VOICE:+49 30 3\r\nEND:VCARD\r\n",
       "Müller|Hans|gen |work +49 30 1|home +49 30 3|cell |fax +49 30 2|||||"},
      {"gammu: a bare ; in a quoted-printable note",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nX-GAMMU-LOCATION:1\r\nX-GAMMU-MEMORY:ME\r\nTEL;CELL:+7001\r\nTEL;FAX:+7002\r\n"
       "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gr=C3=BC=C3=9Fe, bis; bald\r\nEMAIL:a@b.c\r\n"
       "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2=D0=B0=D0=BD=D0=BE=D0=B2;=D0=9F=D1=91=D1=82=D1=80\r\nEND:VCARD\r\n",
       "Иванов|Пётр|gen |work |home |cell +7001|fax +7002|a@b.c||||Grüße, bis; bald"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nTEL:1\r\nEND:VCARD\r\n",
       "Doe|Jane|gen 1|work |home |cell |fax |||||"},
      {"LF-only line ends", "BEGIN:VCARD\nVERSION:2.1\nN:Doe;Jo\nTEL;HOME:2\nNOTE:one\n two\nEND:VCARD\n",
       "Doe|Jo|gen |work |home 2|cell |fax |||||one two"},
      {"CR-only line ends", "BEGIN:VCARD\rVERSION:2.1\rN:Doe;Jo\rTEL;HOME:2\rNOTE:one\r two\rEND:VCARD\r",
       "Doe|Jo|gen |work |home 2|cell |fax |||||one two"},
      {"CHARSET=UTF-8 outside quoted-printable",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2;Zo\xC3\xAB\r\nEND:VCARD\r\n",
       "Петров|Zoë|gen |work |home |cell |fax |||||"},
      {"CHARSET=ISO-8859-1", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xFCrgen\r\nEND:VCARD\r\n",
       "Müller|Jürgen|gen |work |home |cell |fax |||||"},
      {"CHARSET=windows-1251 in quoted-printable",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=windows-1251;ENCODING=QUOTED-PRINTABLE:=C8=E2=E0=ED;X\r\nEND:VCARD\r\n",
       "Иван|X|gen |work |home |cell |fax |||||"},
      {"CHARSET=KOI8-R", "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=KOI8-R:\xE9\xD7\xC1\xCE;X\r\nEND:VCARD\r\n",
       "Иван|X|gen |work |home |cell |fax |||||"},
      {"unlabelled 8-bit text that is UTF-8", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xC3\xBCller;Hans\r\nEND:VCARD\r\n",
       "Müller|Hans|gen |work |home |cell |fax |||||"},
      {"unlabelled 8-bit text that is not UTF-8", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xFCller;\x80\r\nEND:VCARD\r\n",
       "Müller|€|gen |work |home |cell |fax |||||"},
      {"a bare ; splits only structured properties",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jo\r\nNOTE:call back; after 5pm\r\nTITLE:Head; Sales\r\nEMAIL:;a@b.c\r\n"
       "END:VCARD\r\n",
       "Doe|Jo|gen |work |home |cell |fax |;a@b.c|||Head; Sales|call back; after 5pm"},
      {"VERSION:3.0 as the last line", "BEGIN:VCARD\r\nN:Doe;Jo;;;\r\nNOTE:a\\nb\\, c\r\nVERSION:3.0\r\nEND:VCARD\r\n",
       "Doe|Jo|gen |work |home |cell |fax |||||a\nb, c"},
      {"raw UCS2 with one-byte separators, as older writers sent it",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UCS2:\x04\x18\x04\x32\x04\x30\x04\x3D\x04\x3E\x04\x32;\x04\x1F\x04\x51\x04\x42\x04\x40\r\n"
       "TEL:+7001\r\nEND:VCARD\r\n",
       "Иванов|Пётр|gen +7001|work |home |cell |fax |||||"},
      {"raw UCS2 out of step with its pairs ends at its line end",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;CHARSET=UCS2:\x04\x18\x04\r\nTEL:+7001\r\nEND:VCARD\r\n",
       "||gen +7001|work |home |cell |fax |||||И"},
      {"an address book's 4.0 export: a tel: URI, escaped quotes",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Doe;Jo;;;\r\nTEL;VALUE=uri:tel:+1-418-262-6501\r\n"
       "NOTE:Sold \\\"AS IS\\\"\\, no returns\r\nEND:VCARD\r\n",
       "Doe|Jo|gen +1-418-262-6501|work |home |cell |fax |||||Sold \"AS IS\", no returns"},
      {"an address book's 3.0 export: escaped quotes in NOTE and TITLE",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jo;;;\r\nTEL;TYPE=CELL:+4917\r\nTITLE:\\\"Chief\\\"\r\n"
       "NOTE:\\\"AS IS\\\"\r\nEND:VCARD\r\n",
       "Doe|Jo|gen |work |home |cell +4917|fax ||||\"Chief\"|\"AS IS\""},
      {"UCS2 in quoted-printable, with a little-endian byte-order mark",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UCS2;ENCODING=QUOTED-PRINTABLE:=04=18;=FF=FE=1F=04\r\nEND:VCARD\r\n",
       "И|П|gen |work |home |cell |fax |||||"},
  };
  for (const auto& c : cases) {
    CPhonebookEntryEx e;
    EntryOf(c.card, e);
    EXPECT_EQ(Fields(e), c.entry) << c.what;
  }
}

// Entries whose texts have tripped the writer: every profile reads its own
// card back equal, in 7-bit text whose quoted-printable lines stay within 76.
TEST_F(VCardItem, EveryProfileReadsItsOwnCardsBack) {
  struct Texts {
    const char16_t *name, *first, *general, *note, *email;
  } entries[] = {
      {u"Иванов", u"Пётр", u"+7001", nullptr, nullptr},
      {u"Иванов", u"Müller", u"+7002", u"Grüße; bis bald\r\nЗдравствуйте", u"иван@пример.рф"},
      {u"M\u00fcller-L\u00fcdenscheidt-Oberm\u00fcller", u"J\u00fcrgen", u"+49", u"5 \u20ac, \u0152uvre \\ ;", u"a@b.c"},
      {u"\u0d0a\u3b00\u0a0d", u"\u5f20\u4e09", u"1", u"line\r\nnext", nullptr},
  };
  for (int32_t charset : {0, 1, 2, 3}) {
    VCardFieldSettings().SetCharset(charset);
    for (const auto& t : entries) {
      CPhonebookEntryEx in, out;
      in.SetName(t.name);
      in.SetFirstName(t.first);
      in.SetGeneralNumber(t.general);
      if (t.note) in.SetNote(t.note);
      if (t.email) in.SetEmail(t.email);
      in.m_nPreferredKind = NUMBER_GENERAL;
      std::string card = CardOf(in);
      EntryOf(card, out);
      EXPECT_EQ(Fields(out), Fields(in)) << "charset " << charset << "\n" << card;
      for (unsigned char ch : card) {
        EXPECT_LT(ch, 0x80) << "charset " << charset << "\n" << card;
      }
      for (size_t at = 0; at < card.size();) {
        size_t end = card.find("\r\n", at);
        std::string line = card.substr(at, end - at);
        if (line.find("QUOTED-PRINTABLE") != std::string::npos || (at > 0 && card[at - 3] == '=')) {
          EXPECT_LE(line.size(), 76u) << line;
        }
        at = end == std::string::npos ? card.size() : end + 2;
      }
    }
  }
}

// Our cards through python3-vobject (read and written again) and back.
// Where vobject is wrong the test says so and expects what vCard 2.1 makes
// of vobject's text instead:
// - it writes every parameter of its own but drops bare 2.1 types (CELL,
//   WORK, INTERNET), so typed numbers come back untyped;
// - it ignores CHARSET on the lines it writes without quoted-printable: it
//   writes UTF-8 under the card's label, so ISO-8859-1 text reads as what
//   its UTF-8 bytes are in Latin-1;
// - it cuts 2.1 text at ",", so the entries hold none.
// The UCS-2 profile is left out: Python knows no charset named UCS2.
TEST_F(VCardItem, Python3VobjectRoundTrip) {
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import vobject'") != 0) GTEST_SKIP() << "python3-vobject missing";
  struct Case {
    int32_t charset;
    const char* entry;  // what comes back
  } cases[] = {
      {1, "Müller|Jürgen|gen +4917|work |home |cell |fax |j@example.de||Acme||Grüße; bis bald"},
      {2, "Müller|Jürgen|gen +4917|work |home |cell |fax |j@example.de||Acme||Grüße; bis bald"},
      {0, "MÃ¼ller|JÃ¼rgen|gen +4917|work |home |cell |fax |j@example.de||Acme||GrÃ¼Ã\u009Fe; bis bald"},
  };
  for (const auto& c : cases) {
    VCardFieldSettings().SetCharset(c.charset);
    CPhonebookEntryEx in, out;
    in.SetName(u"Müller");
    in.SetFirstName(u"Jürgen");
    in.SetMobileNumber(u"+4917");
    in.SetEmail(u"j@example.de");
    in.SetCompany(u"Acme");
    in.SetNote(u"Grüße; bis bald");
    std::string card = CardOf(in);
    std::string back;
    ASSERT_EQ(RunPeer("peer_rewrite.py", card, &back), 0) << back;
    EntryOf(back, out);
    EXPECT_EQ(Fields(out), c.entry) << card << "\n" << back;
  }
}

// The simulated phone stores text as UTF-8 and reads cards by their
// CHARSET: what every profile sends comes back as it went.
TEST_F(VCardItem, TheSimulatedPhoneGivesBackWhatEachProfileSent) {
  const struct {
    const char16_t *family, *given;
  } names[] = {{u"Müller", u"Jürgen"}, {u"Иванов", u"Пётр"}, {u"Œuvre", u"5€"}, {u"Schmidt-Oberländer-Mühlhausen", u"Zoë"}};
  for (int32_t charset : {0, 1, 2, 3}) {
    VCardFieldSettings().SetCharset(charset);
    for (const auto& n : names) {
      auto state = phonesim::PhoneState::FromJson(R"({"irmc": {"split_names": true},
        "phonebook": {"ME": {"size": 20, "text_length": 80, "entries": []}}})");
      ASSERT_TRUE(state);
      phonesim::IrmcStore store(*state);
      CPhonebookEntryEx in, out;
      in.SetName(n.family);
      in.SetFirstName(n.given);
      in.SetGeneralNumber(u"+7001");
      std::string card = CardOf(in);
      ASSERT_EQ(store.Put("telecom/pb/luid/.vcf", card, "").code, 0xA0) << card;
      EntryOf(store.CardOf(1), out);
      EXPECT_EQ(U8(out.GetName()) + " " + U8(out.GetFirstName()), U8(n.family) + " " + U8(n.given))
          << "charset " << charset << "\n" << card << "\n" << store.CardOf(1);
    }
  }
}

}  // namespace
