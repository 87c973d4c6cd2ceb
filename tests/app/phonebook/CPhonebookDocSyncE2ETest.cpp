// "Sync. with Phone" as the document runs it: on the progress dialog's
// worker, through the real phone link, Dorsan and Dorsan02, against the
// simulated phone's phone memory and SIM.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <map>
#include <memory>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "tests/app/phonebook/SyncFakes.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/ObexSocketServer.h"
#include "tools/phonesim/PhoneSim.h"

using platform::WString;

namespace {

constexpr char16_t kBase[] = u"\\My Documents\\DocSync";

class DocSyncE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    state.FindPhonebook("SM")->entries = {{1, {1, "+491", 145, u"Anna"}}, {2, {2, "+492", 145, u"Bert"}}};
    state.FindPhonebook("ME")->entries = {{1, {1, "+493", 145, u"Mem"}}};
    sim_ = std::make_unique<phonesim::PhoneSim>(state, phonesim::PhoneSim::Options());
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim_, kBase));
    // The contact list over IrMC: the library's OBEX client on a socketpair
    // to the phone's OBEX server.
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    obex_ = std::make_unique<phonesim::ObexSocketServer>(*sim_);
    ASSERT_TRUE(obex_->Start(fds[0]));
    clientFd_ = fds[1];
    dRegKey key(u"SOFTWARE\\Kelto\\Dorsan\\IrMC");
    key.setString(u"Transport", u"descriptor");
    key.setDword(u"Descriptor", static_cast<uint32_t>(fds[1]));
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    link_->AddClient(&doc_);
    ASSERT_TRUE(link_->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
    // The generic AT model has no IrMC; this phone has it beside its AT link.
    g_pProfile->IrmcCapable = 1;
    g_pProfile->IrmcViaDriver = 0;
    doc_.SetConflictResolver(&resolver_);
  }
  void TearDown() override {
    if (link_) link_->Disconnect();
    link_.reset();
    obex_.reset();
    if (clientFd_ >= 0) close(clientFd_);
    if (sim_) sim_->Stop();
    EXPECT_TRUE(driver_.Failures().empty()) << (driver_.Failures().empty() ? "" : driver_.Failures()[0]);
  }

  // The page's chain on the progress dialog's worker; its result.
  int SyncWithPhone(int32_t media = MEDIA_PHONE | MEDIA_SIM) {
    CSyncProgressDlg dlg;
    dlg.job.workerRoutine = [&](CSyncProgressDlg&) {
      doc_.SetSyncOptions(SYNC_MODE_TWO_WAY, media);
      return doc_.SyncContactList() && doc_.SyncMemories() && doc_.CommitMemories() ? 1 : 0;
    };
    dlg.job.cancelRoutine = [&](CSyncProgressDlg&) { doc_.Cancel(); };
    driver_.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    return dlg.job.result;
  }

  std::map<int, WString> Phone(const char* memory) const {
    std::map<int, WString> out;
    auto state = sim_->State();
    for (auto& [location, e] : state.FindPhonebook(memory)->entries) out[location] = e.name;
    return out;
  }
  // Live local names by location id, with "*" for an item that still has a flag.
  std::map<int32_t, WString> Local() {
    std::map<int32_t, WString> out;
    for (CPhonebookItem* item : doc_.AllItems()) {
      if (item->GetFlag(ITEM_DELETED)) continue;
      bool flagged = item->GetFlag(ITEM_ADDED) || item->GetFlag(ITEM_MODIFIED);
      out[item->GetId()] = WString(item->m_entry.GetName() ? item->m_entry.GetName() : u"-") + (flagged ? u"*" : u"");
    }
    return out;
  }
  CPhonebookEntryEx& Sim(int location) {
    return static_cast<CPhonebookItem*>(doc_.GetLocalStore()->FindById(MakeLocationId(location, MEMORY_SIM)))->m_entry;
  }

  ui::Application app_;
  ui::TestDriver driver_;
  std::unique_ptr<phonesim::PhoneSim> sim_;
  std::unique_ptr<phonesim::ObexSocketServer> obex_;
  int clientFd_ = -1;
  std::unique_ptr<CPhoneLink> link_;
  CPhonebookDoc doc_;
  testsupport::FixedResolver resolver_;
};

