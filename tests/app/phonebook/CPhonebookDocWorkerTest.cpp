// The document's long operations as the page runs them: on the progress
// dialog's worker while the user-interface thread shows the dialog.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/common/COutlookSession.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/common/CPoomApp.h"
#include "app/shell/CSyncProgressDlg.h"
#include "platform/core/Clock.h"
#include "platform/pim/ContactProperties.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

using platform::WString;
namespace prop = pim::prop;

namespace {

class DocWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    std::filesystem::remove(pim::ContactStore::DefaultPath());
    ASSERT_TRUE(store_.Open());
  }
  void TearDown() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    g_nNameOrder = 0;
    EXPECT_TRUE(driver_.Failures().empty()) << (driver_.Failures().empty() ? "" : driver_.Failures()[0]);
  }
  // Runs work on the dialog's worker; its result.
  int OnWorker(std::function<int()> work) {
    CSyncProgressDlg dlg;
    dlg.job.workerRoutine = [&](CSyncProgressDlg&) { return work(); };
    driver_.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_FALSE(dlg.IsWorkerRunning());
    return dlg.job.result;
  }
  ui::Application app_;
  ui::TestDriver driver_;
  pim::ContactStore store_;
  CPhonebookDoc doc_;
};

TEST_F(DocWorkerTest, ContactStoreBothWaysOnTheWorker) {
  g_nNameOrder = NAME_ORDER_FIRST_NAME_FIRST;
  pim::ContactItem c;
  c.SetById(prop::LastName, u"Hopper");
  c.SetById(prop::FirstName, u"Grace");
  c.SetById(prop::MobileTelephoneNumber, u"+1 555 0100");
  c.categories = {u"Navy"};
  pim::Oid grace = store_.CreateContact(c);
  ASSERT_GT(grace, 0);

  CPhonebookEntryEx local;
  local.SetMemory(MEMORY_SIM);
  local.SetLocation(4);
  local.SetName(u"Alan Turing");
  local.SetMobileNumber(u"+44 1");
  local.m_nPreferredKind = NUMBER_MOBILE;
  ASSERT_NE(doc_.AddEntry(local), nullptr);

  // Import one contact, export one entry, then write the phonebook back.
  CPhonebookItem* imported = nullptr;
  EXPECT_EQ(OnWorker([&] {
              imported = doc_.ImportFromOutlook(grace, SAVE_TO_MOBILE, MEMORY_SIM);
              bool exported = doc_.ExportToOutlook(local);
              return imported && exported ? doc_.SyncOutlook(1) : 0;
            }),
            1);
  ASSERT_NE(imported, nullptr);
  EXPECT_EQ(WString(imported->m_entry.GetName()), u"Grace Hopper");
  EXPECT_EQ(store_.Items().size(), 2u);
  CPhonebookItem* turing = static_cast<CPhonebookItem*>(doc_.FindByNumber(u"+44 1"));
  ASSERT_NE(turing, nullptr);
  pim::ContactItem written;
  ASSERT_TRUE(store_.GetContact(turing->GetOutlookOid(), written));
  EXPECT_EQ(written.GetById(prop::FirstName), u"Alan");
  EXPECT_EQ(written.GetById(prop::LastName), u"Turing");
  ASSERT_TRUE(store_.GetContact(grace, written));
  EXPECT_EQ(written.categories, std::vector<WString>{u"Navy"});
  EXPECT_EQ(written.GetById(prop::FirstName), u"Grace");

  // A change in the contact store comes back into the phonebook.
  written.SetById(prop::MobileTelephoneNumber, u"+1 555 0199");
  ASSERT_TRUE(store_.UpdateContact(written));
  COutlookSession::ReleaseInstance();
  EXPECT_EQ(OnWorker([&] { return doc_.SyncOutlook(0); }), 1);
  EXPECT_EQ(WString(imported->GetShownNumber()), u"+1 555 0199");
  EXPECT_EQ(imported->GetFlag(ITEM_MODIFIED), 1);
}

}  // namespace
