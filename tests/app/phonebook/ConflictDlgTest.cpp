// The Conflict Resolving dialog and the page's conflict policy: the texts
// of both sides, each answer, "Apply to All", Cancel, the answer the next
// dialog opens with, and a run of 120 conflicts asked from the worker
// thread with at most 100 dialogs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/phonebook/CConflictDlg.h"
#include "app/phonebook/CConflictPolicy.h"
#include "app/phonebook/CPhonebookItem.h"
#include "platform/core/Thread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TestDriver.h"
#include "tests/app/phonebook/SyncFakes.h"

namespace {

using platform::WString;
using testsupport::FakePhoneItem;
using ui::Step;
using D = CConflictDlg;

class ConflictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local_.m_entry.SetMemory(MEMORY_PHONE);
    local_.m_entry.SetLocation(5);
    local_.m_entry.SetName(u"Muster");
    local_.m_entry.SetMobileNumber(u"+49171");
    local_.m_entry.SetHomeNumber(u"+4930");
    phone_.entry.SetLocation(5);
    phone_.entry.SetName(u"Muster, Max");
    phone_.entry.SetGeneralNumber(u"+49999");
  }
  // Answers the next dialog with the radio at index and "Apply to All".
  void Answer(int index, bool applyAll = false, const char* snapshot = nullptr) {
    Step step = Step::ForDialog(D::kDialogId);
    if (snapshot) step.Snapshot(snapshot);
    driver_.Expect(step.Then([=](ui::Dialog& d) {
      const uint32_t radios[] = {D::kHandheldRadio, D::kPhoneRadio, D::kSkipRadio};
      d.CheckRadioButton(D::kHandheldRadio, D::kPhoneRadio, radios[index]);
      d.CheckDlgButton(D::kApplyToAll, applyAll ? 1 : 0);
      d.PressButton(ui::IDOK);
    }));
  }

  ui::Application app_;
  ui::TestDriver driver_;
  CPhonebookItem local_;
  FakePhoneItem phone_;
};

TEST_F(ConflictTest, DescribesBothSides) {
  WString text;
  DescribeEntry(&local_.m_entry, true, text);
  DescribeEntry(nullptr, false, text);
  CPhonebookEntryEx contact;
  contact.SetLocation(3);
  contact.SetName(u"Muster");
  contact.SetFirstName(u"Max");
  contact.SetFaxNumber(u"+491");
  contact.SetGeneralNumber(u"+492");
  DescribeEntry(&contact, false, text);
  EXPECT_EQ(text, WString(u"ID=5 <Deleted>\r\nMuster\r\n(H)+4930\r\n(M)+49171\r\n"
                          u"<Empty>\r\n"
                          u"ID=3 \r\nMuster,Max\r\n(G)+492\r\n(F)+491\r\n"));
}

TEST_F(ConflictTest, TheDialogShowsBothVersionsAndApplyToAllHoldsForTheRun) {
  CConflictPolicy policy(IMPACT_ASK);
  driver_.Expect(Step::ForDialog(D::kDialogId).Snapshot("conflict_resolving").Then([](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(D::kHandheldText), u"ID=5 \r\nMuster\r\n(H)+4930\r\n(M)+49171\r\n");
    EXPECT_EQ(d.GetDlgItemText(D::kPhoneText), u"ID=5 \r\nMuster, Max\r\n(G)+49999\r\n");
    // The first dialog of a run opens on the handheld's version.
    EXPECT_EQ(d.GetCheckedRadioButton(D::kHandheldRadio, D::kPhoneRadio), D::kHandheldRadio);
    EXPECT_EQ(d.IsDlgButtonChecked(D::kApplyToAll), 0);
    d.CheckRadioButton(D::kHandheldRadio, D::kPhoneRadio, D::kPhoneRadio);
    d.CheckDlgButton(D::kApplyToAll, 1);
    d.PressButton(ui::IDOK);
  }));
  EXPECT_EQ(policy.ResolveConflict(&local_, &phone_), CONFLICT_KEEP_PHONE);
  EXPECT_EQ(policy.ResolveConflict(&local_, &phone_), CONFLICT_KEEP_PHONE);  // no dialog
  EXPECT_EQ(policy.Asked(), 1);
  policy.NewRun();
  Answer(0);
  EXPECT_EQ(policy.ResolveConflict(&local_, nullptr), CONFLICT_KEEP_HANDHELD);
  EXPECT_EQ(policy.Asked(), 2);
  EXPECT_TRUE(driver_.Failures().empty()) << testing::PrintToString(driver_.Failures());
}

