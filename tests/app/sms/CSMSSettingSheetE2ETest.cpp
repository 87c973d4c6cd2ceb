// The settings sheet on the message page in the main frame, with the real
// Dorsan and Dorsan02 on the simulated phone: saving only on Yes and in
// each page's part, the receive page's switches, the look-up switch
// refreshing the list; the service centre read and written in each answer
// form and failure, and read back by gammu; every validity choice and the
// delivery report in the PDUs python-gammu decodes; the message data path.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>

#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CSMSSettingSheet.h"
#include "app/sms/SettingStrings.h"
#include "app/sms/TransferStrings.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Clock.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Resources.h"
#include "tests/app/sms/SmsPeer.h"
#include "tests/app/sms/SmsPhoneFixture.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"

using nlohmann::json;
using platform::WString;
using ui::Step;

namespace {

namespace fs = std::filesystem;

// Values reports these names and no others. A setting missing here would go unnoticed when the
// states before and after are compared.
constexpr const char16_t* kNames[] = {u"SMSNote", u"Validity", u"ReceiveMode", u"ReadAll", u"Remove0",
                                      u"SMSDATA", u"SMSSignature", u"SignatureContent", u"FindNameInContacts",
                                      u"SMSCenter"};

// Device paths are mapped to the host's file system first, so the path must be one that can be
// resolved.
bool Exists(const WString& path) { return fs::exists(*platform::ResolveDevicePath(path)); }

// Tests change the sheet through real clicks and then compare three places: the registry through
// Values, the running page and its store, and the phone link.
class SettingSheet : public smstest::SmsPhonePage {
 protected:
  // Runs the settings command with act on the sheet; saveAnswer answers
  // 65214 when the sheet ends with OK.
  void RunSheet(std::function<void(CSMSSettingSheet&)> act, int saveAnswer = 0) {
    // Queues the sheet's step, runs the command and returns once the sheet has closed. The
    // callback has to end the sheet itself, with OK or Cancel. Leave saveAnswer at 0 when it
    // cancels, as the question would then stay pending and fail the check below.
    driver.Expect(Step::ForCaption(u"Settings").Then([act](ui::Dialog& d) { act(dynamic_cast<CSMSSettingSheet&>(d)); }));
    if (saveAnswer) driver.Expect(Step::ForMessage(kTextSaveSettings).Answer(saveAnswer));
    Command(smscmd::kSettings);
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
  void Click(ui::Dialog& page, uint32_t id) { driver.Click(*page.GetDlgItem(id)); }
  // Clicks just when the state differs, so the page sees a user's click and a box already in the
  // wanted state is not turned over.
  void SetCheck(ui::Dialog& page, uint32_t id, bool on) {
    if ((page.IsDlgButtonChecked(id) != 0) != on) Click(page, id);
  }
  bool Enabled(ui::Dialog& page, uint32_t id) { return page.GetDlgItem(id)->IsWindowEnabled(); }
  // The registry values of the sheet, "-" for one not there.
  std::map<WString, WString> Values() {
    // Each name is tried as a number first and then as a string, so a number 4 reads "4". If the
    // key itself does not exist, the names all read "-".
    auto& reg = platform::Registry::Instance();
    std::map<WString, WString> out;
    auto key = reg.OpenKey(kKey);
    for (const char16_t* name : kNames) {
      uint32_t v = 0;
      WString s;
      if (key && reg.GetDword(*key, name, &v) == platform::RegResult::Ok)
        out[name] = platform::Utf8ToUtf16(std::to_string(v));
      else if (key && reg.GetString(*key, name, &s) == platform::RegResult::Ok)
        out[name] = s;
      else
        out[name] = u"-";
    }
    return out;
  }
};

TEST_F(SettingSheet, NoKeepsEverythingYesSavesAndAppliesEachPage) {
  {
    // The contact exists before the page starts, and the scope closes this store again before the
    // page uses the contacts.
    pim::ContactStore contacts;
    ASSERT_TRUE(contacts.Open());
    pim::ContactItem c;
    c.SetById(pim::prop::LastName, u"Berger");
    c.SetById(pim::prop::MobileTelephoneNumber, u"+493055501");
    ASSERT_TRUE(contacts.CreateContact(c));
  }
  StartPhone();
  // This other look-up finds nothing, so the name "Berger" in the list can come just from the
  // contacts. That makes the column a test of the look-up switch.
  page->SetNameLookup([](const char16_t*, WString&) { return false; });
  smstest::Received(page->Store(), 400, u"+493055501", u"Hallo", smstest::Stamp(2025, 5, 2, 9, 0));
  Show(400);
  ASSERT_NE(Column(1)[0].find(u"Berger"), WString::npos);
  CPhoneLink* link = frame->GetPhoneLink();
  const bool autoBefore = link->GetAutoDownloadSms();
  const auto before = Values();

  // Runs twice, first answered No and then Yes. Most steps are clicks that turn a switch over, so
  // the second run has the same effect just because the first one left the settings as they were.
  auto changeAll = [&](CSMSSettingSheet& s) {
    EXPECT_EQ(s.GetWindowText(), u"Settings");
    EXPECT_EQ(s.GetTabText(0), u"General");
    EXPECT_EQ(s.GetTabText(1), u"Receive");
    EXPECT_EQ(s.GetTabText(2), u"Send");
    EXPECT_EQ(s.GetTabText(3), u"Data");
    auto* validity = s.m_general.GetDlgItemAs<ui::ComboBox>(CSMSSettingPage::kValidityCombo);
    EXPECT_EQ(validity->GetCount(), 6);
    EXPECT_EQ(validity->GetCurSel(), 2);  // nothing chosen yet: 1 day
    EXPECT_EQ(s.m_general.GetDlgItemAs<ui::ComboBox>(CSMSSettingPage::kOptionCombo)->GetLBText(0), u"Text");
    // Choice 4 is saved as Validity "4" and becomes octet 173 in the record, which is 7 days. The
    // preset choice 2 corresponds to octet 167, which is 1 day.
    driver.SelectComboItem(*validity, 4);
    SetCheck(s.m_general, CSMSSettingPage::kDeliveryReport, true);
    ASSERT_TRUE(s.SetActivePage(1));
    CReceivePage& r = s.m_receive;
    EXPECT_TRUE(r.IsDlgButtonChecked(CReceivePage::kPeek));
    EXPECT_TRUE(Enabled(r, CReceivePage::kReloadAll));
    // Post Office turns off the two options that go with Peek, and going back to Peek turns them
    // on. The last click returns to Post Office, so receive mode 0 is what gets saved.
    Click(r, CReceivePage::kPostOffice);
    EXPECT_FALSE(Enabled(r, CReceivePage::kReloadAll));
    EXPECT_FALSE(Enabled(r, CReceivePage::kPurgeDeleted));
    Click(r, CReceivePage::kPeek);
    EXPECT_TRUE(Enabled(r, CReceivePage::kReloadAll));
    Click(r, CReceivePage::kPostOffice);
    Click(r, CReceivePage::kAutoDownload);
    ASSERT_TRUE(s.SetActivePage(2));
    Click(s.m_send, CSendModePage::kRemove0);
    ASSERT_TRUE(s.SetActivePage(3));
    CDataSettingPage& d = s.m_data;
    EXPECT_EQ(d.GetDlgItemText(CDataSettingPage::kPathEdit), u"\\smsdata.smf");
    EXPECT_FALSE(Enabled(d, CDataSettingPage::kSignatureEdit));
    Click(d, CDataSettingPage::kSignatureOn);
    EXPECT_TRUE(Enabled(d, CDataSettingPage::kSignatureEdit));
    driver.SetText(*d.GetDlgItem(CDataSettingPage::kSignatureEdit), u"-- Eva");
    // The look-up is on until this click, so saving writes "0" and the list falls back to the bare
    // number.
    Click(d, CDataSettingPage::kLookUp);
    s.PressButton(ui::IDOK);
  };

  // The pages have been shown and changed, yet No must leave the registry, the page, its store,
  // the phone link and the visible list alone.
  RunSheet(changeAll, ui::IDNO);
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(page->ReceiveMode(), 1);
  EXPECT_EQ(page->Store().GetReceiveMode(), 1);
  EXPECT_FALSE(page->SignatureOn());
  EXPECT_EQ(page->Settings().Record().validityCode, 167);
  EXPECT_EQ(link->GetAutoDownloadSms(), autoBefore);
  EXPECT_NE(Column(1)[0].find(u"Berger"), WString::npos);

  // Changing the automatic download leads to the restart question after saving. It is queued for
  // this run and not for the first, where nothing was saved.
  driver.Expect(Step::ForMessage(kTextRestartNow).Answer(ui::IDNO));
  RunSheet(changeAll, ui::IDYES);
  auto after = Values();
  EXPECT_EQ(after[u"SMSNote"], u"1");
  EXPECT_EQ(after[u"Validity"], u"4");
  EXPECT_EQ(after[u"ReceiveMode"], u"0");
  EXPECT_EQ(after[u"ReadAll"], u"-");  // Post Office: not written
  EXPECT_EQ(after[u"Remove0"], u"1");
  // The path was not edited, but the Data page was shown, so its value is written all the same.
  // Compare the pages that were never shown, which write nothing.
  EXPECT_EQ(after[u"SMSDATA"], u"\\smsdata.smf");
  EXPECT_EQ(after[u"SMSSignature"], u"1");
  EXPECT_EQ(after[u"SignatureContent"], u"-- Eva");
  EXPECT_EQ(after[u"FindNameInContacts"], u"0");
  EXPECT_EQ(page->ReceiveMode(), 0);
  EXPECT_EQ(page->Store().GetReceiveMode(), 0);
  EXPECT_TRUE(page->SignatureOn());
  EXPECT_EQ(page->Signature(), u"-- Eva");
  EXPECT_EQ(page->Settings().Record().validityCode, 173);
  EXPECT_EQ(link->GetAutoDownloadSms(), !autoBefore);
  EXPECT_EQ(Column(1)[0], u"+493055501");  // no name from the contacts now
  EXPECT_TRUE(frame->IsAlive());            // No to the restart
  EXPECT_TRUE(driver.Failures().empty());
}

// "Auto download SMS" lives in the phone settings file: when that cannot be
// written the user hears so, the switch stays as it was and no restart is
// offered for a change that did not happen.
TEST_F(SettingSheet, AutoDownloadThatCannotBeSavedIsReportedAndKept) {
  StartPhone();
  CPhoneLink* link = frame->GetPhoneLink();
  const bool autoBefore = link->GetAutoDownloadSms();
  const std::string settings = *platform::ResolveDevicePath(u"\\My Documents\\Simulated.kld");
  // The original file is kept aside and put back at the end, since the link still has its settings
  // there.
  fs::rename(settings, settings + ".kept");
  fs::create_directories(settings + "/blocked");  // a folder in its place: the save fails
  // This message takes the place of the restart question, for which no step is queued.
  driver.Expect(Step::ForMessage(kTextOperationFailed).Answer(ui::IDOK));
  RunSheet(
      [&](CSMSSettingSheet& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        Click(s.m_receive, CReceivePage::kAutoDownload);
        s.PressButton(ui::IDOK);
      },
      ui::IDYES);
  EXPECT_EQ(link->GetAutoDownloadSms(), autoBefore);
  EXPECT_TRUE(frame->IsAlive());
  EXPECT_TRUE(driver.Failures().empty());
  fs::remove_all(settings);
  fs::rename(settings + ".kept", settings);
}

TEST_F(SettingSheet, PagesNeverShownKeepTheirs) {
  StartPhone();
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kKey);
  // The values go into the registry directly and LoadSettings brings them into the page, so the
  // sheet starts from settings that differ from the presets.
  EXPECT_EQ(reg.SetDword(*key, u"ReceiveMode", 0), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetDword(*key, u"SMSSignature", 1), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetString(*key, u"SignatureContent", u"Gruss"), platform::RegResult::Ok);
  page->LoadSettings();
  const bool autoBefore = frame->GetPhoneLink()->GetAutoDownloadSms();
  RunSheet(
      [&](CSMSSettingSheet& s) {
        // Just the General page comes up here. Writing the other pages from controls that were
        // never filled would overwrite the mode and signature set above, so those must survive and
        // absent values must stay absent.
        driver.SelectComboItem(*s.m_general.GetDlgItemAs<ui::ComboBox>(CSMSSettingPage::kValidityCombo), 0);
        s.PressButton(ui::IDOK);
      },
      ui::IDYES);
  auto after = Values();
  EXPECT_EQ(after[u"Validity"], u"0");
  EXPECT_EQ(after[u"ReceiveMode"], u"0");
  EXPECT_EQ(after[u"ReadAll"], u"-");
  EXPECT_EQ(after[u"SMSDATA"], u"-");
  EXPECT_EQ(after[u"SMSSignature"], u"1");
  EXPECT_EQ(after[u"SignatureContent"], u"Gruss");
  EXPECT_EQ(after[u"FindNameInContacts"], u"-");
  EXPECT_EQ(page->ReceiveMode(), 0);
  EXPECT_EQ(page->Signature(), u"Gruss");
  EXPECT_EQ(frame->GetPhoneLink()->GetAutoDownloadSms(), autoBefore);
}

TEST_F(SettingSheet, ServiceCentreReadAndWrittenInEveryFormAndFailure) {
  // Shortens the waiting in the cases where the phone stays silent.
  testsupport::ScaledTimeouts scaled;
  StartPhone();
  // One row is one press of Read or Write: what the phone does, what the user typed, and what the
  // edit, the phone and the registry hold afterwards.
  struct Case {
    const char* name;
    const char* quirk;        // +CSCA read answer form
    int fault;                // 0 none, 1 silence, 2 +CMS ERROR
    bool write;
    const char16_t* typed;
    int message;              // text id shown, 0 none
    const char16_t* editAfter;
    const char* phoneAfter;   // the phone's service centre afterwards
    const char16_t* stored;   // "SMSCenter" afterwards
  };
  // Kept in a variable because the table stores a bare pointer to its text, which must live as
  // long as the loop.
  const WString fortyOne(41, u'4');
  // The order of the rows matters, since the phone keeps its number between them. The one
  // successful write sets +4917000111, and the failing rows after it expect to find just that
  // number. The three forms of read answer must give the same international number.
  const Case cases[] = {
      {"read", "standard", 0, false, u"kept", 0, u"+491710760000", "+491710760000", u"+491710760000"},
      {"read without type", "no_type", 0, false, u"kept", 0, u"+491710760000", "+491710760000", u"+491710760000"},
      {"read national with 145", "national_145", 0, false, u"kept", 0, u"+491710760000", "+491710760000",
       u"+491710760000"},
      {"read, silent phone", "standard", 1, false, u"kept", kTextReadCentreFailed, u"kept", "+491710760000", u"-"},
      {"read, +CMS ERROR", "standard", 2, false, u"kept", kTextReadCentreFailed, u"kept", "+491710760000", u"-"},
      {"write", "standard", 0, true, u"+4917000111", kTextWriteCentreDone, u"+4917000111", "+4917000111",
       u"+4917000111"},
      {"write, +CMS ERROR", "standard", 2, true, u"+4917000222", kTextWriteCentreFailed, u"+4917000222",
       "+4917000111", u"-"},
      {"write, silent phone", "standard", 1, true, u"+4917000333", kTextWriteCentreFailed, u"+4917000333",
       "+4917000111", u"-"},
      {"write, not a dial string", "standard", 0, true, u"0171 123", kTextOnlyDialChars, u"0171 123", "+4917000111",
       u"-"},
      {"write, pause in it", "standard", 0, true, u"+49171p2", kTextOnlyDialChars, u"+49171p2", "+4917000111", u"-"},
      {"write, 41 digits", "standard", 0, true, fortyOne.c_str(), kTextOnlyDialChars, fortyOne.c_str(),
       "+4917000111", u"-"},
  };
  auto& reg = platform::Registry::Instance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim->Access([&](phonesim::CommandInterpreter& p) { p.State().quirks.cscaAnswer = c.quirk; });
    sim->ClearFaults();
    // The fault applies to commands with +CSCA and leaves the rest of the traffic with the phone
    // working.
    if (c.fault == 1) sim->AddFault({phonesim::FaultKind::Silence, "+CSCA", 0, -1});
    if (c.fault == 2) sim->AddFault({phonesim::FaultKind::Error, "+CSCA", 0, -1, 0, "+CMS ERROR: 500"});
    sim->ClearTranscript();
    // Missing after a case that stores nothing.
    EXPECT_NE(reg.DeleteValue(*reg.CreateKey(kKey), u"SMSCenter"), platform::RegResult::Failed);
    RunSheet([&](CSMSSettingSheet& s) {
      CSMSSettingPage& g = s.m_general;
      driver.SetText(*g.GetDlgItem(CSMSSettingPage::kCentreEdit), c.typed);
      // The message opens during the click, so its step has to be waiting before it. Rows without
      // a message queue nothing.
      if (c.message) driver.Expect(Step::ForMessage(static_cast<uint32_t>(c.message)).Answer(ui::IDOK));
      Click(g, c.write ? CSMSSettingPage::kWriteButton : CSMSSettingPage::kReadButton);
      // A good read replaces "kept" with the phone's number. A failed read or write leaves the
      // typed text for another try.
      EXPECT_EQ(g.GetDlgItemText(CSMSSettingPage::kCentreEdit), c.editAfter);
      // The sheet is cancelled, and yet a successful read or write is found in "SMSCenter": the
      // buttons store the number at once, independently of saving the sheet.
      s.PressButton(ui::IDCANCEL);
    });
    sim->ClearFaults();
    EXPECT_EQ(sim->State().serviceCentre, c.phoneAfter);
    EXPECT_EQ(Values()[u"SMSCenter"], c.stored);
    // A number with characters that cannot be dialled or with too many digits is refused before
    // anything is sent. The transcript was emptied for this row, so it holds no earlier write.
    if (c.message == kTextOnlyDialChars) {
      EXPECT_EQ(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone).find("+CSCA="), std::string::npos);
    }
    EXPECT_TRUE(driver.Failures().empty());
    // Failures are cleared so that one bad row is not reported again by the rows after it.
    driver.ClearFailures();
  }
}