CPhonebookEntryEx* NewSimEntry(int location, const char16_t* name, const char16_t* number) {
  auto* e = new CPhonebookEntryEx;
  e->SetMemory(MEMORY_SIM);
  e->SetLocation(location);
  e->SetName(name);
  e->SetMobileNumber(number);
  e->m_nPreferredKind = NUMBER_MOBILE;
  return e;
}

TEST_F(DocSyncE2E, PhoneMemoryAndSimBothWaysThenChangesAndDeletions) {
  std::unique_ptr<CPhonebookEntryEx> carl(NewSimEntry(3, u"Carl", u"+494"));
  ASSERT_NE(doc_.AddEntry(*carl), nullptr);

  ASSERT_EQ(SyncWithPhone(), 1);
  EXPECT_EQ(Local(), (std::map<int32_t, WString>{{MakeLocationId(1, MEMORY_PHONE), u"Mem"},
                                                 {MakeLocationId(1, MEMORY_SIM), u"Anna"},
                                                 {MakeLocationId(2, MEMORY_SIM), u"Bert"},
                                                 {MakeLocationId(3, MEMORY_SIM), u"Carl"}}));
  EXPECT_EQ(Phone("SM"), (std::map<int, WString>{{1, u"Anna"}, {2, u"Bert"}, {3, u"Carl"}}));
  EXPECT_EQ(WString(Sim(1).GetPreferredNumber()), u"+491");
  EXPECT_FALSE(doc_.HasPendingMemories());

  // A change and a deletion here, a change on the phone: all three meet.
  std::unique_ptr<CPhonebookEntryEx> anna(NewSimEntry(1, u"Anna B", u"+4911"));
  ASSERT_NE(doc_.ReplaceEntry(*anna), nullptr);
  doc_.DeleteEntry(Sim(2));
  sim_->Access([](phonesim::CommandInterpreter& p) { p.State().FindPhonebook("ME")->entries[1].name = u"Mem2"; });
  ASSERT_EQ(SyncWithPhone(), 1);
  EXPECT_EQ(Phone("SM"), (std::map<int, WString>{{1, u"Anna B"}, {3, u"Carl"}}));
  EXPECT_EQ(sim_->State().FindPhonebook("SM")->entries.at(1).number, "+4911");
  EXPECT_EQ(Local(), (std::map<int32_t, WString>{{MakeLocationId(1, MEMORY_PHONE), u"Mem2"},
                                                 {MakeLocationId(1, MEMORY_SIM), u"Anna B"},
                                                 {MakeLocationId(3, MEMORY_SIM), u"Carl"}}));
  EXPECT_EQ(doc_.AllItems().size(), 3u);  // the deletion is settled

  // Only the SIM, and nothing left to write: the phone is not written.
  size_t written = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
  ASSERT_EQ(SyncWithPhone(MEDIA_SIM), 1);
  std::string after = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone).substr(written);
  EXPECT_EQ(after.find("AT+CPBW"), std::string::npos) << after;

  // The data file keeps the result.
  ASSERT_TRUE(doc_.SaveFile(u"\\My Documents\\DocSync.klf", false, u""));
  CPhonebookDoc reloaded;
  ASSERT_TRUE(reloaded.LoadFile(u"\\My Documents\\DocSync.klf", false, u""));
  EXPECT_EQ(reloaded.AllItems().size(), 3u);
}

