// The synchronisation, data-file and options dialogs of the phonebook
// page: what each hands back on OK, what it writes, its refusals, and a
// picture of each.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/phonebook/COutlookImportDlg.h"
#include "app/common/COutlookSession.h"
#include "app/phonebook/COutlookSyncDlg.h"
#include "app/phonebook/CPasswordDlg.h"
#include "app/phonebook/CPhoneSyncDlg.h"
#include "app/phonebook/CPhonebookOptionsDlg.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/PhonebookModes.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneGlobals.h"
#include "app/shell/UiTextHooks.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Registry.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TestDriver.h"
#include "tests/app/shell/FakePhone.h"

namespace {

using platform::WString;
using ui::Step;
namespace prop = pim::prop;

uint32_t ReadDword(const char16_t* keyPath, const char16_t* name, uint32_t fallback = 0xFFFFFFFF) {
  auto& reg = platform::Registry::Instance();
  uint32_t v = fallback;
  auto key = reg.OpenKey(keyPath);
  if (!key || reg.GetDword(*key, name, &v) != platform::RegResult::Ok) return fallback;
  return v;
}

class SyncDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallUiTextHooks(theTextStore);
    manager_ = new FakeManager;
    link_.AdoptManager(manager_);
    link_.AttachProfile();
    (void)platform::Registry::Instance().DeleteKey(u"SOFTWARE\\Kelto");  // may be missing already
  }
  void TearDown() override {
    g_pProfile = nullptr;
    g_pPhone = nullptr;
    EXPECT_TRUE(driver_.Failures().empty()) << driver_.Failures().front();
  }
  PhoneProfile& Profile() { return manager_->profile; }

  ui::Application app_;
  ui::TestDriver driver_;
  CUiHelper helper_;
  CPhoneLink link_;
  FakeManager* manager_ = nullptr;
};

TEST_F(SyncDialogsTest, PhoneSyncOpensOnTheStoredModeAndWritesTheChoice) {
  using D = CPhoneSyncDlg;
  struct Case {
    int storedMode;
    int radio;         // index chosen (-1: keep the one shown)
    int policy;        // combo choice while enabled (-1: keep)
    bool phone, sim, contacts;
    int openRadio;     // radio shown on opening
    int mode, impact, media;
  } cases[] = {
      {1, -1, 0, true, true, false, 0, 2, 0, 3},      // default mode: two-way, the chosen policy
      {5, -1, -1, true, true, true, 0, 2, 1, 7},      // any other mode opens on two-way
      {32, -1, -1, false, true, false, 1, 32, 1, 2},  // SIM only, upload changes: bits 2
      {16, -1, -1, true, false, true, 2, 16, 1, 5},   // download keeps the policy shown
      {17, -1, -1, true, true, false, 3, 17, 1, 3},
      {17, 0, 2, true, true, false, 3, 2, 2, 3},      // back to two-way: the combo opens again
  };
  Profile().IrmcCapable = 1;
  const uint32_t radios[] = {D::kSyncRadio, D::kUploadRadio, D::kDownloadRadio, D::kUploadAllRadio};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedMode);
    PhonebookModes modes;
    modes.m_nPhoneMode = c.storedMode;
    modes.m_nImpactMode = 1;
    modes.m_nMediaMode = 8 | 7;  // a bit of no medium stays
    driver_.Expect(Step::ForDialog(D::kDialogId).Then([&](ui::Dialog& d) {
      EXPECT_EQ(d.GetCheckedRadioButton(D::kSyncRadio, D::kUploadAllRadio), radios[c.openRadio]);
      auto* combo = d.GetDlgItemAs<ui::ComboBox>(D::kPolicyCombo);
      EXPECT_EQ(combo->IsWindowEnabled(), c.openRadio == 0);
      EXPECT_EQ(combo->GetCurSel(), 1);
      for (uint32_t id : {D::kPhoneCheck, D::kSimCheck, D::kContactsCheck}) EXPECT_EQ(d.IsDlgButtonChecked(id), 1);
      if (c.radio >= 0) {
        d.CheckRadioButton(D::kSyncRadio, D::kUploadAllRadio, radios[c.radio]);
        d.PressButton(radios[c.radio]);
        EXPECT_TRUE(combo->IsWindowEnabled());
      }
      if (c.policy >= 0) driver_.SelectComboItem(*combo, c.policy);
      d.CheckDlgButton(D::kPhoneCheck, c.phone);
      d.CheckDlgButton(D::kSimCheck, c.sim);
      d.CheckDlgButton(D::kContactsCheck, c.contacts);
      d.PressButton(ui::IDOK);
    }));
    CPhoneSyncDlg dlg(modes, &link_);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(modes.m_nPhoneMode, c.mode);
    EXPECT_EQ(modes.m_nImpactMode, c.impact);
    EXPECT_EQ(modes.m_nMediaMode, 8 | c.media);
  }
  // Nothing of it reached the registry.
  EXPECT_EQ(ReadDword(u"SOFTWARE\\Kelto\\Kalumo", u"PhoneMode"), 0xFFFFFFFFu);
}