TEST_F(SettingSheet, GammuReadsTheServiceCentreWritten) {
  if (!testsupport::HaveProgram("gammu")) GTEST_SKIP() << "gammu is not installed";
  StartPhone();
  RunSheet([&](CSMSSettingSheet& s) {
    driver.SetText(*s.m_general.GetDlgItem(CSMSSettingPage::kCentreEdit), u"+4917099887766");
    driver.Expect(Step::ForMessage(kTextWriteCentreDone).Answer(ui::IDOK));
    Click(s.m_general, CSMSSettingPage::kWriteButton);
    s.PressButton(ui::IDCANCEL);
  });
  // The application lets go of the simulated phone's device first, because gammu opens the same
  // one.
  frame->GetPhoneLink()->Disconnect();
  auto dir = testsupport::MakeTempDir("gammu");
  // The temporary stream is flushed and closed at the end of this statement, before gammu reads
  // the file.
  std::ofstream(dir / "gammurc") << "[gammu]\ndevice = " << sim->SlavePath() << "\nconnection = at\n";
  std::string out;
  EXPECT_EQ(testsupport::RunCommand("gammu -c '" + (dir / "gammurc").string() + "' getsmsc 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("\"+4917099887766\""), std::string::npos) << out;
}

TEST_F(SettingSheet, EveryValidityChoiceAndTheReportReachTheSentPdu) {
  if (!smstest::HavePythonGammu()) GTEST_SKIP() << "python3-gammu is not installed";
  StartPhone();
  struct Case {
    int octet;
    const char* gammu;
  };
  // Indexed by the choice in the combo box. Up to 143 the octet counts steps of 5 minutes, so 11
  // is (11 + 1) * 5 = 60 minutes and 71 is 360. 167 is 12 hours plus 24 half hours, 1440 minutes.
  // From 168 it counts days less 166: 169 is 3 days and 173 is 7.
  const Case cases[] = {{11, "60M"}, {71, "360M"}, {167, "1440M"}, {169, "3D"}, {173, "7D"}, {255, "Max"}};
  CSmsStore& store = page->Store();
  for (int choice = 0; choice < 6; ++choice) {
    RunSheet(
        [&](CSMSSettingSheet& s) {
          driver.SelectComboItem(*s.m_general.GetDlgItemAs<ui::ComboBox>(CSMSSettingPage::kValidityCombo), choice);
          // The report is asked for with choices 1, 3 and 5, so both states are sent and the
          // switch has to be turned back as well.
          SetCheck(s.m_general, CSMSSettingPage::kDeliveryReport, choice % 2 == 1);
          s.PressButton(ui::IDOK);
        },
        ui::IDYES);
    CSmsMessage m;
    m.SetDestination(u"+491701112223");
    m.SetText(u"Gueltig");
    // The message is sent through the pointer that the store returns, not through the local one,
    // since sending works on the entry in the outbox.
    CSmsMessage* head = store.AddMessage(m, SMS_FOLDER_OUTBOX);
    ASSERT_TRUE(head);
    ASSERT_TRUE(store.OpenService());
    EXPECT_TRUE(store.SendMessage(head, SMS_FOLDER_SENT));
    store.CloseService();
  }
  // One PDU is expected for each choice, in the order of sending, so the index in the decoded list
  // is the choice again.
  auto sent = sim->SentMessages();
  ASSERT_EQ(sent.size(), 6u);
  json pdus = json::array();
  for (const auto& s : sent) pdus.push_back(s.pdu);
  json decoded = smstest::Peer({{"op", "decode"}, {"pdus", pdus}});
  ASSERT_EQ(decoded.size(), 6u);
  for (int choice = 0; choice < 6; ++choice) {
    SCOPED_TRACE(choice);
    const json& d = decoded[static_cast<size_t>(choice)];
    EXPECT_EQ(d["vp_octet"], cases[choice].octet);
    EXPECT_EQ(d["validity"], cases[choice].gammu);
    EXPECT_EQ(d["report"], choice % 2 == 1);
  }
}

