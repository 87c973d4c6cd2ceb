// Write SMS end to end: the real Dorsan and Dorsan02 on the simulated
// phone; python-gammu decodes every PDU that arrives. The counter and the
// PDUs agree for every case; several recipients with one refused; a
// message saved to the Outbox goes with the page's Send SMS; the phonebook
// page's recipients, Reply, Forward from the Outbox; the last-used list
// after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/common/CLastUsedNumbers.h"
#include "app/common/COutlookSession.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CSenderDlg.h"
#include "app/sms/SenderStrings.h"
#include "app/sms/SmsStrings.h"
#include "driverapi/PhoneProfile.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/sms/SenderCases.h"
#include "tests/app/sms/SmsPeer.h"
#include "tests/app/sms/SmsPhoneFixture.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"

using nlohmann::json;
using platform::WString;
using smstest::InFolder;
using ui::Step;

namespace {


// Without the peer, the tests still check the counter, the simulated phone's message count and the
// stores. What drops out is the check of the decoded PDU contents.
bool HavePeer() { return smstest::HavePythonGammu(); }

// Hands the PDUs from index from onward to the peer in one request. A null answer becomes an empty
// array, so that a caller can take its size or loop over it without a special case.
json Decode(const std::vector<phonesim::SentMessage>& sent, size_t from) {
  json pdus = json::array();
  for (size_t i = from; i < sent.size(); ++i) pdus.push_back(sent[i].pdu);
  json decoded = smstest::Peer({{"op", "decode"}, {"pdus", pdus}});
  return decoded.is_null() ? json::array() : decoded;
}

class SenderE2E : public smstest::SmsPhonePage {
 protected:
  // The last-used list lives in the registry, outside the simulated phone and the page. Entries
  // left by an earlier test would upset the exact counts and positions checked below.
  void SetUp() override {
    smstest::SmsPhonePage::SetUp();
    (void)platform::Registry::Instance().DeleteKey(CLastUsedNumbers::kDefaultKey);  // may be missing already
  }
  // The cast is to a reference, so a dialog of another class throws std::bad_cast instead of
  // giving a null pointer to work on.
  static CSenderDlg& Of(ui::Dialog& d) { return dynamic_cast<CSenderDlg&>(d); }
  void Press(CSenderDlg& d, uint32_t id) { driver.Click(*d.GetDlgItem(id)); }
  // The step is queued before the command, because the dialog is modal and act runs while Command
  // is still on the stack. The check for pending steps matters: if the dialog never opened, act
  // and its expectations would be skipped without a sound. An ASSERT inside act leaves just the
  // lambda, not the test.
  void Write(std::function<void(CSenderDlg&)> act, uint32_t command = smscmd::kWrite) {
    driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([act](ui::Dialog& d) { act(Of(d)); }));
    Command(command);
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
  // The store itself keeps the position between BeginFolder and NextInFolder, so a second walk
  // must not start inside this loop. The texts are copied out and stay valid when the store
  // changes later.
  std::vector<WString> Texts(int folder) {
    std::vector<WString> out;
    page->Store().BeginFolder(folder);
    while (CSmsMessage* m = page->Store().NextInFolder()) out.emplace_back(m->GetText());
    return out;
  }
  // Keeps the order of arrival, so comparing the result with a list also checks the order of
  // sending.
  std::vector<std::string> Destinations(const json& decoded) {
    std::vector<std::string> out;
    for (const auto& d : decoded) out.push_back(d["number"]);
    return out;
  }
  CUiHelper helper;
};

TEST_F(SenderE2E, TheCounterAndThePhoneAgreeForEveryText) {
  StartPhone();
  const bool peer = HavePeer();
  auto& reg = platform::Registry::Instance();
  const auto cases = sendertest::CounterCases();
  // Where each case's messages start among the phone's; the peer decodes
  // them all at once after the sends.
  std::vector<size_t> firsts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The signature goes through the registry and LoadSettings, the way a stored setting reaches
    // the page. An empty signature switches the flag off, and the content is written too, so that
    // nothing stays from the case before.
    auto key = reg.CreateKey(kKey);
    EXPECT_EQ(reg.SetDword(*key, u"SMSSignature", c.signature.empty() ? 0 : 1), platform::RegResult::Ok);
    EXPECT_EQ(reg.SetString(*key, u"SignatureContent", c.signature), platform::RegResult::Ok);
    page->LoadSettings();
    const size_t before = sim->SentMessages().size();
    firsts.push_back(before);
    // The dialog is built here and not by the page's command, so that text and recipient can be
    // set before it opens. The step refers to c by reference, which holds because DoModal returns
    // within the same round.
    CSenderDlg dialog(page, page);
    dialog.m_initialText = c.text;
    dialog.m_recipients.Add({u"", u"+491701234567"});
    driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([&](ui::Dialog& d) {
      CSenderDlg& s = Of(d);
      // Text cases leave the box alone and so also depend on the type that the dialog opens with.
      if (c.type != CSenderDlg::kTypeText)
        driver.SelectComboItem(*s.GetDlgItemAs<ui::ComboBox>(CSenderDlg::kTypeCombo), c.type);
      // The counter is read before Send is pressed. The same case then fixes the number of PDUs,
      // which ties what the user saw to what the phone received.
      EXPECT_EQ(s.GetDlgItemText(CSenderDlg::kCounter), c.counter);
      Press(s, CSenderDlg::kSendButton);
    }));
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    // Has to hold before going on, since the slices below assume exactly c.pdus messages from the
    // recorded start.
    ASSERT_EQ(sim->SentMessages().size() - before, static_cast<size_t>(c.pdus));
  }
  // The message after the check is evaluated just on failure, so an empty list is not indexed.
  EXPECT_TRUE(driver.Failures().empty()) << driver.Failures()[0];
  if (!peer) return;
  const json all = Decode(sim->SentMessages(), firsts.front());
  // One decoded entry for each PDU is what lets positions among the sent messages serve as
  // positions in the decoded array.
  ASSERT_EQ(all.size(), sim->SentMessages().size() - firsts.front());
  for (size_t k = 0; k < cases.size(); ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.name);
    // With cases of 1, 2 and 1 PDUs and a first start of 0, firsts holds 0, 1 and 3. The second
    // case then takes the entries from 1 up to, but not including, 3.
    const size_t from = firsts[k] - firsts.front();
    const json decoded(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(from + c.pdus));
    ASSERT_EQ(decoded.size(), static_cast<size_t>(c.pdus));
    std::string joined;
    // One Unicode part is enough for the whole case to count as UCS-2, even if its other parts fit
    // the 7-bit alphabet.
    bool unicode = false;
    for (size_t i = 0; i < decoded.size(); ++i) {
      const json& d = decoded[i];
      // Each part is coded for its own text.
      unicode |= d["coding"] == "Unicode_No_Compression";
      EXPECT_EQ(d["class"], c.messageClass);
      EXPECT_EQ(d["number"], "+491701234567");
      // Part numbers count from 1, so the entry at index 0 must be part 1. This also shows that
      // the parts arrive in order, which the joined text relies on.
      if (c.pdus > 1) {
        EXPECT_EQ(d["parts"], c.pdus);
        EXPECT_EQ(d["part"], static_cast<int>(i) + 1);
      }
      joined += d["text"].get<std::string>();
    }
    EXPECT_EQ(unicode, c.ucs2);
    // Nothing cut: the whole filed text arrives (python-gammu shows U+0001 as "~").
    WString filed = CSenderDlg::FiledText(sendertest::OpeningText(c));
    std::replace(filed.begin(), filed.end(), CSMSEdit::kMarker, u'~');
    EXPECT_EQ(joined, platform::Utf16ToUtf8(filed));
  }
}

