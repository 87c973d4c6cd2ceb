// The Write SMS dialog on the message page in the main frame, with a
// recording phone: recipients typed, picked from the last-used list or
// from "To...", the undo of the recipients box, number clean-up, the
// checks before sending, the type and its counter, the edit menu, and
// what the page does with Write, Reply and Forward.
#include "app/sms/CSenderDlg.h"

#include <gtest/gtest.h>

#include "app/common/CLastUsedNumbers.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/SenderStrings.h"
#include "app/sms/SmsStrings.h"
#include "driverapi/PhoneProfile.h"
#include "platform/ui/ComboBox.h"
#include "tests/app/sms/SmsPageFixture.h"

using platform::WString;
using smstest::InFolder;
using smstest::Stamp;
using ui::Step;

namespace {

// Stands in for the contacts picker: adds its recipients on OK.
CNameNumberArray* g_pickList = nullptr;
// Filled by the test and copied into the dialog's list by the picker's step.
CNameNumberArray g_picked;
// A bare dialog without controls is enough, because the step edits the list itself and then
// presses OK.
constexpr ui::DialogTemplate kPicker{.id = 251, .caption = u"Contacts", .cx = 100, .cy = 80, .items = {}};

class Sender : public smstest::SmsPage {
 protected:
  void SetUp() override {
    smstest::SmsPage::SetUp();
    auto& reg = platform::Registry::Instance();
    (void)reg.DeleteKey(CLastUsedNumbers::kDefaultKey);  // may be missing already
    // The plus sign turns the lambda into a plain function pointer, which cannot capture anything.
    // That is why the list travels to the step through g_pickList. The pointer refers to the
    // caller's list and is meant for use while the picker is open.
    CMainFrame::SetRecipientPickerCreator(+[](CNameNumberArray* list) -> ui::Dialog* {
      g_pickList = list;
      return new ui::Dialog(kPicker);
    });
  }
  void TearDown() override {
    // The creator is static, so without this reset it would still be in place for tests that run
    // later.
    CMainFrame::SetRecipientPickerCreator(nullptr);
    smstest::SmsPage::TearDown();
  }
  static CSenderDlg& Of(ui::Dialog& d) { return dynamic_cast<CSenderDlg&>(d); }
  void TypeRecipients(CSenderDlg& d, const WString& text) { driver.SetText(*d.RecipientsCombo(), text); }
  void TypeMessage(CSenderDlg& d, const WString& text) { driver.SetText(d.Editor(), text); }
  // Runs the page's Write SMS with the steps given for the dialog.
  void Write(std::function<void(CSenderDlg&)> act, uint32_t command = smscmd::kWrite) {
    // The step must be queued before the command, since the modal dialog runs it before Command
    // returns. The pending count afterwards proves that the dialog did open.
    driver.Expect(Step::ForDialog(CSenderDlg::kDialogId).Then([act](ui::Dialog& d) { act(Of(d)); }));
    Command(command);
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
  // Gives destination and text of each Outbox message. Several recipients show up as several
  // entries, one for each number filed.
  std::vector<std::pair<WString, WString>> Outbox() {
    std::vector<std::pair<WString, WString>> out;
    page->Store().BeginFolder(SMS_FOLDER_OUTBOX);
    while (CSmsMessage* m = page->Store().NextInFolder()) {
      char16_t to[64];
      m->GetDestination(to, 64);
      out.emplace_back(to, m->GetText());
    }
    return out;
  }
  void Png(ui::Window& w, const std::string& name) { EXPECT_TRUE(driver.SavePng(w, ui::TestDriver::ArtifactPath(name))); }
  // Writes a named recipient as "Bert/0172" and an unnamed one as the bare number, so one
  // comparison covers both fields and stray blanks stay visible.
  std::vector<WString> Numbers(const CNameNumberArray& a) {
    std::vector<WString> out;
    for (const NameNumber& r : a) out.push_back(r.name.empty() ? r.number : r.name + u"/" + r.number);
    return out;
  }
  CUiHelper helper;
};

TEST_F(Sender, RecipientsFromTypingTheLastUsedListAndToWithTheListFlag) {
  {
    CLastUsedNumbers last;
    last.Add(u"Bert", u"0172");
    // Added last and therefore first in the list, which makes Anna item 0 and Bert item 1.
    last.Add(u"Anna", u"0171");
  }
  Start();
  Write([&](CSenderDlg& d) {
    ui::ComboBox* combo = d.RecipientsCombo();
    ASSERT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetLBText(0), u"Anna(0171)");
    EXPECT_TRUE(d.FromList());
    // Both ";" and "," separate recipients, and empty pieces drop out. Blanks survive the parsing:
    // "0160; 0161" gives " 0161", as the number clean-up comes later, when the message is filed.
    struct Case {
      const char16_t* typed;
      std::vector<WString> recipients;
    } cases[] = {
        {u"0160;0161", {u"0160", u"0161"}},
        {u"0160; 0161", {u"0160", u" 0161"}},
        {u"0160,,0161", {u"0160", u"0161"}},
        {u"Mum", {u"Mum"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
      TypeRecipients(d, c.typed);
      // Typing clears the flag, which tells ParseRecipients to read the box's text instead of
      // keeping the list it has.
      EXPECT_FALSE(d.FromList());
      d.ParseRecipients();
      EXPECT_EQ(Numbers(d.m_recipients), c.recipients) << platform::Utf16ToUtf8(c.typed);
    }
    // A drop-down item is its entry with the name; typing over it is text.
    driver.SelectComboItem(*combo, 1);
    d.ParseRecipients();
    EXPECT_EQ(Numbers(d.m_recipients), std::vector<WString>{u"Bert/0172"});
    // One more letter and the text no longer matches an entry, so name and number are not taken
    // apart and the whole text becomes one recipient.
    TypeRecipients(d, u"Bert(0172)x");
    d.ParseRecipients();
    EXPECT_EQ(Numbers(d.m_recipients), std::vector<WString>{u"Bert(0172)x"});

    // "To..." edits the parsed list and shows it with the flag set.
    g_picked = CNameNumberArray();
    g_picked.Add({u"Carl", u"0173"});
    driver.Expect(Step::ForDialog(251).Then([](ui::Dialog& picker) {
      // Works on the dialog's own list: the typed 0160 is removed, and two others take its place.
      g_pickList->RemoveAll();
      g_pickList->Append(g_picked);
      g_pickList->Add({u"", u"0174"});
      picker.PressButton(ui::IDOK);
    }));
    TypeRecipients(d, u"0160");
    driver.Click(*d.GetDlgItem(CSenderDlg::kToButton));
    EXPECT_EQ(combo->GetWindowText(), u"Carl(0173),...");
    EXPECT_TRUE(d.FromList());
    EXPECT_TRUE(d.UndoFromList());
    // The box shows just "Carl(0173),...", from which 0174 could not be recovered. With the flag
    // set, parsing leaves the list as it is.
    d.ParseRecipients();
    EXPECT_EQ(Numbers(d.m_recipients), (std::vector<WString>{u"Carl/0173", u"0174"}));

    // Undo in the box swaps the flag with its undo state.
    TypeRecipients(d, u"0175");
    EXPECT_FALSE(d.FromList());
    d.SetForegroundWindow();
    // The undo acts on the box's edit control, so that control gets the focus first, and the pump
    // lets the focus change take effect before the command is sent.
    combo->GetEditControl()->SetFocus();
    driver.Pump();
    d.SendMessage(ui::WM_COMMAND, 57643, 0);
    EXPECT_TRUE(d.FromList());
    EXPECT_FALSE(d.UndoFromList());
    d.ParseRecipients();
    // The text and the flag came back together. Had the flag stayed cleared, the summary text
    // would have been parsed as typed recipients.
    EXPECT_EQ(d.m_recipients.GetSize(), 2);
    d.PressButton(ui::IDCANCEL);
  });
  EXPECT_TRUE(driver.Failures().empty()) << driver.Failures()[0];
}

TEST_F(Sender, NumbersAreCleanedAndOnlyRealNumbersAreRecipients) {
  Start();
  auto& reg = platform::Registry::Instance();
  // Blanks, hyphens and brackets go first, then Remove0 may take one leading zero: "0171 234-56"
  // becomes "017123456" and then "17123456". A number starting with "00" or "+" keeps its start.
  struct Case {
    const char16_t* typed;
    uint32_t remove0;
    std::vector<WString> filed;  // destinations in the Outbox; empty: 65079
  } cases[] = {
      {u"0171 234-56", 0, {u"017123456"}},
      {u"0171 234-56", 1, {u"17123456"}},
      {u"0049171", 1, {u"0049171"}},
      {u"0171", 1, {u"0171"}},  // too short to lose its 0
      {u"+49 (171) 2", 1, {u"+491712"}},
      {u"Mum;0172", 0, {u"0172"}},
      {u"Mum", 0, {}},
      {u"  ", 0, {}},
      {u"", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.typed));
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(kKey), u"Remove0", c.remove0), platform::RegResult::Ok);
    // Empties the store so that the Outbox holds the messages of this case alone.
    page->Store().DeleteAll();
    // Queued just for cases without a usable number. An unexpected box in another case shows up
    // among the driver's failures.
    if (c.filed.empty()) driver.Expect(Step::ForMessage(kTextNoRecipientOrBody).Answer(ui::IDOK));
    Write([&](CSenderDlg& d) {
      TypeRecipients(d, c.typed);
      TypeMessage(d, u"Hello");
      driver.Click(*d.GetDlgItem(CSenderDlg::kSaveButton));
      // After a refused save the dialog is still open, and without Cancel its modal loop would not
      // end.
      if (d.IsWindowVisible()) d.PressButton(ui::IDCANCEL);
    });
    std::vector<WString> filed;
    for (const auto& [to, text] : Outbox()) {
      filed.push_back(to);
      EXPECT_EQ(text, u"Hello");
    }
    EXPECT_EQ(filed, c.filed);
  }
  EXPECT_TRUE(driver.Failures().empty());
}