TEST_F(ConflictTest, SkipIsRememberedAsTheNextOpeningAndCancelSkipsTheRest) {
  CConflictPolicy policy(IMPACT_ASK);
  Answer(2);
  EXPECT_EQ(policy.ResolveConflict(&local_, &phone_), CONFLICT_SKIP);
  driver_.Expect(Step::ForDialog(D::kDialogId).Then([](ui::Dialog& d) {
    EXPECT_EQ(d.GetCheckedRadioButton(D::kHandheldRadio, D::kPhoneRadio), D::kSkipRadio);
    d.PressButton(ui::IDCANCEL);
  }));
  EXPECT_EQ(policy.ResolveConflict(&local_, &phone_), CONFLICT_SKIP);
  EXPECT_EQ(policy.ResolveConflict(&local_, &phone_), CONFLICT_SKIP);
  EXPECT_EQ(policy.ResolveConflict(&local_, &phone_), CONFLICT_SKIP);
  EXPECT_EQ(policy.Asked(), 2);
  EXPECT_TRUE(driver_.Failures().empty());
}

TEST_F(ConflictTest, PoliciesWithoutAsking) {
  for (auto [mode, choice] : {std::pair<int32_t, int32_t>{IMPACT_HANDHELD_WINS, CONFLICT_KEEP_HANDHELD},
                              {IMPACT_PHONE_WINS, CONFLICT_KEEP_PHONE}, {7, CONFLICT_KEEP_PHONE}}) {
    CConflictPolicy policy(mode);
    EXPECT_EQ(policy.ResolveConflict(&local_, &phone_), choice) << mode;
    EXPECT_EQ(policy.Asked(), 0);
  }
}

TEST_F(ConflictTest, AHundredAndTwentyConflictsAskedFromTheWorkerShowAHundredDialogs) {
  CLocalPhonebook book;
  book.SetMemory(MEMORY_CONTACT_LIST);
  testsupport::FakePhoneStore phone;
  for (int i = 0; i < 120; ++i) {
    auto luid = platform::FormatText(u"C%d", i);
    auto* item = static_cast<CPhonebookItem*>(book.Create(i));
    item->m_entry.SetName((u"Base" + luid).c_str());
    item->m_entry.SetLuid(luid.c_str());
    item->SaveBackup();
    item->m_entry.SetName((u"Mine" + luid).c_str());
    item->SetFlag(ITEM_MODIFIED, 1);
    phone.Put(-1, (u"Theirs" + luid).c_str(), luid.c_str());
  }
  for (int i = 0; i < 100; ++i) Answer(1, false, i == 99 ? "conflict_resolving_last" : nullptr);
  CConflictPolicy policy(IMPACT_ASK);
  CSyncEngine engine;
  std::atomic<bool> done{false};
  testsupport::ChainResult result;
  std::thread worker = platform::StartThread("sync", [&] {
    result = testsupport::RunSyncChain(engine, book, phone, STORE_LUID, SYNC_MODE_TWO_WAY, MEMORY_CONTACT_LIST,
                                       policy);
    done = true;
  });
  EXPECT_TRUE(driver_.RunUntil([&] { return done.load(); }, 120000));
  worker.join();
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(policy.Asked(), 100);
  EXPECT_EQ(engine.GetReport().unlistedConflicts, 20);
  int mine = 0;
  for (auto& item : phone.items) mine += WString(item->entry.GetName()).rfind(u"Mine", 0) == 0;
  EXPECT_EQ(mine, 20);
  // The hundred answered took the phone's version.
  int theirs = 0;
  CLocalPhonebook::Position pos;
  for (book.First(pos); !book.AtEndAll(pos);) theirs += WString(book.NextAll(pos)->m_entry.GetName()).rfind(u"Theirs", 0) == 0;
  EXPECT_EQ(theirs, 100);
  EXPECT_EQ(driver_.PendingSteps(), 0u);
  EXPECT_TRUE(driver_.Failures().empty());
}

}  // namespace