TEST_F(SyncDialogsTest, PhoneSyncRefusesNoMediaAndOffersOnlyWhatThePhoneHas) {
  using D = CPhoneSyncDlg;
  Profile().NoPhoneMemory = 1;
  Profile().IrmcCapable = 0;
  PhonebookModes modes;
  modes.m_nPhoneMode = 2;
  driver_.Expect(Step::ForDialog(D::kDialogId).Snapshot("phone_sync_171").Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.IsDlgButtonChecked(D::kPhoneCheck), 0);
    EXPECT_FALSE(d.GetDlgItem(D::kPhoneCheck)->IsWindowEnabled());
    EXPECT_EQ(d.IsDlgButtonChecked(D::kContactsCheck), 0);
    EXPECT_FALSE(d.GetDlgItem(D::kContactsCheck)->IsWindowEnabled());
    EXPECT_EQ(d.IsDlgButtonChecked(D::kSimCheck), 1);
    d.CheckDlgButton(D::kSimCheck, 0);
    d.PressButton(ui::IDOK);
    EXPECT_FALSE(d.IsEnded());
    d.PressButton(ui::IDCANCEL);
  }));
  driver_.Expect(Step::ForMessage(65075).Answer(ui::IDOK));
  CPhoneSyncDlg dlg(modes, &link_);
  EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
  auto messages = driver_.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, u"You must choose at least one synchronizing media\uFF01");
  EXPECT_EQ(modes.m_nMediaMode, 3);
}

TEST_F(SyncDialogsTest, OutlookSyncShowsTheDirectionAndSavesTheModes) {
  using D = COutlookSyncDlg;
  PhonebookModes modes;
  modes.m_nPhoneMode = 32;
  modes.m_nImpactMode = 0;
  modes.m_nMediaMode = 6;
  modes.m_nOutlookMode = 1;
  driver_.Expect(Step::ForDialog(D::kDialogId).Snapshot("outlook_sync_172").Then([](ui::Dialog& d) {
    EXPECT_EQ(d.GetCheckedRadioButton(D::kUpdateOutlookRadio, D::kUpdateKalumoRadio), D::kUpdateOutlookRadio);
    EXPECT_TRUE(d.GetDlgItemText(D::kInfoText).starts_with(u"Sychronize with Outlook and update Outlook data."));
    d.PressButton(ui::IDOK);
  }));
  COutlookSyncDlg first(modes);
  EXPECT_EQ(first.DoModal(), ui::IDOK);
  EXPECT_EQ(modes.m_nOutlookMode, 1);
  const char16_t* key = u"SOFTWARE\\Kelto\\Kalumo";
  EXPECT_EQ(ReadDword(key, u"PhoneMode"), 32u);
  EXPECT_EQ(ReadDword(key, u"ImpactMode"), 0u);
  EXPECT_EQ(ReadDword(key, u"MediaMode"), 6u);
  EXPECT_EQ(ReadDword(key, u"OutLookMode"), 1u);

  driver_.Expect(Step::ForDialog(D::kDialogId).Then([](ui::Dialog& d) {
    d.CheckRadioButton(D::kUpdateOutlookRadio, D::kUpdateKalumoRadio, D::kUpdateKalumoRadio);
    d.PressButton(D::kUpdateKalumoRadio);
    EXPECT_TRUE(d.GetDlgItemText(D::kInfoText).starts_with(u"Sychronize with Outlook and update Kalumo data."));
    d.PressButton(ui::IDOK);
  }));
  COutlookSyncDlg second(modes);
  EXPECT_EQ(second.DoModal(), ui::IDOK);
  EXPECT_EQ(ReadDword(key, u"OutLookMode"), 0u);

  // The page reads them back; a missing "ShowTheDeleted" is written as 1.
  PhonebookModes read;
  read.m_nPhoneMode = 99;
  read.Read();
  EXPECT_EQ(read.m_nPhoneMode, 32);
  EXPECT_EQ(read.m_nOutlookMode, 0);
  EXPECT_EQ(ReadDword(key, u"ShowTheDeleted"), 1u);
}