// Runs one dialog through two presses of Send. The first reaches two of three numbers and leaves
// the refused one in the box; the second sends to that one alone.
TEST_F(SenderE2E, ARefusedRecipientIsTheOnlyOneSendReachesAgain) {
  StartPhone();
  // The phone refuses the second submission once.
  sim->AddFault({phonesim::FaultKind::Error, "+CMGS", 1, 1, 0, "\r\n+CMS ERROR: 500\r\n"});
  // Queued ahead of the dialog's own step, although the box appears later, while the dialog is
  // open.
  driver.Expect(Step::ForMessage(kTextSendFailed).Answer(ui::IDOK));
  Write([&](CSenderDlg& d) {
    // "Mum" holds no number and is dropped, so three submissions follow and the refused second one
    // is +491702222222.
    driver.SetText(*d.RecipientsCombo(), u"+491701111111;+491702222222;Mum;+491703333333");
    driver.SetText(d.Editor(), u"Party tonight");
    Press(d, CSenderDlg::kSendButton);
    // A partly failed send must keep the dialog open, or the user could not try the refused number
    // again.
    ASSERT_TRUE(d.IsWindowVisible());
    EXPECT_EQ(d.m_recipients.GetSize(), 1);
    EXPECT_EQ(d.RecipientsCombo()->GetWindowText(), u"+491702222222");
    EXPECT_EQ(InFolder(page->Store(), SMS_FOLDER_SENT), 2u);
    EXPECT_EQ(InFolder(page->Store(), SMS_FOLDER_OUTBOX), 0u);  // the refused copy is gone
    // The fault was set for one refusal, so this submission goes through and brings the total to
    // three.
    Press(d, CSenderDlg::kSendButton);
  });
  auto sent = sim->SentMessages();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(InFolder(page->Store(), SMS_FOLDER_SENT), 3u);
  EXPECT_EQ(InFolder(page->Store(), SMS_FOLDER_OUTBOX), 0u);
  if (HavePeer()) {
    // The refused number comes last, because the first press went on to the third recipient before
    // the second press.
    EXPECT_EQ(Destinations(Decode(sent, 0)),
              (std::vector<std::string>{"+491701111111", "+491703333333", "+491702222222"}));
  }
  // Filed and saved.
  CSmsStore saved;
  ASSERT_TRUE(saved.Load(page->DataPath().c_str()));
  EXPECT_EQ(InFolder(saved, SMS_FOLDER_SENT), 3u);
  // After a restart the last-used list offers them.
  frame->GetPhoneLink()->Disconnect();
  // The link is reached through the frame, so it is disconnected before the frame goes. From here
  // on, the list must come from what was stored.
  frame.reset();
  CLastUsedNumbers last;
  last.Load();
  ASSERT_EQ(last.GetCount(), 3);
  // The newest number stands first, and the refused one was sent last.
  EXPECT_EQ(last.GetNumber(0), u"+491702222222");
  Start(kPhoneDataFile, false);
  Write([&](CSenderDlg& d) {
    ui::ComboBox* combo = d.RecipientsCombo();
    ASSERT_EQ(combo->GetCount(), 3);
    driver.SelectComboItem(*combo, combo->FindStringExact(-1, u"+491701111111"));
    // Neither Send nor Save is pressed here, so the recipients are parsed by hand from the chosen
    // item.
    d.ParseRecipients();
    ASSERT_EQ(d.m_recipients.GetSize(), 1);
    EXPECT_EQ(d.m_recipients[0].number, u"+491701111111");
    combo->ShowDropDown(true);
    EXPECT_TRUE(driver.SavePng(d, ui::TestDriver::ArtifactPath("sms_write_recipients_dropdown")));
    combo->ShowDropDown(false);
    d.PressButton(ui::IDCANCEL);
  });
}

