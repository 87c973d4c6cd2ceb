// The Call Log dialog: lists by type, newest first, delete with a question,
// and a call handed back to the dialer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/dialer/CCallLogDlg.h"
#include "app/dialer/CDialerLine.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/UiTextHooks.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

using platform::WString;
using ui::Step;

namespace {

// Runs the Call Log dialog against a log of four known calls and checks its rows, its menu,
// deletion and the hand-over to the dialer. DoModal does not return until the dialog closes, so a
// test first queues a Step with driver.Expect, whose Then body works on the open dialog. The
// fixture rebuilds the log for each test and fails one that leaves queued steps unused. Dates
// carry no year, since the order of the rows does not depend on it.
platform::LocalTime At(int month, int day, int hour, int minute) {
  platform::LocalTime t{};
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return t;
}

class CallLogDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallUiTextHooks(theTextStore);
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\windows"));
    // Removes the file an earlier test wrote, so that no old calls can be read back.
    std::filesystem::remove(*platform::ResolveDevicePath(CCallLog::kFilePath));
    log = std::make_unique<CCallLog>();
    // The calls are added neither in date order nor in its reverse, so the row test shows real
    // sorting. The missed call is the only one of its type.
    log->Add(CALL_DIALLED, u"Ann", u"111", At(12, 31, 23, 0), u"0:59");
    log->Add(CALL_DIALLED, u"", u"222", At(1, 1, 8, 0), u"");
    log->Add(CALL_DIALLED, u"Cy", u"333", At(3, 17, 9, 5), u"1:00:00");
    log->Add(CALL_MISSED, u"Dee", u"444", At(3, 17, 9, 6), u"");
  }
  void TearDown() override {
    EXPECT_TRUE(driver.Failures().empty());
    EXPECT_EQ(driver.PendingSteps(), 0u);
  }
  // Maps the visible rows back to the log: RowRecords gives indexes into the list of the current
  // type, in row order.
  std::vector<WString> Numbers(const CCallLogDlg& d) {
    std::vector<WString> out;
    const auto& list = *log->GetList(d.CurrentType());
    for (int i : d.RowRecords()) out.push_back(list[i].number);
    return out;
  }
  ui::Application app;
  ui::TestDriver driver;
  std::unique_ptr<CCallLog> log;
};

// Month, day, hour and minute decide; the year does not, so December
// comes after January.
TEST_F(CallLogDialog, RowsNewestFirstAndTypesSwitch) {
  // The step captures this pointer by reference; it is filled in after the dialog is built and
  // before DoModal runs the step.
  CCallLogDlg* dialog = nullptr;
  driver.Expect(Step::ForDialog(CCallLogDlg::kDialogId).Then([&](ui::Dialog&) {
    driver.Pump();
    EXPECT_EQ(Numbers(*dialog), (std::vector<WString>{u"111", u"333", u"222"}));
    EXPECT_TRUE(driver.SavePng(*dialog, ui::TestDriver::ArtifactPath("dialer_call_log")));
    // The message is posted, not sent, so it takes effect only in the Pump that follows.
    ui::Window::Post(dialog->GetSafeHwnd(), CCallLogDlg::kTypeChosen, CALL_MISSED, 0);
    driver.Pump();
    EXPECT_EQ(dialog->CurrentType(), CALL_MISSED);
    EXPECT_EQ(Numbers(*dialog), std::vector<WString>{u"444"});
  }).Press(ui::IDCANCEL));
  CCallLogDlg dlg(*log, nullptr, {});
  dialog = &dlg;
  dlg.DoModal();
}

// A name wider than its area keeps the characters that fit less three.
TEST_F(CallLogDialog, NamesWiderThanTheirAreaAreCutWithDots) {
  gdi::Bitmap picture(240, 40, 32);
  gdi::DC dc(&picture);
  const int width = CCallListCtrl::kNameWidth - CCallListCtrl::kTextInset;
  for (const WString& name : {WString(u"Ann"), WString(u"Maximiliane Alexandra Mustermann"), WString(40, u'W')}) {
    SCOPED_TRACE(platform::Utf16ToUtf8(name));
    WString cut = CCallListCtrl::CutToWidth(dc, name, width);
    if (dc.GetTextExtent(name).cx <= width) {
      EXPECT_EQ(cut, name);
      continue;
    }
    // If 20 characters fit, 17 are kept and three dots follow.
    int fit = dc.GetTextFit(name, width);
    EXPECT_EQ(cut, name.substr(0, static_cast<size_t>(fit - 3)) + u"...");
  }
}