TEST_F(DocSyncE2E, TheLinkComingUpBringsThePhonesRangesBeforeAnySync) {
  // The phone's SIM has 260 locations and its memory 3, all held here;
  // the profile was made without a status read.
  sim_->Access([](phonesim::CommandInterpreter& p) {
    p.State().FindPhonebook("SM")->size = 260;
    p.State().FindPhonebook("ME")->size = 3;
  });
  g_pProfile->PhoneMemoryFirst = 1, g_pProfile->PhoneMemoryLast = 1000;
  g_pProfile->SimMemoryFirst = 1, g_pProfile->SimMemoryLast = 200;
  doc_.OnProfileChanged();
  for (int location = 1; location <= 3; ++location) {
    std::unique_ptr<CPhonebookEntryEx> e(NewSimEntry(location, u"Mem", u"+493"));
    e->SetMemory(MEMORY_PHONE);
    ASSERT_NE(doc_.AddEntry(*e), nullptr);
  }
  ASSERT_FALSE(doc_.IsLocationInRange(MEMORY_SIM, 250));
  ASSERT_EQ(doc_.GetFreeLocation(MEMORY_PHONE), 4);

  ASSERT_TRUE(link_->Connect());
  EXPECT_TRUE(doc_.IsLocationInRange(MEMORY_SIM, 250));
  EXPECT_FALSE(doc_.IsLocationInRange(MEMORY_SIM, 261));
  // A copy to the phone memory finds no room there, as on the phone.
  EXPECT_EQ(doc_.GetFreeLocation(MEMORY_PHONE), -1);
  EXPECT_EQ(g_pProfile->SimMemoryLast, 260);
  // Only the status was read: no entry went either way.
  std::string sent = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone);
  EXPECT_EQ(sent.find("AT+CPBW"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("AT+CPBR=1"), std::string::npos) << sent;
}

TEST_F(DocSyncE2E, TheContactListOverIrmcKeepsTheAnchor) {
  // The phone's contact list is its phone memory as vCards.
  ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
  std::map<int32_t, WString> local = Local();
  ASSERT_EQ(local.size(), 1u);
  CPhonebookItem* mem = doc_.AllItems()[0];
  EXPECT_EQ(mem->m_entry.GetMemory(), MEMORY_CONTACT_LIST);
  EXPECT_EQ(WString(mem->m_entry.GetDisplayName(NAME_ORDER_CURRENT)), u"Mem");
  ASSERT_NE(mem->m_entry.GetLuid(), nullptr);
  // The run's anchor went into the profile.
  EXPECT_STRNE(g_pProfile->IrmcAnchorSerial, "");

  // A new entry here goes to the phone by LUID and gets the phone's LUID.
  CPhonebookEntryEx dora;
  dora.SetMemory(MEMORY_CONTACT_LIST);
  dora.SetLocation(doc_.GetFreeLocation(MEMORY_CONTACT_LIST));
  dora.SetName(u"Dora");
  dora.SetMobileNumber(u"+4955");
  dora.m_nPreferredKind = NUMBER_MOBILE;
  CPhonebookItem* added = doc_.AddEntry(dora);
  ASSERT_NE(added, nullptr);
  ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
  EXPECT_NE(added->m_entry.GetLuid(), nullptr);
  EXPECT_EQ(added->GetFlag(ITEM_ADDED), 0);
  EXPECT_EQ(Phone("ME"), (std::map<int, WString>{{1, u"Mem"}, {2, u"Dora"}}));
}

TEST_F(DocSyncE2E, CardsThePhoneCannotGiveAreCountedForTheUser) {
  sim_->Access([](phonesim::CommandInterpreter& p) {
    p.State().FindPhonebook("ME")->entries = {{1, {1, "+493", 145, u"Mem"}}, {2, {2, "+494", 145, u"Kai"}}};
    p.State().irmc.brokenCards = {2};
  });
  ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
  EXPECT_EQ(doc_.LastSyncReport().skippedCards, 1);
  EXPECT_EQ(Local(), (std::map<int32_t, WString>{{doc_.AllItems()[0]->GetId(), u"Mem"}}));
  EXPECT_EQ(Phone("ME").size(), 2u);  // left as it is
  ASSERT_EQ(SyncWithPhone(MEDIA_PHONE), 1);
  EXPECT_EQ(doc_.LastSyncReport().skippedCards, 0);  // a new run, a new count
}