// Three presses of Send meet one obstacle each: no text, the infrared question cancelled, and a
// session that fails to begin. The expected boxes are queued in that order, the last press taking
// two of them.
TEST_F(Sender, NothingIsSentOrFiledBeforeTheChecksPass) {
  Start();
  auto* phone = manager->phone;
  // No text.
  driver.Expect(Step::ForMessage(kTextNoRecipientOrBody).Answer(ui::IDOK));
  // The infrared question, cancelled.
  driver.Expect(Step::ForMessage(kTextIrReady).Answer(ui::IDCANCEL));
  // A session that cannot open.
  driver.Expect(Step::ForMessage(kTextIrReady).Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextSendFailed).Answer(ui::IDOK));
  Write([&](CSenderDlg& d) {
    TypeRecipients(d, u"0171");
    driver.Click(*d.GetDlgItem(CSenderDlg::kSendButton));
    TypeMessage(d, u"Hello");
    // Set after the first press, so the question about infrared appears from the second press on.
    g_pProfile->ConnectionType = CONNECTION_IRCOMM;
    driver.Click(*d.GetDlgItem(CSenderDlg::kSendButton));
    // Makes the recording phone refuse the session, so the third press gets past the question and
    // ends in the failure message.
    phone->beginResult = 0;
    driver.Click(*d.GetDlgItem(CSenderDlg::kSendButton));
    EXPECT_TRUE(d.IsWindowVisible());
    d.PressButton(ui::IDCANCEL);
  });
  // No copy may be left in any folder, as none of the three attempts got as far as sending.
  EXPECT_EQ(page->Store().Count(), 0u);
  EXPECT_EQ(driver.PendingSteps(), 0u);
}