TEST_F(SyncDialogsTest, NewPasswordNeedsAMatchingConfirmationAndMaskingKeepsTheText) {
  using D = CPasswordDlg;
  driver_.Expect(Step::ForDialog(D::kDialogId).Snapshot("password_215_new").Then([&](ui::Dialog& d) {
    // Masked from the start.
    EXPECT_EQ(d.IsDlgButtonChecked(D::kMaskInput), 1);
    EXPECT_TRUE(d.GetDlgItem(D::kMaskedPassword)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(D::kPlainPassword)->IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(D::kMaskedConfirm)->IsWindowVisible());
    EXPECT_TRUE(d.GetDlgItem(D::kConfirmLabel)->IsWindowVisible());
    driver_.SetText(*d.GetDlgItem(D::kMaskedPassword), u"secret1");
    driver_.SetText(*d.GetDlgItem(D::kMaskedConfirm), u"secret2");
    d.PressButton(ui::IDOK);
    EXPECT_FALSE(d.IsEnded());
    // Unmasking moves the texts into the plain edits, and back.
    d.PressButton(D::kMaskInput);
    EXPECT_EQ(d.IsDlgButtonChecked(D::kMaskInput), 0);
    EXPECT_TRUE(d.GetDlgItem(D::kPlainPassword)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(D::kMaskedPassword)->IsWindowVisible());
    EXPECT_EQ(d.GetDlgItemText(D::kPlainPassword), u"secret1");
    EXPECT_EQ(d.GetDlgItemText(D::kPlainConfirm), u"secret2");
    EXPECT_EQ(d.GetDlgItemText(D::kMaskedPassword), u"");
    driver_.SetText(*d.GetDlgItem(D::kPlainConfirm), u"secret1");
    d.PressButton(D::kMaskInput);
    EXPECT_EQ(d.GetDlgItemText(D::kMaskedConfirm), u"secret1");
    EXPECT_EQ(d.GetDlgItemText(D::kPlainPassword), u"");
    d.PressButton(ui::IDOK);
  }));
  driver_.Expect(Step::ForMessage(65158).Answer(ui::IDOK));
  CPasswordDlg dlg(true);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.GetPassword(), u"secret1");
  EXPECT_EQ(driver_.LogOf(ui::TestDriver::Event::Kind::Message).size(), 1u);

  // Two empty texts: no protection.
  driver_.Expect(Step::ForDialog(D::kDialogId).Press(ui::IDOK));
  CPasswordDlg empty(true);
  EXPECT_EQ(empty.DoModal(), ui::IDOK);
  EXPECT_EQ(empty.GetPassword(), u"");
}

TEST_F(SyncDialogsTest, APasswordForAProtectedFileMayNotBeEmpty) {
  using D = CPasswordDlg;
  driver_.Expect(Step::ForDialog(D::kDialogId).Snapshot("password_215_open").Then([&](ui::Dialog& d) {
    EXPECT_FALSE(d.GetDlgItem(D::kConfirmLabel)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(D::kMaskedConfirm)->IsWindowVisible());
    EXPECT_FALSE(d.GetDlgItem(D::kPlainConfirm)->IsWindowVisible());
    d.PressButton(ui::IDOK);
    EXPECT_FALSE(d.IsEnded());
    d.PressButton(D::kMaskInput);
    EXPECT_FALSE(d.GetDlgItem(D::kPlainConfirm)->IsWindowVisible());
    driver_.SetText(*d.GetDlgItem(D::kPlainPassword), u"open");
    d.PressButton(ui::IDOK);
  }));
  driver_.Expect(Step::ForMessage(65380).Answer(ui::IDOK));
  CPasswordDlg dlg(false);
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.GetPassword(), u"open");
}