TEST_F(SenderE2E, SavedToTheOutboxItGoesWithSendSms) {
  StartPhone();
  // The Outbox is on view before writing, so that the item count below shows whether the page
  // refreshed its list after the save.
  Show(SMS_FOLDER_OUTBOX);
  Write([&](CSenderDlg& d) {
    driver.SetText(*d.RecipientsCombo(), u"+491704444444");
    // A single 7-bit message holds 160 characters and a part of a longer one 153, so 200
    // characters go as 153 and 47, which the counter shows as "200[2]".
    driver.SetText(d.Editor(), WString(200, u'x'));
    EXPECT_EQ(d.GetDlgItemText(CSenderDlg::kCounter), u"200[2]");
    EXPECT_TRUE(driver.SavePng(d, ui::TestDriver::ArtifactPath("sms_write_two_parts")));
    Press(d, CSenderDlg::kSaveButton);
  });
  EXPECT_TRUE(sim->SentMessages().empty());
  EXPECT_EQ(page->GetItemCount(), 1);  // the Outbox shown anew
  // Saving in the dialog must also write the store, leaving no unsaved change behind.
  EXPECT_FALSE(page->Store().IsDirty());
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(60000));
  Command(smscmd::kSend);
  ASSERT_EQ(sim->SentMessages().size(), 2u);
  // Two PDUs went out, yet the message is filed once, with its whole text.
  EXPECT_EQ(Texts(SMS_FOLDER_SENT), std::vector<WString>{WString(200, u'x')});
  if (HavePeer()) {
    json decoded = Decode(sim->SentMessages(), 0);
    EXPECT_EQ(decoded[0]["number"], "+491704444444");
    EXPECT_EQ(decoded[1]["parts"], 2);
  }
}

