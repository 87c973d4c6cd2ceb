// The phonebook page's exchange with the contact store, end to end: the
// commands through the frame, the store as another process sees it.
#include <gtest/gtest.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

#include <cstdio>

#include <filesystem>
#include <map>

#include "app/phonebook/CConflictDlg.h"
#include "app/common/COutlookSession.h"
#include "app/phonebook/COutlookSyncDlg.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/PhonebookMedia.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "platform/pim/ContactProperties.h"
#include "platform/ui/InputPanel.h"
#include "platform/pim/ContactStore.h"
#include "tests/app/phonebook/PhonebookPageFixture.h"
#include "tests/support/ScaledTimeouts.h"

using platform::WString;
namespace prop = pim::prop;

namespace {

using Contacts = std::map<pim::Oid, std::map<uint32_t, WString>>;

class OutlookExchangePage : public pbtest::PhonebookPage, public ::testing::WithParamInterface<int> {
 public:
  // The cases of the table below drive the page through these.
  using pbtest::PhonebookPage::driver;
  using pbtest::PhonebookPage::kFile;
  using pbtest::PhonebookPage::Start;
  using pbtest::PhonebookPage::WriteFile;

 protected:
  void SetUp() override {
    pbtest::PhonebookPage::SetUp();
    Release();
    for (const char* f : {"/contacts.db", "/contacts.db-wal", "/contacts.db-shm", "/contacts-exchange.dat"})
      std::filesystem::remove(platform::KalumoHome() + f);
    ASSERT_TRUE(store.Open());
  }
  void TearDown() override {
    if (holder) sqlite3_close(holder);
    store.Close();
    pbtest::PhonebookPage::TearDown();
    Release();
  }

 public:
  static void Release() {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
  }

  pim::Oid AddContact(std::map<uint32_t, WString> values) {
    pim::ContactItem item;
    for (const auto& [id, v] : values) item.SetById(id, v);
    return store.CreateContact(item);
  }
  void EditContact(pim::Oid oid, uint32_t id, const WString& value) {
    pim::ContactItem item;
    ASSERT_TRUE(store.GetContact(oid, item));
    item.SetById(id, value);
    ASSERT_TRUE(store.UpdateContact(item));
  }
  Contacts StoreNow() {
    Contacts out;
    std::vector<pim::ContactItem> items;
    EXPECT_TRUE(store.GetContacts(store.Items(), items));
    for (const auto& i : items) out[i.oid] = i.Values();
    return out;
  }
  void EditEntry(CPhonebookItem* item, const char16_t* mobile) {
    CPhonebookEntryEx e;
    e.CopyFrom(item->m_entry);
    e.SetMobileNumber(mobile);
    ASSERT_NE(page->Document().ReplaceEntry(e), nullptr);
  }
  std::vector<CPhonebookItem*> Entries() {
    std::vector<CPhonebookItem*> out;
    for (CPhonebookItem* item : page->Document().AllItems())
      if (!item->GetFlag(ITEM_DELETED)) out.push_back(item);
    return out;
  }
  CPhonebookItem* Linked(pim::Oid oid) {
    for (CPhonebookItem* item : Entries())
      if (item->GetOutlookOid() == oid) return item;
    return nullptr;
  }