// The Edit menu on the bar: Call and Send SMS need a data file, every item
// needs a selected row.
TEST_F(CallLogDialog, TheEditMenuOffersWhatTheSelectionAndTheDataFileAllow) {
  CCallLogDlg::Frame frame;
  // With no data file open, Call and Send SMS stay grey even while a row is selected.
  frame.isDataFileOpen = [] { return false; };
  auto states = [&](CCallLogDlg& d) {
    // The log is cleared so that only the menu opened by this tap is read, and the menu step is
    // queued before the tap that needs it.
    driver.ClearLog();
    driver.Expect(Step::ForMenu());
    CCeCommandBar2& bar = d.CommandBar();
    driver.TapScreen(bar, bar.ClientToScreen(bar.GetItemRect(0).Center()));
    // Entries with id 0 carry no command and are left out of the map.
    std::map<uint32_t, bool> enabled;
    for (const auto& e : driver.LogOf(ui::TestDriver::Event::Kind::Menu))
      for (const auto& item : e.menu)
        if (item.id) enabled[item.id] = !(item.state & ui::MF_GRAYED);
    return enabled;
  };
  using M = std::map<uint32_t, bool>;
  driver.Expect(Step::ForDialog(CCallLogDlg::kDialogId).Then([&](ui::Dialog& d) {
    auto& dlg = static_cast<CCallLogDlg&>(d);
    driver.Pump();  // the first row is selected
    EXPECT_EQ(states(dlg), (M{{CCallLogDlg::kDelete, true}, {CCallLogDlg::kDeleteAll, true}, {CCallLogDlg::kCall, false},
                              {CCallLogDlg::kSendSms, false}, {CCallLogDlg::kUseNumber, true}}));
    // Index -1 addresses all rows at once, so this clears the selection.
    dlg.CallList().SetItemState(-1, 0, ui::LVIS_SELECTED);
    EXPECT_EQ(states(dlg), (M{{CCallLogDlg::kDelete, false}, {CCallLogDlg::kDeleteAll, false}, {CCallLogDlg::kCall, false},
                              {CCallLogDlg::kSendSms, false}, {CCallLogDlg::kUseNumber, false}}));
  }).Press(ui::IDCANCEL));
  CCallLogDlg dlg(*log, nullptr, frame);
  dlg.DoModal();
}

TEST_F(CallLogDialog, DeleteAsksAndCallHandsTheNumberOver) {
  CDialerLine line;
  int dials = 0;
  CCallLogDlg::Frame frame;
  frame.dial = [&] { ++dials; };
  CCallLogDlg* dialog = nullptr;
  driver.Expect(Step::ForDialog(CCallLogDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.Pump();  // the first row, "111", is selected
    // SendMessage returns only after the command is handled, question included, so the answer has
    // to be queued first.
    driver.Expect(Step::ForMessage(kTextDeleteQuestion).Answer(ui::IDNO));
    d.SendMessage(ui::WM_COMMAND, CCallLogDlg::kDelete, 0);
    EXPECT_EQ(log->GetList(CALL_DIALLED)->size(), 3u);
    driver.Expect(Step::ForMessage(kTextDeleteQuestion).Answer(ui::IDYES));
    d.SendMessage(ui::WM_COMMAND, CCallLogDlg::kDelete, 0);
    EXPECT_EQ(Numbers(*dialog), (std::vector<WString>{u"333", u"222"}));
    // Deleting "111" leaves "333" as the first row, and that is the number dialled. Call ends the
    // dialog itself, so this step presses no button.
    d.SendMessage(ui::WM_COMMAND, CCallLogDlg::kCall, 0);
  }));
  CCallLogDlg dlg(*log, &line, frame);
  dialog = &dlg;
  EXPECT_EQ(dlg.DoModal(), CCallLogDlg::kCallResult);
  EXPECT_EQ(dials, 1);
  EXPECT_EQ(line.GetNumber(), u"333");
  EXPECT_EQ(line.GetState(), DS_HANDED_OVER);
  // The deletion is in the file already.
  CCallLog reread;
  reread.Load();
  EXPECT_EQ(reread.GetList(CALL_DIALLED)->size(), 2u);
}

}  // namespace