TEST_F(SenderE2E, PhonebookRecipientsReplyAndForwardFromTheOutbox) {
  StartPhone();
  // The phonebook page hands two selected entries over and asks for Write SMS.
  CNameNumberArray two;
  two.Add({u"Anna", u"+491705555555"});
  two.Add({u"Bert", u"+491706666666"});
  frame->SetPendingRecipients(&two);
  Write([&](CSenderDlg& d) {
    // With several recipients the box shows the first and then ",...". The full list is held apart
    // from the text, and the send below reaches both numbers.
    EXPECT_EQ(d.RecipientsCombo()->GetWindowText(), u"Anna(+491705555555),...");
    driver.SetText(d.Editor(), u"Hi both");
    Press(d, CSenderDlg::kSendButton);
  });
  CNameNumberArray none;
  // The list is handed over once. If it stayed pending, Anna and Bert could turn up again in the
  // next message.
  frame->TakePendingRecipients(&none);
  EXPECT_TRUE(none.IsEmpty());  // taken once
  ASSERT_EQ(sim->SentMessages().size(), 2u);

  // Reply from the Inbox: the sender with the name the phonebook gives.
  page->SetNameLookup([](const char16_t* number, WString& name) {
    // Just this number has a name, so the recipient of the forwarded message further down is shown
    // as a bare number.
    if (WString(number) != u"+491707777777") return false;
    name = u"Carl";
    return true;
  });
  smstest::Received(page->Store(), SMS_FOLDER_INBOX, u"+491707777777", u"Question?", smstest::Stamp(2026, 1, 2, 3, 4));
  Show(SMS_FOLDER_INBOX);
  Select(0);
  Write(
      [&](CSenderDlg& d) {
        EXPECT_EQ(d.RecipientsCombo()->GetWindowText(), u"Carl(+491707777777)");
        // A reply takes over the sender but not the text, unlike the forward below, which opens
        // with both.
        EXPECT_TRUE(d.Editor().GetText().empty());
        driver.SetText(d.Editor(), u"Answer");
        Press(d, CSenderDlg::kSendButton);
      },
      smscmd::kReply);
  ASSERT_EQ(sim->SentMessages().size(), 3u);

  // Forward from the Outbox: the edited text replaces the original.
  smstest::Written(page->Store(), SMS_FOLDER_OUTBOX, u"+491708888888", u"Draft\nline two", smstest::Stamp(2026, 1, 2, 3, 5));
  Show(SMS_FOLDER_OUTBOX);
  Select(0);
  Write(
      [&](CSenderDlg& d) {
        // The store keeps "\n" as line break while the edit box needs "\r\n". The check after
        // saving shows that the text is turned back.
        EXPECT_EQ(d.Editor().GetText(), u"Draft\r\nline two");
        EXPECT_EQ(d.RecipientsCombo()->GetWindowText(), u"+491708888888");
        // Selects the five letters of "Draft", so ReplaceSel leaves the line break and the second
        // line alone.
        d.Editor().SetSel(0, 5);
        d.Editor().ReplaceSel(u"Final");
        Press(d, CSenderDlg::kSaveButton);
      },
      smscmd::kForwardRow);
  // A single entry proves that the edited text took the place of the original and was not filed
  // beside it.
  EXPECT_EQ(Texts(SMS_FOLDER_OUTBOX), std::vector<WString>{u"Final\nline two"});
  EXPECT_EQ(page->GetItemCount(), 1);
  if (HavePeer()) {
    json decoded = Decode(sim->SentMessages(), 0);
    EXPECT_EQ(Destinations(decoded), (std::vector<std::string>{"+491705555555", "+491706666666", "+491707777777"}));
    EXPECT_EQ(decoded[2]["text"], "Answer");
  }
}

