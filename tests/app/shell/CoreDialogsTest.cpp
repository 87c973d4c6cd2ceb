/*
 * Runs the shell's dialogs, combo boxes, lists and letter bar against a scripted user. A dialog
 * test queues a step with Expect before it calls DoModal, because DoModal blocks and the step acts
 * on the dialog from inside that call. Checks within a step see the living dialog, and checks
 * after DoModal see what it left behind. Progress tests also run a worker thread, which shares
 * atomic flags with the step and the dialog's routines. The registry, the clock scale and the text
 * store outlive a single dialog, so several tests put them back.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "app/shell/CAboutDlg.h"
#include "app/shell/CGsmOperatorTable.h"
#include "app/shell/CLetterBar.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/pim/ContactStore.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Resources.h"
#include "platform/ui/TestDriver.h"
#include "tests/platform/text/TextFileFixtures.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/TestSupport.h"

using platform::WString;

namespace {

// Members are built in the order written and destroyed in reverse, so the driver and the helper
// are gone before the application object.
class CoreDialogs : public ::testing::Test {
 protected:
  // The scale belongs to the whole process, so TearDown sets it back to 1 for tests outside this
  // fixture.
  void SetUp() override { platform::Clock::SetScale(0.02); }
  void TearDown() override {
    platform::Clock::SetScale(1);
    // Problems the driver has collected become test failures here; the message shows the first of
    // them.
    EXPECT_TRUE(driver_.Failures().empty()) << (driver_.Failures().empty() ? "" : driver_.Failures()[0]);
  }
  ui::Application app_;
  ui::TestDriver driver_;
  CUiHelper helper_;
};

// The worker's return value becomes job.result and its return closes the dialog with IDOK. Nobody
// asks for a cancel on this path, so cancelRequested stays 0.
TEST_F(CoreDialogs, WorkerThatFinishesClosesTheDialog) {
  // The timer routine writes this while the worker reads it, hence atomic. It is declared before
  // the dialog so that it outlives it.
  std::atomic<int> timerCalls{0};
  CSyncProgressDlg dlg;
  dlg.job.operation = 101;
  dlg.job.timerRoutine = [&](CSyncProgressDlg&) { ++timerCalls; };
  dlg.job.workerRoutine = [&](CSyncProgressDlg& d) {
    d.SetStatusText(u"Reading the phonebook");
    // Until the timer has run at start and once more; bounded, so a timer
    // that never runs fails below instead of hanging.
    testsupport::WaitUntil([&] { return timerCalls >= 2; }, std::chrono::seconds(5));
    return 7;
  };
  // This step presses nothing, so the IDOK below has to come from the worker finishing.
  driver_.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(10000));
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(dlg.job.result, 7);
  EXPECT_FALSE(dlg.IsWorkerRunning());
  EXPECT_EQ(dlg.job.cancelRequested, 0);
  EXPECT_GE(timerCalls, 2);  // at start and from the 500 ms timer
}

// Pressing the button first shows the quitting text, then runs cancelRoutine, then waits for the
// worker. The worker may still call into the dialog during that wait: a call that needs an answer
// gets its fallback value, here -1, and a status text must not block it.
TEST_F(CoreDialogs, CancelWaitsForTheWorkerWithoutBlockingIt) {
  std::atomic<bool> aborted{false};
  WString statusAtCancel;
  intptr_t uiCallResult = 0;
  CSyncProgressDlg dlg;
  dlg.job.workerRoutine = [&](CSyncProgressDlg& d) {
    while (!aborted) platform::Clock::Sleep(10);
    // A worker that needs the user-interface thread while the dialog waits
    // for it (a conflict dialog) is refused instead of hanging both.
    uiCallResult = ui::CallOnUiThread([] { return intptr_t{1}; }, -1);
    d.SetStatusText(u"late text from the worker");
    // The worker stays busy for a while after the abort, so a button that returned early would
    // still find it running.
    platform::Clock::Sleep(300);
    return 3;
  };
  dlg.job.cancelRoutine = [&](CSyncProgressDlg& d) {
    // Read before the abort flag is set, which shows that the user sees the new status while the
    // worker is still at work.
    statusAtCancel = d.GetDlgItemText(CSyncProgressDlg::kStatusId);
    aborted = true;
  };
  driver_.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).Snapshot("sync_progress").Then([&](ui::Dialog& d) {
    EXPECT_TRUE(dlg.IsWorkerRunning());
    d.PressButton(ui::IDOK);
    // The button returns only after the worker cleared running.
    EXPECT_FALSE(dlg.IsWorkerRunning());
  }));
  // A cancelled run also ends with IDOK and keeps the worker's result, so cancelRequested is what
  // tells it from a normal finish.
  EXPECT_EQ(dlg.DoModal(), ui::IDOK);
  EXPECT_EQ(statusAtCancel, u"Quitting...");
  EXPECT_EQ(dlg.job.cancelRequested, 1);
  EXPECT_EQ(dlg.job.result, 3);
  EXPECT_EQ(uiCallResult, -1);
  driver_.Pump();  // the worker's late text finds no dialog: dropped
}

TEST_F(CoreDialogs, ProgressRangeAndAnimationPlaces) {
  // The step counter is shared by all progress dialogs, so one shown earlier would shift the
  // places expected below.
  CSyncProgressDlg::ResetAnimationStep();
  // Keeps the worker alive, and with it the dialog, until the checks are through.
  std::atomic<bool> done{false};
  CSyncProgressDlg dlg;
  dlg.job.workerRoutine = [&](CSyncProgressDlg&) {
    while (!done) platform::Clock::Sleep(10);
    return 0;
  };
  std::vector<int> places;
  driver_.Expect(ui::Step::ForDialog(CSyncProgressDlg::kDialogId).Then([&](ui::Dialog& d) {
    // The arguments are lower end, upper end and position. A range of 5 to 5 has no length, so its
    // lower end moves down to 4, and position 9 is held at the upper end, 5.
    dlg.SetProgress(5, 5, 9);
    auto* bar = d.GetDlgItemAs<ui::ProgressBar>(CSyncProgressDlg::kProgressId);
    ASSERT_NE(bar, nullptr);
    int lo = 0, hi = 0;
    bar->GetRange(lo, hi);
    EXPECT_EQ(lo, 4);
    EXPECT_EQ(hi, 5);
    EXPECT_EQ(bar->GetPos(), 5);
    // A position below the range is held at its lower end.
    dlg.SetProgress(0, 100, -3);
    EXPECT_EQ(bar->GetPos(), 0);

    const CTransferAnimWnd& anim = dlg.Animation();
    ASSERT_TRUE(anim.IsAlive());
    std::vector<int> lefts;
    for (int i = 0; i < 3; ++i) {
      dlg.StepAnimation(true);
      lefts.push_back(anim.MarkerRect().left);
    }
    // Places 3, 1, 2: the marker goes to the far end first, then round.
    EXPECT_GT(lefts[0], lefts[2]);
    EXPECT_GT(lefts[2], lefts[1]);
    EXPECT_EQ(CSyncProgressDlg::AnimationStep(), 3);
    EXPECT_LT(anim.LeftRect().right, anim.MarkerRect().left);
    // This must come before the button, which waits for the worker to return.
    done = true;
    d.PressButton(ui::IDOK);
  }));
  dlg.DoModal();
}

// Text 65280 decides whether the box has a link: the built-in "void" hides it, and a language file
// that supplies an address shows it.
TEST_F(CoreDialogs, AboutBoxLinkRules) {
  {
    // The block destroys the first dialog before the texts and the version change for the second.
    CAboutDlg about;
    driver_.Expect(ui::Step::ForDialog(CAboutDlg::kDialogId).Snapshot("about_void").Then([&](ui::Dialog& d) {
      ui::Window* link = d.GetDlgItem(CAboutDlg::kLinkId);
      ASSERT_NE(link, nullptr);
      EXPECT_FALSE(link->IsWindowVisible());  // built-in "void": no link
      EXPECT_FALSE(about.HasHyperLink());
      // The program icon is drawn.
      auto icon = ui::Resources::LoadBitmap(CAboutDlg::kIconId);
      ASSERT_TRUE(icon);
      EXPECT_EQ(icon->Width(), 32);
      ui::Window* shown = nullptr;
      // Static controls share the id IDC_STATIC, so the icon has to be found by its style as well.
      for (ui::Window* c : d.GetChildren())
        if ((c->GetStyle() & ui::SS_TYPEMASK) == ui::SS_ICON && c->GetDlgCtrlID() == ui::IDC_STATIC) shown = c;
      ASSERT_NE(shown, nullptr);
      gdi::Bitmap picture = uitest::PictureOf(driver_, *shown, "about_icon");
      // The icon covers 1024 pixels, and more than 200 must differ from white, so a control that
      // drew nothing fails.
      EXPECT_GT(uitest::PixelsUnlike(picture, {0, 0, 32, 32}, gdi::Rgb(255, 255, 255)), 200);
      d.PressButton(ui::IDOK);
    }));
    EXPECT_EQ(about.DoModal(), ui::IDOK);
  }
  auto& reg = platform::Registry::Instance();
  // The version line takes its number from this value.
  EXPECT_EQ(reg.SetString(*reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo"), u"Version", u"2.0"), platform::RegResult::Ok);
  auto language =
      textfixtures::WriteDeviceFile("about.txt", textfixtures::Utf16Bytes(u"[Common]\r\n[String]\r\n65280,www.kalumo.example\r\n"));
  ASSERT_TRUE(theTextStore.Open(language));
  CAboutDlg about;
  driver_.Expect(ui::Step::ForDialog(CAboutDlg::kDialogId).Snapshot("about_link").Then([&](ui::Dialog& d) {
    ui::Window* link = d.GetDlgItem(CAboutDlg::kLinkId);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsWindowVisible());
    EXPECT_EQ(link->GetWindowText(), u"www.kalumo.example");
    EXPECT_TRUE(about.HasHyperLink());
    EXPECT_EQ(d.GetDlgItemText(CAboutDlg::kVersionId), u"Kalumo Pro Version 2.0");
    d.PressButton(ui::IDOK);
  }));
  EXPECT_EQ(about.DoModal(), ui::IDOK);
  // The store is global, so closing it brings the built-in texts back for later tests.
  theTextStore.Close();
}

// The request exists before the dialog opens and the step presses nothing, so the dialog has to
// notice the key itself. It answers IDCANCEL, as if the user had declined. The key is removed
// afterwards because it would close later dialogs as well.
TEST_F(CoreDialogs, DialogsGiveWayToAnExternalRequest) {
  EXPECT_TRUE(platform::Registry::Instance().CreateKey(kDialerOidKey));
  CAboutDlg about;
  driver_.Expect(ui::Step::ForDialog(CAboutDlg::kDialogId).LetRun(5000));
  EXPECT_EQ(about.DoModal(), ui::IDCANCEL);
  (void)platform::Registry::Instance().DeleteKey(kDialerOidKey);  // may be missing already
}

TEST_F(CoreDialogs, FilterCombos) {
  ui::Window parent;
  ASSERT_TRUE(parent.Create(u"parent", ui::WS_POPUP, {0, 0, 240, 300}, nullptr, 0));
  ui::ComboBox combo;
  ASSERT_TRUE(combo.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::CBS_DROPDOWNLIST, {0, 0, 200, 200}, &parent, 10));
  // Collects each entry with its item data, the number that stands for the chosen filter.
  auto texts = [&] {
    std::vector<std::pair<WString, uintptr_t>> out;
    for (int i = 0; i < combo.GetCount(); ++i) out.emplace_back(combo.GetLBText(i), combo.GetItemData(i));
    return out;
  };
  helper_.FillFilterCombo(combo, CUiHelper::FILTER_MEDIA, false, true, true);
  EXPECT_EQ(texts(), (std::vector<std::pair<WString, uintptr_t>>{
                         {u"All", 50}, {u"Phone", 100}, {u"SIM Card", 200}, {u"Contacts", 250}}));
  EXPECT_EQ(combo.GetCurSel(), 0);
  // The last two flags add one pair of entries, so with both off two of the four remain. The count
  // also shows that a refill drops the old entries.
  helper_.FillFilterCombo(combo, CUiHelper::FILTER_MEDIA, false, false, false);
  EXPECT_EQ(combo.GetCount(), 2);

  auto& reg = platform::Registry::Instance();
  // Each value under this key is one group: its name becomes the entry and its number the item
  // data. Family (3) comes before Work (1), so the numbers do not set the order.
  auto groups = reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo\\Group");
  EXPECT_EQ(reg.SetDword(*groups, u"Family", 3), platform::RegResult::Ok);
  EXPECT_EQ(reg.SetDword(*groups, u"Work", 1), platform::RegResult::Ok);
  helper_.FillFilterCombo(combo, CUiHelper::FILTER_GROUPS, true, false, false);
  EXPECT_EQ(texts(), (std::vector<std::pair<WString, uintptr_t>>{
                         {u"All Groups", static_cast<uintptr_t>(-1)}, {u"Family", 3}, {u"Work", 1}}));
  // The first flag chooses the leading entry: "All Groups" when set, "No group" when not.
  helper_.FillFilterCombo(combo, CUiHelper::FILTER_GROUPS, false, false, false);
  EXPECT_EQ(combo.GetLBText(0), u"No group");

  // The helper is never handed this store, so it has to find the categories on its own.
  pim::ContactStore store;
  ASSERT_TRUE(store.Open());
  store.AddCategory(u"Personal");
  store.AddCategory(u"Business");
  helper_.FillFilterCombo(combo, CUiHelper::FILTER_CATEGORIES, false, false, false);
  EXPECT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.GetLBText(0), u"All Categories");
  // The heading takes index 0 and the categories follow as they were added, so Business is last
  // although it sorts before Personal.
  EXPECT_EQ(combo.GetLBText(2), u"Business");

  int pages = FillCodePageCombo(combo);
  EXPECT_EQ(pages, combo.GetCount());
  EXPECT_GT(combo.GetCount(), 5);
}

// The preset "460 01" selects both combos: 460 leads to China and the whole code to China Unicom.
TEST_F(CoreDialogs, OperatorCombosSelectThePreset) {
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  std::u16string text =
      u"[GSM_Countries]\r460,China,86\r461,Other\r[GSM_Networks]\r\"460 00\",China Mobile\r\"460 01\",China "
      u"Unicom\r\"461 01\",Other\r";
  testsupport::WriteFileBytes(*platform::ResolveDevicePath(u"\\Windows\\GSM_country.txt"),
                              textfixtures::Utf16Bytes(text, false));
  CGsmOperatorTable t;
  ASSERT_TRUE(t.Load(u"\\Windows\\GSM_country.txt", u"460 01"));
  ui::Window parent;
  ASSERT_TRUE(parent.Create(u"parent", ui::WS_POPUP, {0, 0, 240, 300}, nullptr, 0));
  ui::ComboBox countries, networks;
  // This combo sorts its entries, so the test reads the selected one through GetCurSel and does
  // not rely on a position.
  ASSERT_TRUE(countries.Create(ui::WS_CHILD | ui::CBS_DROPDOWNLIST | ui::CBS_SORT, {0, 0, 200, 200}, &parent, 1));
  ASSERT_TRUE(networks.Create(ui::WS_CHILD | ui::CBS_DROPDOWNLIST, {0, 30, 200, 200}, &parent, 2));
  t.FillCountryCombo(countries);
  // -1 names no country, and the list then holds the two networks of the preset's country, without
  // the one under 461.
  t.FillNetworkCombo(-1, networks);
  EXPECT_EQ(countries.GetLBText(countries.GetCurSel()), u"China");
  EXPECT_EQ(t.SelectedCountry(), 0);
  EXPECT_EQ(networks.GetCount(), 2);
  EXPECT_EQ(networks.GetLBText(networks.GetCurSel()), u"China Unicom");
}

TEST_F(CoreDialogs, ListSelectionAndFileTimes) {
  ui::Window parent;
  ASSERT_TRUE(parent.Create(u"parent", ui::WS_POPUP, {0, 0, 240, 300}, nullptr, 0));
  ui::ListControl list;
  ASSERT_TRUE(list.Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::LVS_REPORT, {0, 0, 200, 200}, &parent, 5));
  EXPECT_FALSE(helper_.SelectAfterDelete(list, 0));  // an empty list
  list.InsertColumn(0, u"Name", ui::LVCFMT_LEFT, 120);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, u"row");
  // Rows 0 to 2 exist, so 3 is pulled back to 2. Both the selection mark and the selected state
  // must move there.
  EXPECT_TRUE(helper_.SelectAfterDelete(list, 3));  // past the end: the last row
  EXPECT_EQ(list.GetSelectionMark(), 2);
  EXPECT_EQ(list.GetNextItem(-1, ui::LVNI_SELECTED), 2);
  int width = 0, height = 0;
  // The result is the number of rows, not of columns. The height is three rows plus a margin of
  // 10, and the width one row plus 5.
  EXPECT_EQ(helper_.MeasureListColumns(list, &width, &height), 3);
  EXPECT_EQ(height, 3 * list.GetItemRect(0).Height() + 10);
  EXPECT_EQ(width, list.GetItemRect(0).Width() + 5);

  auto path = textfixtures::WriteDeviceFile("stamp.txt", {1});
  WString text;
  platform::LocalTime time{};
  ASSERT_TRUE(helper_.GetFileTimeText(text, path, &time));
  // Hour, colon, minute, comma and space make exactly seven characters; the date after them is
  // left unchecked.
  EXPECT_EQ(text.substr(0, 7), platform::FormatText(u"%02d:%02d, ", time.hour, time.minute));
  EXPECT_GT(time.year, 2000);
  EXPECT_FALSE(helper_.GetFileTimeText(text, u"\\Temp\\missing.txt", nullptr));
}

// The owner side of the letter bar, as a page would be.
class Page : public CLetterBar::Owner {
 public:
  std::vector<WString> jumps;
  int refreshes = 0;
  // The letters arrive as a view, so a string of its own is stored to outlast the call.
  void JumpToLetter(platform::WStringView letters) override { jumps.emplace_back(letters); }
  void TakeQueryText() override {}
  void RefreshView() override { ++refreshes; }
};

TEST_F(CoreDialogs, LetterBarTapsReachTheOwner) {
  ui::Window parent;
  ASSERT_TRUE(parent.Create(u"page", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 240, 300}, nullptr, 0));
  CLetterBar bar;
  Page page;
  bar.SetOwner(&page);
  ASSERT_TRUE(bar.Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 240, 20}, &parent, 300));
  // Keys are 26 pixels wide in a bar of 240, so 30 and 35 both fall on key 1 (26 to 51). The
  // second tap therefore moves on from "cde" to "de".
  driver_.Tap(bar, {30, 10});   // "cde"
  driver_.Tap(bar, {35, 10});
  driver_.Tap(bar, {239, 10});  // the last pixel column: "xyz"
  driver_.Pump();
  EXPECT_EQ(page.jumps, (std::vector<WString>{u"cde", u"de", u"xyz"}));
  // A changed query asks the owner for a refresh and does not add a jump.
  bar.OnQueryChanged();
  EXPECT_EQ(page.refreshes, 1);
  // No label touches a separator: the columns beside each are background.
  gdi::Bitmap picture = uitest::PictureOf(driver_, bar, "letter_bar");
  ASSERT_EQ(picture.Width(), 240);
  // The bottom row near the left edge serves as the sample for an empty background.
  gdi::Color background = picture.GetPixel(1, picture.Height() - 1);
  // Starts at 1 because the first key has no separator on its left.
  for (int k = 1; k < CLetterBar::kKeys; ++k) {
    // x is the separator's own column. The strips checked beside it end before x and begin at x +
    // 1, so the line itself is not counted.
    int x = CLetterBar::KeyLeft(k, picture.Width());
    SCOPED_TRACE(k);
    EXPECT_EQ(uitest::PixelsUnlike(picture, {x - CLetterBar::kKeyPadding, 1, x, picture.Height()}, background), 0);
    EXPECT_EQ(uitest::PixelsUnlike(picture, {x + 1, 1, x + 1 + CLetterBar::kKeyPadding, picture.Height()}, background),
              0);
    // ...and the labels are there.
    EXPECT_GT(uitest::PixelsUnlike(picture, {x, 1, CLetterBar::KeyLeft(k + 1, 240), picture.Height()}, background), 20);
  }
  // A narrow bar shrinks the labels rather than cut them.
  gdi::Font base = bar.GetFont();
  // A font height may be negative, which GDI uses for character height, so sizes are compared
  // without the sign.
  EXPECT_LT(std::abs(CLetterBar::KeyFont(base, 18).height), std::abs(CLetterBar::KeyFont(base, 40).height));
  // A wide key keeps the base font; spare room does not enlarge the label.
  EXPECT_EQ(CLetterBar::KeyFont(base, 200).height, base.height);
}

}  // namespace