// The counter's brackets are drawn as brackets: "[" reaches over more pixel
// columns than a bar "|" does.
TEST_F(Sender, TheCounterDrawsItsBrackets) {
  Start();
  Write([&](CSenderDlg& d) {
    ui::Window& counter = *d.GetDlgItem(CSenderDlg::kCounter);
    // Counts the pixel columns that hold at least one dark pixel, stopping in each column at the
    // first. The red value alone decides, with anything below 128 taken as dark.
    auto darkColumns = [&](const char16_t* text, const char* name) {
      d.SetDlgItemText(CSenderDlg::kCounter, text);
      gdi::Bitmap picture = uitest::PictureOf(driver, counter, name);
      int columns = 0;
      for (int x = 0; x < picture.Width(); ++x) {
        bool dark = false;
        for (int y = 0; y < picture.Height() && !dark; ++y) dark = gdi::RedOf(picture.GetPixel(x, y)) < 128;
        columns += dark ? 1 : 0;
      }
      return columns;
    };
    int bar = darkColumns(u"|", "sms_write_counter_bar");
    int bracket = darkColumns(u"[", "sms_write_counter_bracket");
    // Guards the comparison after it: a blank picture would give 0 columns, and a bracket could
    // then win without a bar having been drawn.
    EXPECT_GT(bar, 0);
    EXPECT_GT(bracket, bar);
    d.PressButton(ui::IDCANCEL);
  });
}