TEST_F(SenderE2E, ToPicksContactsThroughTheFramesPicker) {
  // Both shared objects are let go before the contact file is deleted, so that no session from an
  // earlier test lives on over the new file. The end of the test lets them go again, after the
  // frame.
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
  std::filesystem::remove(pim::ContactStore::DefaultPath());
  {
    // The inner block closes this store before the frame starts and the picker reads the contacts.
    pim::ContactStore contacts;
    ASSERT_TRUE(contacts.Open());
    for (auto [first, mobile] : {std::pair{u"Anna", u"+491709000001"}, std::pair{u"Bert", u"+491709000002"}}) {
      pim::ContactItem c;
      c.SetById(pim::prop::FirstName, first);
      c.SetById(pim::prop::MobileTelephoneNumber, mobile);
      contacts.CreateContact(c);
    }
  }
  // The creator is static and would outlast the test, so it is set back to null after the dialog
  // closes.
  CMainFrame::SetRecipientPickerCreator(&CRecipientPickerDlg::Create);
  StartPhone();
  Write([&](CSenderDlg& d) {
    driver.SetText(*d.RecipientsCombo(), u"+491709000003");
    // The picker opens inside the click on "To...", so its step must be waiting before that click.
    driver.Expect(Step::ForDialog(CRecipientPickerDlg::kDialogId).Then([](ui::Dialog& picker) {
      picker.PressButton(CRecipientPickerDlg::kSelectAll);
      picker.PressButton(ui::IDOK);
    }));
    driver.Click(*d.GetDlgItem(CSenderDlg::kToButton));
    EXPECT_EQ(d.RecipientsCombo()->GetWindowText(), u"+491709000003,...");
    // The picker adds to the typed number instead of replacing it: one typed and two picked make
    // three.
    EXPECT_EQ(d.m_recipients.GetSize(), 3);
    driver.SetText(d.Editor(), u"To all");
    Press(d, CSenderDlg::kSendButton);
  });
  CMainFrame::SetRecipientPickerCreator(nullptr);
  ASSERT_EQ(sim->SentMessages().size(), 3u);
  if (HavePeer()) {
    EXPECT_EQ(Destinations(Decode(sim->SentMessages(), 0)),
              (std::vector<std::string>{"+491709000003", "+491709000001", "+491709000002"}));
  }
  CLastUsedNumbers last;
  last.Load();
  ASSERT_EQ(last.GetCount(), 3);
  // Bert was the last recipient sent to, so he heads the list.
  EXPECT_EQ(last.GetName(0), u"Bert");
  frame->GetPhoneLink()->Disconnect();
  frame.reset();
  COutlookSession::ReleaseInstance();
  CPoomApp::ResetInstance();
}

TEST_F(SenderE2E, AMessageSavedBeforeTheFirstLoadSurvivesIt) {
  // A message file from before, and a phonebook page that cannot open the
  // data file: the message page is not loaded when the user writes.
  {
    CSmsStore old;
    ASSERT_TRUE(old.Load(u"\\smsdata.smf"));
    smstest::Received(old, SMS_FOLDER_INBOX, u"+4930111", u"old one", smstest::Stamp(2025, 1, 1, 1, 1));
    ASSERT_TRUE(old.Save(u"\\smsdata.smf", true));
  }
  CMainFrame::SetPageCreator(0, +[]() -> CPageView* {
    auto* p = new smstest::PhonebookProbe();
    // The probe refuses to open the data file, which keeps the message page unloaded after Start.
    p->openResult = false;
    return smstest::g_phonebook = p;
  });
  Start();
  driver.ClearFailures();  // the refused data file's message and chooser
  ASSERT_FALSE(page->Store().IsLoaded());
  Write([&](CSenderDlg& d) {
    // Send is disabled here, so the message can just be saved.
    EXPECT_FALSE(d.GetDlgItem(CSenderDlg::kSendButton)->IsWindowEnabled());
    driver.SetText(*d.RecipientsCombo(), u"0171");
    driver.SetText(d.Editor(), u"new one");
    Press(d, CSenderDlg::kSaveButton);
  });
  CSmsStore onDisk;
  ASSERT_TRUE(onDisk.Load(u"\\smsdata.smf"));
  // Until the page has loaded, the new message must stay in memory. Writing the unloaded store to
  // disk would replace the old message with the new one.
  EXPECT_EQ(onDisk.Count(), 1u);  // not written over
  // Loading now has to join both sources: the old message goes to the Inbox and the unsaved one
  // stays in the Outbox.
  ASSERT_TRUE(page->OpenDataFile(u""));
  EXPECT_EQ(Texts(SMS_FOLDER_OUTBOX), std::vector<WString>{u"new one"});
  EXPECT_EQ(Texts(SMS_FOLDER_INBOX), std::vector<WString>{u"old one"});
  CSmsStore after;
  ASSERT_TRUE(after.Load(u"\\smsdata.smf"));
  // One old and one new message: the joined store was also written back to the file.
  EXPECT_EQ(after.Count(), 2u);
}

}  // namespace