  void Import(std::vector<int32_t> oids) {
    page->outlookImportDialog = [oids](std::vector<int32_t>* o, std::vector<int32_t>* saveTo, int32_t* medium) {
      *o = oids;
      saveTo->assign(oids.size(), SAVE_TO_MOBILE);
      *medium = LIST_SIM;
      return ui::IDOK;
    };
    Command(CPhonebookView::kImportOutlook);
  }
  void ExportAll() {
    page->exportDialog = [this](std::vector<CPhonebookItem*>* items) {
      *items = Entries();
      return ui::IDOK;
    };
    Command(CPhonebookView::kExportOutlook);
  }
  // Update Outlook (toOutlook) or Update Kalumo, chosen in the real dialog.
  void Sync(bool toOutlook) {
    using D = COutlookSyncDlg;
    driver.Expect(ui::Step::ForDialog(D::kDialogId)
                      .Then([toOutlook](ui::Dialog& d) {
                        d.CheckRadioButton(D::kUpdateOutlookRadio, D::kUpdateKalumoRadio,
                                           toOutlook ? D::kUpdateOutlookRadio : D::kUpdateKalumoRadio);
                      })
                      .Press(ui::IDOK));
    Command(CPhonebookView::kSyncOutlook);
  }
  void Restart() {
    frame.reset();
    Release();
    Start();
  }
  // Another process holds the store until Unlock.
  void Lock() {
    ASSERT_EQ(sqlite3_open((platform::KalumoHome() + "/contacts.db").c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // The home on a read-only mount of this process's own (a bind mount of
  // it over itself), and writable again; false where mounting is not
  // permitted.
  bool SetHomeReadOnly(bool readOnly) {
    const std::string home = platform::KalumoHome();
    if (!readOnly) return umount2(home.c_str(), MNT_DETACH) == 0;
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(home.c_str(), home.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  void Unlock() {
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    holder = nullptr;
  }

  pim::ContactStore store;
  sqlite3* holder = nullptr;
};

const std::map<uint32_t, WString> kAda = {{prop::LastName, u"Lovelace"},
                                          {prop::FirstName, u"Ada"},
                                          {prop::MobileTelephoneNumber, u"+44 7700 900123"},
                                          {prop::Email1Address, u"ada@example.org"}};
const std::map<uint32_t, WString> kAcme = {{prop::CompanyName, u"Acme Ltd"},
                                           {prop::MobileTelephoneNumber, u"+1 (555) 0100"}};
const std::map<uint32_t, WString> kGreek = {{prop::LastName, u"\u03A0\u03B1\u03C0\u03AC\u03C2"},
                                            {prop::FirstName, u"\u0393\u03B9\u03CE\u03C1\u03B3\u03BF\u03C2"},
                                            {prop::MobileTelephoneNumber, u"+30 210 123 4567"}};
const std::map<uint32_t, WString> kCyrillic = {{prop::LastName, u"\u041F\u0435\u0442\u0440\u043E\u0432"},
                                               {prop::FirstName, u"\u0418\u0432\u0430\u043D"},
                                               {prop::MobileTelephoneNumber, u"+7 495 123-45-67"}};

struct Case {
  const char* name;
  void (*run)(OutlookExchangePage&);
};

const Case kCases[] = {
    {"RoundTripWithoutEditsChangesNothing",
     [](OutlookExchangePage& t) {
       t.WriteFile({});
       t.Start();
       std::vector<int32_t> oids = {t.AddContact(kAda), t.AddContact(kAcme), t.AddContact(kGreek),
                                    t.AddContact(kCyrillic)};
       t.Import(oids);
       ASSERT_EQ(t.Entries().size(), 4u);
       Contacts before = t.StoreNow();
       int64_t seq = t.store.LastChangeSeq();
       t.Sync(true);
       EXPECT_EQ(t.StoreNow(), before);
       EXPECT_EQ(t.store.LastChangeSeq(), seq);
       t.Sync(false);
       for (CPhonebookItem* item : t.Entries()) EXPECT_FALSE(item->GetFlag(ITEM_MODIFIED));
       // Also after the program was left and started again.
       t.Restart();
       t.Sync(true);
       t.Sync(false);
       EXPECT_EQ(t.StoreNow(), before);
       EXPECT_EQ(t.store.LastChangeSeq(), seq);
       for (CPhonebookItem* item : t.Entries()) EXPECT_FALSE(item->GetFlag(ITEM_MODIFIED));
       // Importing the same contacts again adds nothing.
       t.Import(oids);
       EXPECT_EQ(t.Entries().size(), 4u);
     }},
    {"EditsOnEachSideAreBothKept",
     [](OutlookExchangePage& t) {
       t.WriteFile({});
       t.Start();
       pim::Oid ada = t.AddContact(kAda);
       t.Import({ada});
       t.EditEntry(t.Linked(ada), u"+44 7700 900999");
       t.EditContact(ada, prop::Email1Address, u"ada@new.example.org");
       t.Sync(true);
       Contacts now = t.StoreNow();
       EXPECT_EQ(now[ada][prop::MobileTelephoneNumber], u"+44 7700 900999");
       EXPECT_EQ(now[ada][prop::Email1Address], u"ada@new.example.org");
       EXPECT_EQ(now[ada][prop::LastName], u"Lovelace");
       EXPECT_EQ(now[ada][prop::FirstName], u"Ada");
       t.Sync(false);
       CPhonebookItem* item = t.Linked(ada);
       ASSERT_NE(item, nullptr);
       EXPECT_EQ(WString(item->m_entry.GetEmail()), u"ada@new.example.org");
       EXPECT_EQ(WString(item->m_entry.GetMobileNumber()), u"+44 7700 900999");
       int64_t seq = t.store.LastChangeSeq();
       t.Sync(true);
       EXPECT_EQ(t.store.LastChangeSeq(), seq);
     }},
    {"TheSameFieldEditedOnBothSidesIsAsked",
     [](OutlookExchangePage& t) {
       t.WriteFile({});
       t.Start();
       pim::Oid ada = t.AddContact(kAda);
       t.Import({ada});
       t.EditEntry(t.Linked(ada), u"111 111");
       t.EditContact(ada, prop::MobileTelephoneNumber, u"222 222");
       // The store's version is chosen: it comes into the entry.
       t.driver.Expect(ui::Step::ForDialog(CConflictDlg::kDialogId)
                           .Then([](ui::Dialog& d) {
                             d.CheckRadioButton(CConflictDlg::kHandheldRadio, CConflictDlg::kPhoneRadio,
                                                CConflictDlg::kPhoneRadio);
                           })
                           .Press(ui::IDOK));
       t.Sync(true);
       EXPECT_EQ(WString(t.Linked(ada)->m_entry.GetMobileNumber()), u"222 222");
       EXPECT_EQ(t.StoreNow()[ada][prop::MobileTelephoneNumber], u"222 222");
       int64_t seq = t.store.LastChangeSeq();
       t.Sync(true);  // level: nothing asked, nothing written
       EXPECT_EQ(t.store.LastChangeSeq(), seq);
     }},
    {"AnotherProgramsEditWhileTheExchangeRunsIsKeptOrAsked",
     [](OutlookExchangePage& t) {
       t.WriteFile({});
       t.Start();
       const std::map<uint32_t, WString> kAlan = {{prop::LastName, u"Turing"},
                                                  {prop::FirstName, u"Alan"},
                                                  {prop::MobileTelephoneNumber, u"+44 161 0000"},
                                                  {prop::Email1Address, u"alan@example.org"}};
       pim::Oid ada = t.AddContact(kAda), alan = t.AddContact(kAlan);
       t.Import({ada, alan});
       t.EditEntry(t.Linked(ada), u"111 111");
       t.EditContact(ada, prop::MobileTelephoneNumber, u"222 222");
       t.EditEntry(t.Linked(alan), u"+44 161 9999");
       using D = CConflictDlg;
       auto keepHandheld = [](ui::Dialog& d) { d.CheckRadioButton(D::kHandheldRadio, D::kPhoneRadio, D::kHandheldRadio); };
       // While the user answers the question about Ada, another program
       // edits Alan, whom the exchange has read already: his e-mail, and
       // the mobile number that his entry changed too.
       t.driver.Expect(ui::Step::ForDialog(D::kDialogId)
                           .Snapshot("outlook-conflict-first")
                           .Then([&](ui::Dialog& d) {
                             keepHandheld(d);
                             t.EditContact(alan, prop::Email1Address, u"alan@theirs.example.org");
                             t.EditContact(alan, prop::MobileTelephoneNumber, u"+44 161 7777");
                             ui::InputPanel::Show();
                           })
                           .Press(ui::IDOK));
       // Both sides changed Alan's mobile number: asked, with the other
       // program's number shown.
       WString shown;
       t.driver.Expect(ui::Step::ForDialog(D::kDialogId)
                           .Snapshot("outlook-conflict-after-another-program")
                           .Then([&](ui::Dialog& d) {
                             shown = d.GetDlgItemText(D::kPhoneText);
                             ui::InputPanel::Hide();
                             keepHandheld(d);
                           })
                           .Press(ui::IDOK));
       t.Sync(true);
       EXPECT_EQ(t.driver.PendingSteps(), 0u);
       EXPECT_NE(shown.find(u"+44 161 7777"), WString::npos) << platform::Utf16ToUtf8(shown);
       Contacts now = t.StoreNow();
       EXPECT_EQ(now[ada][prop::MobileTelephoneNumber], u"111 111");
       EXPECT_EQ(now[alan][prop::MobileTelephoneNumber], u"+44 161 9999");
       EXPECT_EQ(now[alan][prop::Email1Address], u"alan@theirs.example.org");
       t.Sync(false);
       EXPECT_EQ(WString(t.Linked(alan)->m_entry.GetEmail()), u"alan@theirs.example.org");
       int64_t seq = t.store.LastChangeSeq();
       t.Sync(true);  // level: nothing asked, nothing written
       EXPECT_EQ(t.store.LastChangeSeq(), seq);
     }},
    {"AnEditWhoseContactWasDeletedIsToldAndExportedAgain",
     [](OutlookExchangePage& t) {
       t.WriteFile({});
       t.Start();
       pim::Oid ada = t.AddContact(kAda);
       t.Import({ada});
       CPhonebookItem* item = t.Linked(ada);
       t.EditEntry(item, u"+44 7700 900999");
       ASSERT_TRUE(t.store.DeleteContact(ada));
       t.driver.Expect(ui::Step::ForMessage(kTextContactsGone).Snapshot("outlook-contacts-gone").Answer(ui::IDYES));
       t.Sync(true);
       Contacts now = t.StoreNow();
       ASSERT_EQ(now.size(), 1u);
       pim::Oid again = now.begin()->first;
       EXPECT_NE(again, ada);
       EXPECT_EQ(item->GetOutlookOid(), again);
       EXPECT_EQ(now[again][prop::MobileTelephoneNumber], u"+44 7700 900999");
       int64_t seq = t.store.LastChangeSeq();
       t.Sync(true);
       EXPECT_EQ(t.store.LastChangeSeq(), seq);
     }},
    {"ExportTwiceAcrossARestartCreatesEachContactOnce",
     [](OutlookExchangePage& t) {
       t.WriteFile(
           {{MEMORY_SIM, 1, u"Ada Lovelace", u"+44 7700 900123"}, {MEMORY_SIM, 2, u"Alan Turing", u"+44 161 0000"}});
       t.Start();
       t.ExportAll();
       Contacts first = t.StoreNow();
       ASSERT_EQ(first.size(), 2u);
       bool sawAda = false;
       for (auto& [oid, values] : first)
         if (values[prop::LastName] == u"Lovelace") sawAda = values[prop::FirstName] == u"Ada";
       EXPECT_TRUE(sawAda);
       t.Restart();
       t.ExportAll();
       EXPECT_EQ(t.StoreNow(), first);
       int64_t seq = t.store.LastChangeSeq();
       t.Sync(true);
       EXPECT_EQ(t.store.LastChangeSeq(), seq);
     }},
    {"AnExportCutBeforeItsLinksWereSavedIsNotDuplicated",
     [](OutlookExchangePage& t) {
       t.WriteFile(
           {{MEMORY_SIM, 1, u"Ada Lovelace", u"+44 7700 900123"}, {MEMORY_SIM, 2, u"Alan Turing", u"+44 161 0000"}});
       {
         // A run that wrote the contacts and ended before the data file.
         CPhonebookDoc cut;
         ASSERT_TRUE(cut.LoadFile(OutlookExchangePage::kFile, false, u""));
         std::vector<CPhonebookItem*> items = cut.AllItems();
         ASSERT_EQ(cut.ExportToOutlook(items), 2);
         t.Release();
       }
       t.Start();
       t.ExportAll();
       Contacts now = t.StoreNow();
       EXPECT_EQ(now.size(), 2u);
       for (CPhonebookItem* item : t.Entries()) EXPECT_TRUE(now.count(item->GetOutlookOid()));
     }},
    {"AHeldStoreIsToldOnceForEachOperationAndNothingIsLost",
     [](OutlookExchangePage& t) {
       t.WriteFile({{MEMORY_SIM, 1, u"Alan Turing", u"+44 161 0000"}});
       t.Start();
       pim::Oid ada = t.AddContact(kAda);
       t.Import({ada});
       t.EditEntry(t.Linked(ada), u"+44 7700 900999");
       Contacts before = t.StoreNow();
       size_t entries = t.Entries().size();
       t.Lock();
       // The store's wait for a held store is what this is about.
       auto scaled = std::make_unique<testsupport::ScaledTimeouts>();
       t.driver.Expect(ui::Step::ForMessage(kTextStoreBusy).Snapshot("outlook-store-busy").Answer(ui::IDOK));
       t.Sync(true);
       t.driver.Expect(ui::Step::ForMessage(kTextStoreBusy).Answer(ui::IDOK));
       t.Sync(false);
       t.driver.Expect(ui::Step::ForMessage(kTextStoreBusy).Answer(ui::IDOK));
       t.ExportAll();
       t.driver.Expect(ui::Step::ForMessage(kTextStoreBusy).Answer(ui::IDOK));
       t.Import({ada});
       scaled.reset();
       t.Unlock();
       EXPECT_EQ(t.StoreNow(), before);
       EXPECT_EQ(t.Entries().size(), entries);
       ASSERT_NE(t.Linked(ada), nullptr);
       // Free again: the held work is done, once.
       t.Sync(true);
       EXPECT_EQ(t.StoreNow()[ada][prop::MobileTelephoneNumber], u"+44 7700 900999");
       t.ExportAll();
       EXPECT_EQ(t.StoreNow().size(), 2u);
     }},
    {"AnExportOnAFullDiskSaysSoAndWritesNothing",
     [](OutlookExchangePage& t) {
       // The home moved onto a small file system of this process's own,
       // which a filler then fills.
       const std::filesystem::path home = platform::KalumoHome();
       if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
         GTEST_SKIP() << "no private mount here (needs CAP_SYS_ADMIN)";
       t.store.Close();
       t.Release();
       const std::filesystem::path kept = home.string() + "-kept";
       std::filesystem::copy(home, kept, std::filesystem::copy_options::recursive);
       ASSERT_EQ(mount("tmpfs", home.c_str(), "tmpfs", 0, "size=2m"), 0);
       std::filesystem::copy(kept, home, std::filesystem::copy_options::recursive);
       std::filesystem::remove_all(kept);
       ASSERT_TRUE(t.store.Open());
       t.WriteFile({{MEMORY_SIM, 1, u"Alan Turing", u"+44 161 0000"}, {MEMORY_SIM, 2, u"Ada Lovelace", u"+44 7700"}});
       t.Start();
       {
         std::FILE* filler = std::fopen((home / "filler").c_str(), "wb");
         ASSERT_NE(filler, nullptr);
         const std::vector<char> block(4096, 'f');
         while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
         }
         std::fclose(filler);
       }
       t.driver.Expect(ui::Step::ForMessageText(
                           u"Outlook's contacts could not be changed: no space left on the device. Entries not "
                           u"transferred: 2.")
                           .Snapshot("outlook-store-full")
                           .Answer(ui::IDOK));
       t.ExportAll();
       EXPECT_TRUE(t.StoreNow().empty());
       t.store.Close();
       t.Release();
       umount2(home.c_str(), MNT_DETACH);
     }},
    {"AReadOnlyFolderIsNamedByEveryOperation",
     [](OutlookExchangePage& t) {
       // The program starts with its folder read-only, so the store cannot
       // be opened at all: every operation that needs it says why, not
       // only the log-on, and nothing changes on either side.
       t.WriteFile({{MEMORY_SIM, 1, u"Alan Turing", u"+44 161 0000"}});
       pim::Oid ada = t.AddContact(kAda);
       Contacts before = t.StoreNow();
       t.store.Close();
       if (!t.SetHomeReadOnly(true)) GTEST_SKIP() << "no private read-only mount here (needs CAP_SYS_ADMIN)";
       t.Start();
       const WString logon = u"Failure to logon to application object.";
       const WString why = u"Outlook's contacts could not be opened: the folder is read-only. Entries not transferred: 1.";
       for (bool raised : {false, true}) {
         SCOPED_TRACE(raised);
         if (raised) ui::InputPanel::Show();
         const std::string panel = raised ? "_panel_raised" : "";
         t.driver.Expect(ui::Step::ForMessageText(logon).Answer(ui::IDOK));
         t.driver.Expect(ui::Step::ForMessage(kTextStoreNotOpened).Snapshot("outlook-store-not-opened" + panel)
                             .Answer(ui::IDOK));
         t.ExportAll();
         t.driver.Expect(ui::Step::ForMessageText(logon).Answer(ui::IDOK));
         t.driver.Expect(ui::Step::ForMessage(kTextStoreNotOpened).Answer(ui::IDOK));
         t.Import({ada});
         ui::InputPanel::Hide();
       }
       std::vector<WString> told;
       for (const auto& e : t.driver.LogOf(ui::TestDriver::Event::Kind::Message))
         if (e.id == kTextStoreNotOpened) told.push_back(e.text);
       EXPECT_EQ(told, std::vector<WString>(4, why));
       EXPECT_TRUE(t.driver.Failures().empty()) << testing::PrintToString(t.driver.Failures());
       EXPECT_EQ(t.Entries().size(), 1u);
       EXPECT_EQ(t.Linked(ada), nullptr);
       // Writable again: the next operation logs on and is done.
       ASSERT_TRUE(t.SetHomeReadOnly(false));
       ASSERT_TRUE(t.store.Open());
       EXPECT_EQ(t.StoreNow(), before);
       t.Import({ada});
       EXPECT_NE(t.Linked(ada), nullptr);
       t.ExportAll();
       EXPECT_EQ(t.StoreNow().size(), 2u);
       EXPECT_TRUE(t.driver.Failures().empty()) << testing::PrintToString(t.driver.Failures());
     }},
};

TEST_P(OutlookExchangePage, Case) { kCases[GetParam()].run(*this); }

INSTANTIATE_TEST_SUITE_P(Exchange, OutlookExchangePage, ::testing::Range(0, static_cast<int>(std::size(kCases))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kCases[info.param].name); });

}  // namespace