// Names wrapped as some phones wrap them (a soft line break before N's ";"
// and inside a code) read whole; a card that changed on the phone and no
// longer parses keeps its entry: counted for the user, nothing written over
// it, and the handheld's change to it waits.
TEST_F(DocSyncE2E, AContactListCardThatCannotBeReadKeepsItsEntry) {
  sim_->Access([](phonesim::CommandInterpreter& p) {
    p.State().FindPhonebook("ME")->entries = {
        {1, {1, "+493", 145, platform::Utf8ToUtf16("\u041a\u0430\u0439 \u041f\u0435\u0442\u0440\u043e\u0432")}},
        {2, {2, "+494", 145, u"Kai"}}};
    p.State().irmc.wrappedCards = {1};
  });
  ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
  EXPECT_EQ(doc_.LastSyncReport().skippedCards, 0);
  ASSERT_EQ(doc_.AllItems().size(), 2u);
  CPhonebookItem* kai = nullptr;
  bool wrappedRead = false;
  for (CPhonebookItem* item : doc_.AllItems()) {
    WString shown = item->m_entry.GetDisplayName(NAME_ORDER_CURRENT);
    if (shown == u"Kai") kai = item;
    if (shown.find(platform::Utf8ToUtf16("\u041f\u0435\u0442\u0440\u043e\u0432")) != WString::npos &&
        shown.find(platform::Utf8ToUtf16("\u041a\u0430\u0439")) != WString::npos)
      wrappedRead = true;
  }
  EXPECT_TRUE(wrappedRead);
  ASSERT_NE(kai, nullptr);

  sim_->Access([](phonesim::CommandInterpreter& p) {
    auto& irmc = p.State().irmc;
    irmc.brokenCards = {2};
    irmc.log.push_back({'H', ++irmc.changeCounter, irmc.luids.at(2)});
  });
  kai->SaveBackup();
  kai->m_entry.SetMobileNumber(u"+4940");
  kai->SetFlag(ITEM_MODIFIED, 1);
  ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
  EXPECT_EQ(doc_.LastSyncReport().skippedCards, 1);
  auto state = sim_->State();
  EXPECT_EQ(state.FindPhonebook("ME")->entries.at(2).number, "+494");
  EXPECT_EQ(doc_.AllItems().size(), 2u);
  EXPECT_EQ(kai->GetFlag(ITEM_MODIFIED), 1);
}

// Cards another program wrote (vCard 3.0): quoted parameter values with
// ":" and blanks, lines folded inside their names and parameters; a line
// that still cannot be read leaves the rest of its card, and the run
// counts the card for the user.
TEST_F(DocSyncE2E, ContactListCardsOfOtherProgramsReadWhole) {
  sim_->Access([](phonesim::CommandInterpreter& p) {
    p.State().FindPhonebook("ME")->entries = {{1, {1, "+15551234", 145, u"Doe"}}, {2, {2, "+4930", 145, u"Roe"}}};
    p.State().irmc.foreignCards = {
        {1, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jo;;;\r\nFN:Jo Doe\r\nTEL;TYPE=VOICE,M\r\n\tSG,WORK:+15551234\r\n"
            "TEL;TYPE=\"Both work and home\":+15550000\r\nEM\r\n AIL;TYPE=INTERNET:jo@example.com\r\n"
            "ADR;TYPE=WORK;X-LABEL=\"a:b\":;;Main St;Town;;12345;Land\r\nEND:VCARD\r\n"},
        {2, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Roe;Al;;;\r\nNOTE;X-A=\"never closed:x\r\nTEL;TYPE=CELL:+4930\r\n"
            "END:VCARD\r\n"},
    };
  });
  ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
  ASSERT_EQ(doc_.AllItems().size(), 2u);
  const CPhonebookEntryEx* doe = nullptr;
  const CPhonebookEntryEx* roe = nullptr;
  for (CPhonebookItem* item : doc_.AllItems())
    (WString(item->m_entry.GetName()) == u"Doe" ? doe : roe) = &item->m_entry;
  ASSERT_TRUE(doe && roe);
  auto text = [](const char16_t* t) { return WString(t ? t : u""); };
  EXPECT_EQ(text(doe->GetWorkNumber()), u"+15551234");
  EXPECT_EQ(text(doe->GetGeneralNumber()), u"+15550000");
  EXPECT_EQ(text(doe->GetEmail()), u"jo@example.com");
  EXPECT_EQ(text(doe->GetAddress()), u"Main St");
  EXPECT_EQ(text(roe->GetMobileNumber()), u"+4930");
  EXPECT_EQ(text(roe->GetNote()), u"");
  EXPECT_EQ(doc_.LastSyncReport().skippedCards, 0);
  EXPECT_EQ(doc_.LastSyncReport().partlyReadCards, 1);
}