TEST_F(SyncDialogsTest, OptionsWriteTheRegistryAndTheLinkSetting) {
  using D = CPhonebookOptionsDlg;
  struct Case {
    uint8_t connection;
    uint32_t registryOnDemand;
    bool shownChecked, enabled;
  } cases[] = {
      {CONNECTION_CABLE, 1, true, true},
      {CONNECTION_BLUETOOTH, 0, false, true},
      {CONNECTION_IRCOMM, 1, false, false},  // the profile's byte, 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection);
    Profile().ConnectionType = c.connection;
    Profile().LinkOnDemand = 0;
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(u"SOFTWARE\\Kelto\\Dorsan"), u"LinkOnDemand", c.registryOnDemand), platform::RegResult::Ok);
    int savesBefore = manager_->saves;
    driver_.Expect(Step::ForDialog(D::kDialogId).Snapshot("phonebook_options_252").Then([&](ui::Dialog& d) {
      auto* combo = d.GetDlgItemAs<ui::ComboBox>(D::kNameOrderCombo);
      EXPECT_EQ(combo->GetCurSel(), 0);
      EXPECT_EQ(combo->GetLBText(1), u"Last then First");
      EXPECT_EQ(d.IsDlgButtonChecked(D::kRemoveX), 1);
      EXPECT_EQ(d.IsDlgButtonChecked(D::kUnicodePhonebook), 0);
      EXPECT_EQ(d.IsDlgButtonChecked(D::kConnectOnDemand), c.shownChecked ? 1 : 0);
      EXPECT_EQ(d.GetDlgItem(D::kConnectOnDemand)->IsWindowEnabled(), c.enabled);
      driver_.SelectComboItem(*combo, 1);
      d.CheckDlgButton(D::kRemoveX, 0);
      d.CheckDlgButton(D::kUnicodePhonebook, 1);
      if (c.enabled) d.CheckDlgButton(D::kConnectOnDemand, c.shownChecked ? 0 : 1);
      d.PressButton(ui::IDOK);
    }));
    CPhonebookOptionsDlg dlg(&link_);
    dlg.m_bRemoveX = 1;
    dlg.m_bUnicodePB = 0;
    dlg.m_nNameOrder = 0;
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.m_nNameOrder, 1);
    EXPECT_EQ(dlg.m_bRemoveX, 0);
    EXPECT_EQ(dlg.m_bUnicodePB, 1);
    EXPECT_EQ(ReadDword(u"SOFTWARE\\Kelto\\Kalumo", u"NameOrder"), 1u);
    EXPECT_EQ(ReadDword(u"SOFTWARE\\Kelto\\Kalumo", u"RemoveX"), 0u);
    EXPECT_EQ(ReadDword(u"SOFTWARE\\Kelto\\Dorsan", u"UnicodePB"), 1u);
    if (c.enabled) {
      // The new state went to the link: profile, registry and settings file.
      uint32_t wanted = c.shownChecked ? 0 : 1;
      EXPECT_EQ(Profile().LinkOnDemand, wanted);
      EXPECT_EQ(ReadDword(u"SOFTWARE\\Kelto\\Dorsan", u"LinkOnDemand"), wanted);
      EXPECT_GT(manager_->saves, savesBefore);
    } else {
      EXPECT_EQ(Profile().LinkOnDemand, 0);
      EXPECT_EQ(manager_->saves, savesBefore);
    }
  }
}

class OutlookImportTest : public SyncDialogsTest {
 protected:
  void SetUp() override {
    SyncDialogsTest::SetUp();
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    std::filesystem::remove(pim::ContactStore::DefaultPath());
    ASSERT_TRUE(store_.Open());
    for (auto [first, category] : {std::pair{u"Anna", u"Work"}, {u"Bert", u"Home"}, {u"Carl", u"Work"}}) {
      pim::ContactItem c;
      c.SetById(prop::FirstName, first);
      c.SetById(prop::MobileTelephoneNumber, u"+491");
      c.categories = {category};
      store_.CreateContact(c);
    }
  }
  void TearDown() override {
    COutlookSession::ReleaseInstance();
    CPoomApp::ResetInstance();
    SyncDialogsTest::TearDown();
  }
  pim::ContactStore store_;
};

TEST_F(OutlookImportTest, ImportHandsTheCheckedContactsAndTheMedium) {
  using D = COutlookImportDlg;
  struct Case {
    int listType;
    bool phone, contactList;
    std::vector<WString> media;
    int shown;
  } cases[] = {
      {100, true, true, {u"Contacts", u"Phone", u"SIM Card"}, 1},
      {100, false, false, {u"SIM Card"}, 0},  // not offered: the first
      {250, false, true, {u"Contacts", u"SIM Card"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listType);
    driver_.Expect(Step::ForDialog(D::kDialogId).Snapshot("outlook_import_170").Then([&](ui::Dialog& d) {
      auto& dlg = static_cast<D&>(d);
      auto* media = d.GetDlgItemAs<ui::ComboBox>(D::kMediaCombo);
      std::vector<WString> offered;
      for (int i = 0; i < media->GetCount(); ++i) offered.push_back(media->GetLBText(i));
      EXPECT_EQ(offered, c.media);
      EXPECT_EQ(media->GetCurSel(), c.shown);
      EXPECT_EQ(dlg.List().GetContactCount(), 3);  // all categories at the start
      // "Select All" holds across a category change.
      d.PressButton(D::kSelectAll);
      auto* categories = d.GetDlgItemAs<ui::ComboBox>(D::kCategoryCombo);
      driver_.SelectComboItem(*categories, categories->FindStringExact(-1, u"Work"));
      EXPECT_EQ(dlg.List().GetContactCount(), 2);
      EXPECT_TRUE(dlg.List().AllChecked());
      EXPECT_EQ(d.IsDlgButtonChecked(D::kSelectAll), 1);
      dlg.List().ToggleCheck(0);
      d.PressButton(ui::IDOK);
    }));
    COutlookImportDlg dlg(c.listType, c.phone, c.contactList);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.GetMedium(), c.listType == 250 ? 250 : (c.phone ? 100 : 200));
    ASSERT_EQ(dlg.Contacts().size(), 1u);
    EXPECT_EQ(dlg.Contacts()[0]->Get(COutlookContact::FIRST_NAME), u"Carl");
  }
}

}  // namespace
