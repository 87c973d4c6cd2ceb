// The dialer's SpeedDial and Options dialogs, driven as a user does and kept
// as PNG pictures.
#include <gtest/gtest.h>

#include "app/dialer/CDialerLine.h"
#include "app/dialer/CDialerOptionsDlg.h"
#include "app/dialer/CSpeedDialDlg.h"
#include "app/dialer/DialerRegistry.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/UiTextHooks.h"
#include "drivers/core/dRegKey.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/TestDriver.h"

using ui::Step;

namespace {

// Runs the two dialogs modally and plays the user through steps queued on the test driver. A step
// must be queued before whatever opens its dialog or message, because DoModal returns only after
// the dialog closes; the handlers therefore run inside DoModal and may queue further steps
// themselves. SetUp deletes the dialer's registry keys so that each test starts from nothing
// stored, and TearDown fails a test whose driver reported an error or still holds a step that was
// never used.
class DialerDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallUiTextHooks(theTextStore);
    for (const char16_t* k : {kSpeedDialKey, kPrefixKey, kHeadsetKey, kKeyToneKey, kKalumoKey}) dRegKey::deleteKey(k);
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
  ui::Application app;
  ui::TestDriver driver;
};

TEST_F(DialerDialogs, SpeedDialAddsChecksAndModifies) {
  CSpeedDialList list;
  list.Add(u"Home", u"0301234");
  driver.Expect(Step::ForDialog(CSpeedDialDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto* name = d.GetDlgItemAs<ui::Edit>(CSpeedDialDlg::kNameEdit);
    auto* number = d.GetDlgItemAs<ui::Edit>(CSpeedDialDlg::kNumberEdit);
    auto* rows = d.GetDlgItemAs<ui::ListControl>(CSpeedDialDlg::kList);
    ASSERT_TRUE(name && number && rows);
    EXPECT_FALSE(d.GetDlgItem(CSpeedDialDlg::kDelete)->IsWindowEnabled());
    // A letter in the number is reported and taken out.
    driver.Expect(Step::ForMessage(kTextOnlyDialChars).Answer(ui::IDOK));
    driver.SetText(*number, u"12x");
    EXPECT_EQ(number->GetWindowText(), u"12");
    // No name: refused.
    driver.Expect(Step::ForMessage(kTextNameEmpty).Answer(ui::IDOK));
    driver.Click(*d.GetDlgItem(CSpeedDialDlg::kAdd));
    // The refused Add leaves the list alone and the number in its edit, which is why the next Add
    // needs just a name.
    EXPECT_EQ(rows->GetItemCount(), 1);
    driver.SetText(*name, u"Office");
    driver.Click(*d.GetDlgItem(CSpeedDialDlg::kAdd));
    ASSERT_EQ(rows->GetItemCount(), 2);
    // Column 0 holds the name and column 1 the number.
    EXPECT_EQ(rows->GetItemText(1, 1), u"12");
    // A successful Add clears the name edit for the next entry.
    EXPECT_EQ(name->GetWindowText(), u"");
    // Choosing a row fills the edits; Modify replaces it.
    driver.TapListItem(*rows, 0);
    EXPECT_TRUE(d.GetDlgItem(CSpeedDialDlg::kModify)->IsWindowEnabled());
    EXPECT_EQ(name->GetWindowText(), u"Home");
    driver.SetText(*name, u"Flat");
    driver.Click(*d.GetDlgItem(CSpeedDialDlg::kModify));
    EXPECT_EQ(rows->GetItemText(0, 0), u"Flat");
  }).Snapshot("dialer_speed_dial").Press(ui::IDCANCEL));
  CSpeedDialDlg dlg(list);
  dlg.DoModal();
  // The dialog was left with Cancel, yet both changes are in the list: Add and Modify work on it
  // directly and Cancel does not take them back.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetAt(0)->name, u"Flat");
}

TEST_F(DialerDialogs, SpeedDialHoldsTenEntries) {
  CSpeedDialList list;
  // Repeats the same name and number, so the list must accept duplicates to fill up.
  for (int i = 0; i < CSpeedDialList::kMaxEntries; ++i) list.Add(u"n", u"1");
  driver.Expect(Step::ForDialog(CSpeedDialDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItem(CSpeedDialDlg::kNameEdit), u"Eleven");
    driver.SetText(*d.GetDlgItem(CSpeedDialDlg::kNumberEdit), u"11");
    driver.Expect(Step::ForMessage(kTextSpeedDialFull).Answer(ui::IDOK));
    driver.Click(*d.GetDlgItem(CSpeedDialDlg::kAdd));
    // Even when the list is full, the name edit is cleared after the message.
    EXPECT_EQ(d.GetDlgItemText(CSpeedDialDlg::kNameEdit), u"");
  }).Press(ui::IDCANCEL));
  CSpeedDialDlg dlg(list);
  dlg.DoModal();
  EXPECT_EQ(list.GetCount(), CSpeedDialList::kMaxEntries);
}

TEST_F(DialerDialogs, OptionsWriteAtOnceOnOkAndCancelChangesNothing) {
  CDialerLine line;
  driver.Expect(Step::ForDialog(CDialerOptionsDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItem(CDialerOptionsDlg::kPrefixEdit), u"0");
    // The clicks toggle. With the keys deleted in SetUp the boxes start unticked, so one click
    // each ends in the 1 checked below.
    driver.Click(*d.GetDlgItem(CDialerOptionsDlg::kHeadset));
    driver.Click(*d.GetDlgItem(CDialerOptionsDlg::kLastFirst));
  }).Snapshot("dialer_options").Press(ui::IDOK));
  CDialerOptionsDlg dlg(line);
  EXPECT_EQ(dlg.DoModal(), static_cast<intptr_t>(ui::IDOK));
  EXPECT_EQ(ReadRegDword(kPrefixKey, u"Used"), 1u);
  EXPECT_EQ(ReadRegDword(kHeadsetKey, u"handset"), 1u);
  // The fallback 7 tells a stored 0 from a value that was not written at all.
  EXPECT_EQ(ReadRegDword(kKeyToneKey, u"tone", 7), 0u);
  EXPECT_EQ(ReadRegDword(kKalumoKey, u"NameOrder"), 1u);
  // OK also updates the line object, not just the registry.
  EXPECT_TRUE(line.Headset().Get());

  driver.Expect(Step::ForDialog(CDialerOptionsDlg::kDialogId).Then([&](ui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(CDialerOptionsDlg::kPrefixEdit), u"0");
    EXPECT_EQ(d.GetDlgItemAs<ui::Button>(CDialerOptionsDlg::kLastFirst)->GetCheck(), 1);
    driver.SetText(*d.GetDlgItem(CDialerOptionsDlg::kPrefixEdit), u"");
  }).Press(ui::IDCANCEL));
  // A new dialog object, so the values its handler sees come from what the first one stored. It
  // empties the prefix and cancels, and the line must still have "0".
  CDialerOptionsDlg again(line);
  again.DoModal();
  EXPECT_EQ(line.DialPrefix().GetPrefix(), u"0");
}

}  // namespace
