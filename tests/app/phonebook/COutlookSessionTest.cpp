#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "app/common/CCategoryDb.h"
#include "app/phonebook/COutlookListItem.h"
#include "app/common/COutlookSession.h"
#include "app/phonebook/CPhonebookItem.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/common/SaveToKind.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "tests/app/shell/FakePhone.h"
#include "platform/core/Clock.h"
#include "platform/core/Registry.h"
#include "platform/pim/ContactProperties.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/TestDriver.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/TestSupport.h"

using platform::WString;
namespace prop = pim::prop;

namespace {

class OutlookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    std::filesystem::remove(pim::ContactStore::DefaultPath());
    ASSERT_TRUE(store_.Open());
    SetRemoveX(0);
  }
  void TearDown() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    g_pProfile = nullptr;
  }
  static void SetRemoveX(uint32_t v) {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo"), u"RemoveX", v), platform::RegResult::Ok);
  }
  pim::Oid Add(std::initializer_list<std::pair<uint32_t, const char16_t*>> values,
               std::vector<WString> categories = {}) {
    pim::ContactItem c;
    for (const auto& [id, text] : values) c.SetById(id, text);
    c.categories = std::move(categories);
    return store_.CreateContact(c);
  }
  COutlookSession* Session() {
    COutlookSession* s = COutlookSession::GetInstance();
    EXPECT_NE(s, nullptr);
    return s;
  }
  pim::ContactStore store_;
};

TEST_F(OutlookTest, ContactsByIndexAreReadOnceAndKeepTheirKind) {
  Add({{prop::LastName, u"Both"}, {prop::FirstName, u"Ann"}, {prop::MobileTelephoneNumber, u"1"},
       {prop::HomeTelephoneNumber, u"2"}});
  pim::Oid faxOnly = Add({{prop::LastName, u"Fax"}, {prop::BusinessFaxNumber, u"3"}});
  Add({{prop::LastName, u"None"}});
  Add({{prop::LastName, u"Work"}, {prop::HomeTelephoneNumber, u"4"}, {prop::BusinessTelephoneNumber, u"5"}});

  COutlookSession* s = Session();
  int count = -1;
  ASSERT_TRUE(s->OpenCategory(u"", &count));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(s->GetContact(0), nullptr);
  EXPECT_EQ(s->GetContact(5), nullptr);
  COutlookContact* first = s->GetContact(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_displayName, u"BothAnn");  // last name, then first name, no blank
  EXPECT_EQ(first->m_nKind, SAVE_TO_MOBILE);
  EXPECT_EQ(s->GetContact(2)->m_nKind, SAVE_TO_FAX);
  EXPECT_EQ(s->GetContact(3)->m_nKind, SAVE_TO_PAGER);
  EXPECT_EQ(s->GetContact(4)->m_nKind, SAVE_TO_BUSINESS);

  // A second call answers from the cache, without reading.
  pim::ContactItem changed;
  ASSERT_TRUE(store_.GetContact(faxOnly, changed));
  changed.SetById(prop::LastName, u"Renamed");
  ASSERT_TRUE(store_.UpdateContact(changed));
  EXPECT_EQ(s->GetContact(2)->Get(COutlookContact::LAST_NAME), u"Fax");
  EXPECT_EQ(s->GetContact(2), s->GetContact(2));
  // By OID the contact is read afresh.
  COutlookContact* byOid = s->GetContactByOid(faxOnly);
  ASSERT_NE(byOid, nullptr);
  EXPECT_EQ(byOid->Get(COutlookContact::LAST_NAME), u"Renamed");
  EXPECT_EQ(s->GetContactByOid(99999), nullptr);
}