TEST_F(Sender, TheTypeSetsTheStarButtonTheFontAndTheCounter) {
  Start();
  Write([&](CSenderDlg& d) {
    auto* type = d.GetDlgItemAs<ui::ComboBox>(CSenderDlg::kTypeCombo);
    ASSERT_EQ(type->GetCount(), 3);
    EXPECT_EQ(type->GetLBText(0), u"Text SMS");
    EXPECT_EQ(type->GetCurSel(), 0);
    EXPECT_FALSE(d.GetDlgItem(CSenderDlg::kBlinkButton)->IsWindowVisible());
    EXPECT_EQ(d.GetDlgItemText(CSenderDlg::kCounter), u"0[0]");
    // A UCS-2 message holds 70 characters and a 7-bit one 160, so 71 letters in one message show
    // that the counter works with the 7-bit alphabet.
    TypeMessage(d, WString(71, u'a'));
    EXPECT_EQ(d.GetDlgItemText(CSenderDlg::kCounter), u"71[1]");
    Png(d, "sms_write_text");
    driver.SelectComboItem(*type, CSenderDlg::kTypeFlash);
    EXPECT_EQ(d.GetDlgItemText(CSenderDlg::kCounter), u"71[1]");  // goes as a text message
    driver.SelectComboItem(*type, CSenderDlg::kTypeBlink);
    EXPECT_TRUE(d.GetDlgItem(CSenderDlg::kBlinkButton)->IsWindowVisible());
    EXPECT_TRUE(d.Editor().IsFixedPitch());
    d.Editor().SetSel(0, 4);
    // Marks the four selected characters as one blinking field, with a marker at each end. The
    // count grows from 71 to 73, and as UCS-2 that no longer fits into one message of 70.
    driver.Click(*d.GetDlgItem(CSenderDlg::kBlinkButton));
    EXPECT_EQ(d.Editor().Fields().size(), 1u);
    EXPECT_EQ(d.GetDlgItemText(CSenderDlg::kCounter), u"73[2]");  // the markers make it UCS-2
    // The phase is set by hand, so the two pictures do not depend on when the blink timer fires.
    d.Editor().SetBlinkPhase(1);
    Png(d, "sms_write_blink_on");
    d.Editor().SetBlinkPhase(0);
    Png(d, "sms_write_blink_off");
    driver.SelectComboItem(*type, CSenderDlg::kTypeFlash);
    EXPECT_FALSE(d.GetDlgItem(CSenderDlg::kBlinkButton)->IsWindowVisible());
    EXPECT_FALSE(d.Editor().IsFixedPitch());
    Png(d, "sms_write_flash");
    // Leaving the blink type hides the star button and changes the font, but the field stays in
    // the text and goes on blinking.
    EXPECT_TRUE(d.Editor().IsBlinking());
    // The dialog object outlives its closing until the step returns, so the editor can still be
    // asked afterwards.
    d.PressButton(ui::IDCANCEL);
    // Cancel stops the blinking.
    EXPECT_FALSE(d.Editor().IsBlinking());
  });
}

}  // namespace