TEST_F(DocSyncE2E, ChoosingOnlyTheContactListLeavesMemoriesAlone) {
  // Contact list only: the memories' steps do nothing and succeed.
  doc_.SetSyncOptions(SYNC_MODE_TWO_WAY, MEDIA_CONTACT_LIST);
  EXPECT_EQ(doc_.SyncMemories(), 1);
  EXPECT_EQ(doc_.CommitMemories(), 1);
  EXPECT_TRUE(doc_.AllItems().empty());
  // A cancelled chain starts no later step.
  doc_.SetSyncOptions(SYNC_MODE_TWO_WAY, MEDIA_PHONE | MEDIA_SIM);
  doc_.Cancel();
  EXPECT_EQ(doc_.SyncMemories(), 0);
  EXPECT_TRUE(doc_.AllItems().empty());
}

TEST_F(DocSyncE2E, AChainCutBeforeItsWriteBackLeavesNothingToTheNext) {
  std::unique_ptr<CPhonebookEntryEx> carl(NewSimEntry(3, u"Carl", u"+494"));
  ASSERT_NE(doc_.AddEntry(*carl), nullptr);
  doc_.SetSyncOptions(SYNC_MODE_TWO_WAY, MEDIA_SIM);
  ASSERT_EQ(doc_.SyncMemories(), 1);
  ASSERT_TRUE(doc_.HasPendingMemories());  // Carl waits; the chain ends here
  size_t written = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
  doc_.SetSyncOptions(SYNC_MODE_TWO_WAY, MEDIA_CONTACT_LIST);
  EXPECT_FALSE(doc_.HasPendingMemories());
  EXPECT_EQ(doc_.SyncMemories(), 1);
  EXPECT_EQ(doc_.CommitMemories(), 1);
  std::string after = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone).substr(written);
  EXPECT_EQ(after.find("AT+CPBW"), std::string::npos) << after;
  EXPECT_EQ(Phone("SM").size(), 2u);
}

TEST_F(DocSyncE2E, TheContactListThroughEachIrmcAnswerForm) {
  struct Case {
    const char* what;
    int iel;
    bool strictCounter, lfCards;
  } cases[] = {{"information level 0x10", 0x10, false, false},
               {"strict Max-Expected-Change-Counter", 0, true, false},
               {"cards ended by LF alone", 0, false, true}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim_->Access([&](phonesim::CommandInterpreter& p) {
      p.State().FindPhonebook("ME")->entries = {{1, {1, "+493", 145, u"Mem"}}};
      phonesim::IrmcState& irmc = p.State().irmc;
      irmc.informationLevel = c.iel;
      irmc.strictChangeCounter = c.strictCounter;
      irmc.lfCards = c.lfCards;
    });
    doc_.Clear();
    g_pProfile->IrmcAnchorSerial[0] = 0;  // a first run with this phone
    ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
    ASSERT_EQ(doc_.AllItems().size(), 1u);
    CPhonebookItem* mem = doc_.AllItems()[0];

    // A change here is written by LUID.
    WString mine = platform::FormatText(u"Mine %d", ++round);
    CPhonebookEntryEx e;
    e.CopyFrom(mem->m_entry);
    e.SetName(mine.c_str());
    e.SetFirstName(nullptr);
    ASSERT_NE(doc_.ReplaceEntry(e), nullptr);
    ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
    EXPECT_EQ(Phone("ME").at(1), mine);
    EXPECT_EQ(mem->GetFlag(ITEM_MODIFIED), 0);

    // A new card on the phone (its entry moved) is read by its LUID.
    WString theirs = platform::FormatText(u"Theirs %d", round);
    sim_->Access([&](phonesim::CommandInterpreter& p) {
      auto& entries = p.State().FindPhonebook("ME")->entries;
      entries.clear();
      entries[2] = {2, "+493", 145, theirs};
    });
    ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
    ASSERT_EQ(doc_.AllItems().size(), 1u);
    EXPECT_EQ(WString(doc_.AllItems()[0]->m_entry.GetDisplayName(NAME_ORDER_CURRENT)), theirs);
    // Level: the next run changes nothing on either side.
    ASSERT_EQ(SyncWithPhone(MEDIA_CONTACT_LIST), 1);
    EXPECT_EQ(Phone("ME"), (std::map<int, WString>{{2, theirs}}));
    EXPECT_EQ(Local().size(), 1u);
    EXPECT_EQ(Local().begin()->second, theirs);
  }
}

}  // namespace