TEST_F(SettingSheet, ANewDataPathNeverCostsData) {
  StartPhone();
  EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents\\Messages"));
  const WString old = u"\\My Documents\\old.smf";
  // Four known bytes that are no message file; as long as they read back unchanged, nothing has
  // written over the existing file.
  testsupport::WriteFileBytes(*platform::ResolveDevicePath(old), {'k', 'e', 'e', 'p'});
  smstest::Received(page->Store(), 400, u"+4930111", u"Bleibt", smstest::Stamp(2025, 5, 2, 9, 0));
  // Gives the current data file a message that has to come along through the changes of path
  // below.
  ASSERT_TRUE(page->Store().Save(page->DataPath().c_str(), true));

  // Refused names and an existing file not confirmed keep the sheet open.
  struct Refused {
    const char* name;
    const char16_t* typed;
    uint32_t message;
    int answer;
  };
  const Refused refused[] = {
      {"not a message file", u"\\My Documents\\notes.txt", kTextValidFileName, ui::IDOK},
      {"no such folder", u"\\No Such Folder\\x.smf", kTextValidFileName, ui::IDOK},
      {"a folder", u"\\My Documents\\Messages", kTextValidFileName, ui::IDOK},
      {"no name", u"\\My Documents\\.smf", kTextValidFileName, ui::IDOK},
      {"existing file, not replaced", old.c_str(), ui::IDS_UI_REPLACE, ui::IDNO},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    RunSheet([&](CSMSSettingSheet& s) {
      s.SetActivePage(3);
      driver.SetText(*s.m_data.GetDlgItem(CDataSettingPage::kPathEdit), r.typed);
      // Four rows are refused by name, and the last by answering No to the replace question. In
      // each of them OK must leave the sheet open, so it takes Cancel to end it, and the question
      // about saving never comes.
      driver.Expect(Step::ForMessage(r.message).Answer(r.answer));
      s.PressButton(ui::IDOK);
      EXPECT_TRUE(s.IsAlive() && !s.IsEnded());
      s.PressButton(ui::IDCANCEL);
    });
  }
  // With an empty path Browse complains before it opens the file dialog, for which no step is
  // queued.
  RunSheet([&](CSMSSettingSheet& s) {
    s.SetActivePage(3);
    driver.SetText(*s.m_data.GetDlgItem(CDataSettingPage::kPathEdit), u"");
    driver.Expect(Step::ForMessage(kTextValidFileName).Answer(ui::IDOK));
    Click(s.m_data, CDataSettingPage::kBrowse);
    s.PressButton(ui::IDCANCEL);
  });
  EXPECT_EQ(testsupport::ReadFileBytes(*platform::ResolveDevicePath(old)), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));

  // Browse takes nothing before the sheet is saved.
  const WString fresh = u"\\My Documents\\Messages\\new.smf";
  // Builds the callback for RunSheet. Path and flag are copied into the inner lambda, because it
  // runs after this outer one has returned. The replace question is queued once, for the file
  // dialog; pressing OK must not ask it again.
  auto browseTo = [&](const WString& path, bool existing) {
    return [&, path, existing](CSMSSettingSheet& s) {
      s.SetActivePage(3);
      const WString saved = Values()[u"SMSDATA"];
      driver.Expect(Step::ForDialog(ui::kSaveFileDialogId).ChooseFile(path));
      if (existing) driver.Expect(Step::ForMessage(ui::IDS_UI_REPLACE).Answer(ui::IDYES));
      Click(s.m_data, CDataSettingPage::kBrowse);
      EXPECT_EQ(s.m_data.GetDlgItemText(CDataSettingPage::kPathEdit), path);
      // The edit already shows the new path while the registry still holds the old one.
      EXPECT_EQ(Values()[u"SMSDATA"], saved);
      s.PressButton(ui::IDOK);
    };
  };
  RunSheet(browseTo(fresh, false), ui::IDNO);
  // After No there is no trace of the choice: no value, no change of path and no file.
  EXPECT_EQ(Values()[u"SMSDATA"], u"-");
  EXPECT_EQ(page->DataPath(), u"\\smsdata.smf");
  EXPECT_FALSE(Exists(fresh));

  RunSheet(browseTo(fresh, false), ui::IDYES);
  EXPECT_EQ(Values()[u"SMSDATA"], fresh);
  EXPECT_EQ(page->DataPath(), fresh);
  // Accepting the path writes the data file at once, along with a second file whose name adds
  // ".folders".
  EXPECT_TRUE(Exists(fresh));
  EXPECT_TRUE(Exists(fresh + u".folders"));

  // The existing file, replaced once the file dialog had the user's word.
  RunSheet(browseTo(old, true), ui::IDYES);
  EXPECT_EQ(page->DataPath(), old);
  std::vector<std::unique_ptr<CSmsMessage>> read;
  auto bytes = testsupport::ReadFileBytes(*platform::ResolveDevicePath(old));
  uint8_t version = 0;
  // The file that held four plain bytes now parses as a message file. Its single message is the
  // one saved under the first path, so it was carried over both changes.
  ASSERT_TRUE(CSmsStore::ParseMessageFile(bytes.data(), bytes.size(), read, &version));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(WString(read[0]->GetText()), u"Bleibt");
  EXPECT_TRUE(driver.Failures().empty());
}

