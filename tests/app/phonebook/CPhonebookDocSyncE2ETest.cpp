// "Sync. with Phone" as the document runs it: on the progress dialog's
// worker, through the real phone link, Dorsan and Dorsan02, against the
// simulated phone's phone memory and SIM.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"
#include "tests/app/phonebook/SyncFakes.h"
#include "tests/support/SimulatedPhone.h"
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
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    link_->AddClient(&doc_);
    ASSERT_TRUE(link_->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
    doc_.SetConflictResolver(&resolver_);
  }
  void TearDown() override {
    if (link_) link_->Disconnect();
    link_.reset();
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
  std::unique_ptr<CPhoneLink> link_;
  CPhonebookDoc doc_;
  testsupport::FixedResolver resolver_;
};

CPhonebookEntryEx* NewSimEntry(int location, const char16_t* name, const char16_t* number) {
  auto* e = new CPhonebookEntryEx;
  e->SetMemory(MEMORY_SIM);
  e->m_nLocation = location;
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

}  // namespace