TEST_F(OutlookTest, CategoryViewsSortingAndSequentialPass) {
  const WString quoted = u"Friends\" OR \"1\"=\"1";
  Add({{prop::LastName, u"Zed"}, {prop::FirstName, u"Al"}}, {u"Work"});
  Add({{prop::LastName, u"Abe"}, {prop::FirstName, u"Cy"}}, {u"Work", quoted});
  Add({{prop::LastName, u"Moe"}, {prop::FirstName, u"Bo"}});
  COutlookSession* s = Session();
  int count = 0;
  ASSERT_TRUE(s->OpenCategory(u"Work", &count));
  EXPECT_EQ(count, 2);
  ASSERT_TRUE(s->OpenCategory(quoted, &count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(s->GetContact(1)->Get(COutlookContact::LAST_NAME), u"Abe");

  ASSERT_TRUE(s->OpenCategory(u"", &count));
  ASSERT_TRUE(s->Sort(u"LastName", false));
  EXPECT_EQ(s->GetContact(1)->Get(COutlookContact::LAST_NAME), u"Abe");
  EXPECT_EQ(s->GetContact(3)->Get(COutlookContact::LAST_NAME), u"Zed");
  ASSERT_TRUE(s->Sort(u"FirstName", true));
  EXPECT_EQ(s->GetContact(1)->Get(COutlookContact::FIRST_NAME), u"Cy");
  EXPECT_FALSE(s->Sort(u"[Categories]", false));

  ASSERT_TRUE(s->BeginEnum(true));
  std::vector<WString> names;
  while (s->HasMore()) {
    COutlookContact* c = s->NextContact();
    ASSERT_NE(c, nullptr);
    names.push_back(c->Get(COutlookContact::LAST_NAME));
  }
  EXPECT_EQ(names, (std::vector<WString>{u"Zed", u"Abe", u"Moe"}));
  // The pass left a complete cache; a contact added since is still found.
  pim::Oid later = Add({{prop::LastName, u"Later"}});
  ASSERT_NE(s->GetContactByOid(later), nullptr);
  EXPECT_EQ(s->GetContactByOid(later)->Get(COutlookContact::LAST_NAME), u"Later");
}

TEST_F(OutlookTest, EntryToContactAndBack) {
  CPhonebookEntryEx e;
  e.SetMemory(MEMORY_SIM);
  e.SetName(u"  Ada Lovelace");
  e.SetMobileNumber(u"+44 7700 900123");
  e.SetHomeNumber(u"020 7946 0000");
  e.SetFaxNumber(u"020 7946 0001");
  e.m_nPreferredKind = NUMBER_FAX;
  e.SetAddress(u"12 St James's Square\r\nLondon");
  e.SetEmail(u"ada@example.org");
  e.SetNote(u"analytical");
  e.SetCompany(u"Engine Ltd");
  e.SetTitle(u"Countess");

  COutlookListItem item;
  item.m_nSaveToKind = SAVE_TO_FAX;
  item.FromEntry(&e);
  const COutlookContact& c = item.m_contact;
  // Without a name order set, names join first name first; the split
  // takes them apart the same way.
  EXPECT_EQ(c.Get(COutlookContact::LAST_NAME), u"Lovelace");
  EXPECT_EQ(c.Get(COutlookContact::FIRST_NAME), u"Ada");
  // A SIM entry gives its preferred number only, where the save-to kind says.
  EXPECT_EQ(c.Get(COutlookContact::BUSINESS_FAX), u"020 7946 0001");
  EXPECT_EQ(c.Get(COutlookContact::MOBILE), u"");
  EXPECT_EQ(c.Get(COutlookContact::HOME), u"");

  // Through Pocket Outlook and back: the same address.
  CPoomApp* app = CPoomApp::GetInstance();
  ASSERT_NE(app, nullptr);
  int32_t oid = app->CreateContact(item.m_contact);
  ASSERT_GT(oid, 0);
  COutlookListItem again(*Session()->GetContactByOid(oid));
  CPhonebookEntryEx back;
  again.ToEntry(&back);
  EXPECT_EQ(WString(back.GetAddress()), WString(e.GetAddress()));
  EXPECT_EQ(WString(back.GetEmail()), u"ada@example.org");
  EXPECT_EQ(WString(back.GetNote()), u"analytical");
  EXPECT_EQ(WString(back.GetCompany()), u"Engine Ltd");
  EXPECT_EQ(WString(back.GetTitle()), u"Countess");
  EXPECT_EQ(WString(back.GetFaxNumber()), u"020 7946 0001");
  EXPECT_EQ(back.GetMobileNumber(), nullptr);
  EXPECT_EQ(back.m_nOutlookOid, oid);
  EXPECT_EQ(back.GetLocation(), -1);
}

TEST_F(OutlookTest, NameSplitting) {
  struct Case {
    int32_t order;
    const char16_t* name;
    const char16_t* last;
    const char16_t* first;
  } cases[] = {
      {0, u"Madonna", u"Madonna", u""},
      {0, u"\u738B\u5C0F\u660E", u"\u738B", u"\u5C0F\u660E"},          // no blanks: the first character
      {0, u"\U00020000\u5C0F", u"\U00020000", u"\u5C0F"},              // a pair stays whole
      {0, u"   ", u"", u""},
      // As JoinNames put them together.
      {0, u"Ada Lovelace", u"Lovelace", u"Ada"},
      {0, u"\u0410\u043D\u043D\u0430 \u041A\u0430\u0440\u0435\u043D\u0438\u043D\u0430",
       u"\u041A\u0430\u0440\u0435\u043D\u0438\u043D\u0430", u"\u0410\u043D\u043D\u0430"},
      {NAME_ORDER_FIRST_NAME_FIRST, u"Van Der Berg", u"Der Berg", u"Van"},
      {NAME_ORDER_NAME_FIRST, u"Lovelace Ada", u"Lovelace", u"Ada"},
  };
  const int32_t saved = g_nNameOrder;
  for (const auto& tc : cases) {
    g_nNameOrder = tc.order;
    CPhonebookEntryEx e;
    e.SetMemory(MEMORY_PHONE);
    e.SetName(tc.name);
    COutlookListItem item;
    item.FromEntry(&e);
    EXPECT_EQ(item.m_contact.Get(COutlookContact::LAST_NAME), tc.last);
    EXPECT_EQ(item.m_contact.Get(COutlookContact::FIRST_NAME), tc.first);
    // Joined again, the same name.
    if (tc.first[0]) {
      EXPECT_EQ(JoinNames(tc.first, tc.last, tc.order), tc.name);
    }
  }
  g_nNameOrder = saved;
  CPhonebookEntryEx list;
  list.SetMemory(MEMORY_CONTACT_LIST);
  list.SetName(u"Lovelace");
  list.SetFirstName(u"Ada");
  COutlookListItem item;
  item.FromEntry(&list);
  EXPECT_EQ(item.m_contact.Get(COutlookContact::LAST_NAME), u"Lovelace");
  EXPECT_EQ(item.m_contact.Get(COutlookContact::FIRST_NAME), u"Ada");
}

TEST_F(OutlookTest, MultiFieldPhoneEntriesGiveEveryNumber) {
  CPhonebookEntryEx e;
  e.SetMemory(MEMORY_PHONE);
  e.SetGeneralNumber(u"1");
  e.SetMobileNumber(u"2");
  e.SetHomeNumber(u"3");
  e.SetWorkNumber(u"4");
  e.SetFaxNumber(u"5");
  e.m_nPreferredKind = NUMBER_HOME;
  AttachedProfile attached;
  PhoneProfile& profile = attached.profile;
  for (int multi : {0, 1}) {
    profile.MultiFieldEntries = static_cast<uint8_t>(multi);
    COutlookListItem item;
    item.FromEntry(&e);
    const auto& c = item.m_contact;
    if (multi) {
      EXPECT_EQ(c.Get(COutlookContact::PAGER), u"1");
      EXPECT_EQ(c.Get(COutlookContact::MOBILE), u"2");
      EXPECT_EQ(c.Get(COutlookContact::HOME), u"3");
      EXPECT_EQ(c.Get(COutlookContact::BUSINESS), u"4");
      EXPECT_EQ(c.Get(COutlookContact::BUSINESS_FAX), u"5");
    } else {
      EXPECT_EQ(c.Get(COutlookContact::MOBILE), u"3");  // the preferred (home) number, save-to mobile
      EXPECT_EQ(c.Get(COutlookContact::PAGER), u"");
      EXPECT_EQ(c.Get(COutlookContact::HOME), u"");
    }
  }
}

TEST_F(OutlookTest, RemoveXCleansNumbersTakenFromContacts) {
  struct Case {
    uint32_t removeX;
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {1, u"+49 (0)30 1234-567", u"+49301234567"},
      {1, u"+49 (0) 30 (0)1234", u"+493001234"},  // only the first group loses its zero
      {1, u"+49 (0 30) 1234", u"+49 301234"},     // inside parentheses the rest stays
      {1, u"(012) 345", u"12345"},
      {0, u"+49 (0)30 1234-567", u"+49 (0)30 1234-567"},
      {2, u"+49 (0)30", u"+49 (0)30"},
  };
  for (const auto& tc : cases) {
    SetRemoveX(tc.removeX);
    EXPECT_EQ(CleanContactNumber(tc.in), tc.out) << platform::Utf16ToUtf8(tc.in);
  }
}

TEST_F(OutlookTest, ContactListFindsReplacesAndWritesBack) {
  pim::Oid a = Add({{prop::LastName, u"A"}});
  pim::Oid b = Add({{prop::LastName, u"B"}});
  COutlookContactList list;
  EXPECT_EQ(list.FindOrLoad(-1), nullptr);
  EXPECT_EQ(list.FindOrLoad(4711), nullptr);
  EXPECT_EQ(list.Count(), 0u);
  COutlookListItem* ia = list.FindOrLoad(a);
  ASSERT_NE(ia, nullptr);
  ASSERT_NE(list.FindOrLoad(b), nullptr);

  pim::ContactItem changed;
  ASSERT_TRUE(store_.GetContact(a, changed));
  changed.SetById(prop::LastName, u"A2");
  ASSERT_TRUE(store_.UpdateContact(changed));
  COutlookListItem* fresh = list.FindOrLoad(a);  // replaces the listed item in its place
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->m_contact.Get(COutlookContact::LAST_NAME), u"A2");
  EXPECT_EQ(list.Count(), 2u);
  list.BeginEnum();
  EXPECT_EQ(list.Next(), fresh);

  fresh->m_contact.Set(COutlookContact::NOTE, u"written back");
  EXPECT_EQ(list.WriteBack(a), fresh);
  pim::ContactItem stored;
  ASSERT_TRUE(store_.GetContact(a, stored));
  EXPECT_EQ(stored.GetById(prop::Body), u"written back");
  EXPECT_EQ(list.WriteBack(12345), nullptr);
  ASSERT_TRUE(store_.DeleteContact(b));
  EXPECT_EQ(list.WriteBack(b), nullptr);  // its contact is gone: nothing written
}

TEST_F(OutlookTest, CategoryDatabaseInItsOrder) {
  ASSERT_TRUE(store_.AddCategory(u"Personal"));
  ASSERT_TRUE(store_.AddCategory(u"Business"));
  CCategoryDb db;
  ASSERT_TRUE(db.IsOpen());
  db.Begin();
  WString name;
  std::vector<WString> got;
  while (db.ReadNext(name)) got.push_back(name);
  EXPECT_EQ(got, (std::vector<WString>{u"Personal", u"Business"}));
  EXPECT_EQ(db.ReadNext(name), 0);
}

TEST_F(OutlookTest, LogonFailureGivesNoSession) {
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  store_.Close();
  std::filesystem::remove(pim::ContactStore::DefaultPath());
  std::filesystem::create_directory(pim::ContactStore::DefaultPath());  // not a database
  ui::Application app;
  ui::TestDriver driver;
  driver.Expect(ui::Step::ForMessageText(u"Failure to logon to application object.").Answer(ui::IDOK));
  EXPECT_EQ(COutlookSession::GetInstance(), nullptr);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(driver.Failures().empty());
  std::filesystem::remove(pim::ContactStore::DefaultPath());
}

// Another program made the store's file and still writes to it: the log-on
// says the store is in use, and so does the exchange that needed it.
TEST_F(OutlookTest, LogonToAStoreAnotherProgramIsMakingSaysItIsInUse) {
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  store_.Close();
  const std::string path = pim::ContactStore::DefaultPath();
  for (const char* end : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + end);
  sqlite3* maker = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &maker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(maker, "BEGIN IMMEDIATE; CREATE TABLE mine(a);", nullptr, nullptr, nullptr), SQLITE_OK);
  testsupport::ScaledTimeouts fast;
  platform::Clock::SetScale(0.001);  // the store's ten-second wait for a writer
  ui::Application app;
  ui::TestDriver driver;
  driver.Expect(ui::Step::ForMessage(kTextStoreInUse).Snapshot("store_in_use_panel_raised").Answer(ui::IDOK));
  driver.Expect(ui::Step::ForMessage(kTextStoreInUse).Snapshot("store_in_use_panel_lowered").Answer(ui::IDOK));
  ui::InputPanel::Show();
  EXPECT_EQ(COutlookSession::GetInstance(), nullptr);
  EXPECT_EQ(CPoomApp::LastLogonResult(), pim::StoreResult::Busy);
  ui::InputPanel::Hide();
  CPhonebookDoc doc;
  EXPECT_EQ(doc.ImportFromOutlook(std::vector<int32_t>{1, 2}, std::vector<int32_t>{SAVE_TO_MOBILE, SAVE_TO_MOBILE},
                                  MEMORY_SIM),
            0);
  EXPECT_TRUE(doc.LastOutlookReport().busy);
  EXPECT_FALSE(doc.LastOutlookReport().failed);
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(driver.Failures().empty());
  sqlite3_exec(maker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(maker);
  EXPECT_NE(COutlookSession::GetInstance(), nullptr);
  EXPECT_EQ(CPoomApp::LastLogonResult(), pim::StoreResult::Ok);
  platform::Clock::SetScale(1.0);
}

}  // namespace