TEST_F(SettingSheet, GivesWayToAnExternalRequest) {
  std::optional<CUiHelper> helper;
  // Makes a helper just when there is no global one; the optional then removes it at the end of
  // the test.
  if (!theUiHelper) helper.emplace();
  auto& reg = platform::Registry::Instance();
  // The presence of this key is the request from outside. The step presses nothing, so IDCANCEL
  // shows that the sheet closed by itself.
  EXPECT_TRUE(reg.CreateKey(kDialerOidKey));
  CSMSSettingSheet sheet(nullptr);
  driver.Expect(Step::ForCaption(u"Settings").LetRun(5000));
  EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
  (void)reg.DeleteKey(kDialerOidKey);  // may be missing already
}

TEST_F(SettingSheet, PicturesOfThePages) {
  StartPhone();
  RunSheet([&](CSMSSettingSheet& s) {
    const char* names[] = {"sms_settings_general", "sms_settings_receive", "sms_settings_send", "sms_settings_data"};
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(s.SetActivePage(i));
      // Lets the newly shown page be drawn before its picture is taken.
      driver.Pump();
      EXPECT_FALSE(uitest::PictureOf(driver, s, names[i]).IsEmpty());
    }
    s.PressButton(ui::IDCANCEL);
  });
}

}  // namespace
