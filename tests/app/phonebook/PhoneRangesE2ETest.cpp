// Kalumo with its five pages against a simulated phone whose SIM is not the
// size its settings hold. Another page brings the link up first (the
// message page's receive, or the dialer at start); then "Copy/Move" by taps
// places phone entries where the phone's SIM really has room, the ranges
// are read once for that link, and the sync after it writes those entries
// and nothing else, the one after that nothing at all.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/dialer/CDialerView.h"
#include "app/phonebook/CCopyMoveDlg.h"
#include "app/phonebook/CEntryEditDlg.h"
#include "app/phonebook/CPhoneSyncDlg.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/CMediaListCtrl.h"
#include "app/phonebook/CPhonebookListCtrl.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/PhonebookMedia.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CFunctionList.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/CQueryBar.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CSmsView.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Clock.h"
#include "platform/core/Registry.h"
#include "platform/ui/InputPanel.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/SimulatedPhone.h"

using platform::WString;
using ui::Step;

namespace phoneranges {
namespace {

constexpr const char16_t* kBase = u"\\My Documents\\Phone";
constexpr const char16_t* kData = u"\\My Documents\\Phone.klf";

struct RangeCase {
  const char* name;
  int settingsSimLast;  // the settings' SIM range is 1..this; 0: never read (the page takes 1..200)
  int phoneSimSize;
  bool linkKeptUp;
  const char16_t* startPage;  // Load1: the messages, received by a tap; Load4: the dialer, which links up at start
  std::vector<int> copiedTo;  // the SIM locations of the two copies; empty: no room, as on the phone
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class PhoneRanges : public uitest::UiTest, public ::testing::WithParamInterface<RangeCase> {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::Clock::SetScale(0.2);
  }
  void TearDown() override {
    if (frame && frame->IsAlive()) testsupport::ExitProgram(driver, *app, frame);
    testsupport::UnregisterProgramPages();
    if (sim) sim->Stop();
    platform::Clock::SetScale(1.0);
    uitest::UiTest::TearDown();
  }

  // The SIM full at 1..3 and one phone-memory entry, the same on both sides
  // and synchronised before.
  void StartProgram(const RangeCase& c) {
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    state.FindPhonebook("SM")->size = c.phoneSimSize;
    state.FindPhonebook("ME")->size = 1500;
    const std::pair<int, const char16_t*> simEntries[] = {{1, u"Anna"}, {2, u"Bert"}, {3, u"Carl"}};
    for (auto [location, name] : simEntries)
      state.FindPhonebook("SM")->entries[location] = {location, "+4930" + std::to_string(location), 145, name};
    state.FindPhonebook("ME")->entries[1] = {1, "+4917099", 145, u"Dora"};
    sim = std::make_unique<phonesim::PhoneSim>(state);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase, 201, {}, [&](PhoneProfile& p) {
      if (c.settingsSimLast) {
        p.PhoneMemoryFirst = 1, p.PhoneMemoryLast = 1000;
        p.SimMemoryFirst = 1, p.SimMemoryLast = c.settingsSimLast;
      }
    }));
    auto& reg = platform::Registry::Instance();
    // A cable link is kept up unless the user chose otherwise.
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(u"SOFTWARE\\Kelto\\Dorsan"), u"LinkOnDemand", c.linkKeptUp ? 0 : 1), platform::RegResult::Ok);
    {
      CPhonebookDoc doc;
      ASSERT_TRUE(doc.NewDataFile(kData, u""));
      auto add = [&](int32_t memory, int location, const char16_t* name, const std::string& number) {
        CPhonebookEntryEx e;
        e.SetMemory(memory);
        e.SetLocation(location);
        e.SetName(name);
        e.SetMobileNumber(platform::Utf8ToUtf16(number).c_str());
        e.m_nPreferredKind = NUMBER_MOBILE;
        CPhonebookItem* item = doc.AddEntry(e);
        ASSERT_TRUE(item);
        item->SetFlag(ITEM_ADDED, 0);
      };
      for (auto [location, name] : simEntries) add(MEMORY_SIM, location, name, "+4930" + std::to_string(location));
      add(MEMORY_PHONE, 1, u"Dora", "+4917099");
      ASSERT_TRUE(doc.SaveDataFile(kData));
    }
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", kData), platform::RegResult::Ok);
    testsupport::RegisterProgramPages();
    app = std::make_unique<CKalumoApp>();
    app->SetCommandLine({c.startPage});
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  }

  size_t Sent(const std::string& command) const {
    std::string bytes = sim->GetTranscript().Bytes(phonesim::Direction::ToPhone);
    size_t n = 0;
    for (size_t at = bytes.find(command); at != std::string::npos; at = bytes.find(command, at + 1)) ++n;
    return n;
  }
  static ui::Point OnScreen(ui::Window& w) { return w.ClientToScreen(w.GetClientRect().Center()); }
  void TapBarButton(uint32_t command) {
    CCeCommandBar2& bar = frame->CommandBar();
    int index = bar.CommandToIndex(command);
    ASSERT_GE(index, 0) << "no bar button for " << command;
    driver.TapScreen(bar, bar.ClientToScreen(bar.GetItemRect(index).Center()));
  }
  // The title opens the page switcher, whose rows are the pages.
  void TapToPage(int index) {
    CQueryBar& title = frame->TitleBar();
    driver.TapScreen(title, title.ClientToScreen(frame->GetCurrentPage()->m_titleButton.Center()));
    CFunctionList& list = *frame->GetFunctionList();
    ASSERT_TRUE(driver.RunUntil([&] { return list.IsWindowVisible(); }));
    driver.TapListItem(list, index);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->m_nCurrentPage == index; }));
  }
  // The list title drops the media pane down; a tap on a medium shows its
  // entries.
  void ShowMedium(int32_t medium, int rows) {
    CQueryBar& title = frame->TitleBar();
    driver.TapScreen(title, title.ClientToScreen(Page().m_listTitleButton.Center()));
    CMediaListCtrl& media = Page().MediaList();
    ASSERT_TRUE(driver.RunUntil([&] { return media.IsWindowVisible(); }));
    ASSERT_GE(media.RowOf(medium), 0);
    driver.TapListItem(media, media.RowOf(medium));
    CPhonebookListCtrl& list = Page().List();
    ASSERT_TRUE(driver.RunUntil([&] { return list.GetItemCount() == rows; }, 20000)) << list.GetItemCount();
  }
  // Dora's row chosen by a tap on her name, then "Copy/Move" from the
  // row's tap-and-hold menu and "Copy to" the SIM.
  void CopyDoraToSim(bool noRoom) {
    CPhonebookListCtrl& list = Page().List();
    ASSERT_EQ(list.GetItemText(0, 0), u"Dora");
    ui::Point onName{12, list.GetItemRect(0, ui::LVIR_BOUNDS).Center().y};
    driver.Tap(list, onName);
    driver.Pump();
    ASSERT_EQ(list.GetSelectedCount(), 1);
    driver.Expect(Step::ForMenu().Choose(CPhonebookView::kCopyMove));
    driver.Expect(Step::ForDialog(CCopyMoveDlg::kDialogId).Then([&](ui::Dialog& d) {
      auto& offers = *d.GetDlgItemAs<ui::ListControl>(CCopyMoveDlg::kList);
      int simRow = -1;
      for (int row = 0; row < offers.GetItemCount(); ++row)
        if (offers.GetItemData(row) == uintptr_t{LIST_SIM}) simRow = row;
      ASSERT_GE(simRow, 0);
      driver.TapListItem(offers, simRow);
      driver.TapScreen(d, OnScreen(*d.GetDlgItem(CCopyMoveDlg::kCopyButton)));
    }));
    if (noRoom) driver.Expect(Step::ForMessage(kTextQuotaExceeded).Answer(ui::IDOK));
    driver.LongPress(list, onName);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 20000));
  }
  // "Sync. with Phone" from the bar with the page's settings (both ways,
  // phone memory and SIM), its OK tapped.
  void SyncByTaps() {
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([&](ui::Dialog& d) {
      EXPECT_TRUE(d.IsDlgButtonChecked(CPhoneSyncDlg::kPhoneCheck) && d.IsDlgButtonChecked(CPhoneSyncDlg::kSimCheck));
      driver.TapScreen(d, OnScreen(*d.GetDlgItem(ui::IDOK)));
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    TapBarButton(CPhonebookView::kSyncPhone);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 120000));
  }
  CPhonebookView& Page() { return *static_cast<CPhonebookView*>(frame->GetCurrentPage()); }
  // Live entries of a memory by location; "*" marks one still to be written.
  std::map<int, WString> Local(int32_t memory) {
    std::map<int, WString> out;
    for (CPhonebookItem* item : Page().Document().AllItems()) {
      if (item->m_entry.GetMemory() != memory || item->GetFlag(ITEM_DELETED)) continue;
      bool flagged = item->GetFlag(ITEM_ADDED) || item->GetFlag(ITEM_MODIFIED);
      out[item->m_entry.GetLocation()] = WString(item->m_entry.GetName()) + (flagged ? u"*" : u"");
    }
    return out;
  }
  std::map<int, WString> OnPhone(const char* memory) {
    std::map<int, WString> out;
    phonesim::PhoneState state = sim->State();
    for (const auto& [location, e] : state.FindPhonebook(memory)->entries) out[location] = e.name;
    return out;
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  std::unique_ptr<CKalumoApp> app;
  CMainFrame* frame = nullptr;
};

TEST_P(PhoneRanges, ACopyByTapsAfterAnotherPageLinkedUpLandsInThePhonesRange) {
  const RangeCase& c = GetParam();
  StartProgram(c);
  if (HasFatalFailure()) return;

  if (c.startPage == std::u16string_view(u"Load1")) {
    ASSERT_EQ(frame->m_nCurrentPage, CSmsView::kPageIndex);
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    TapBarButton(smscmd::kReceive);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 120000));
    ASSERT_GT(Sent("AT+CMGL"), 0u);
    TapToPage(CPhonebookView::kPageIndex);
  } else {
    ASSERT_EQ(frame->m_nCurrentPage, CDialerView::kPageIndex);
    ASSERT_TRUE(driver.RunUntil([&] { return Sent("AT+COPS") > 0; }, 60000));
    TapBarButton(cmd::kDispPB);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->m_nCurrentPage == CPhonebookView::kPageIndex; }));
  }
  if (HasFatalFailure()) return;
  ShowMedium(LIST_PHONE, 1);
  if (HasFatalFailure()) return;
  EXPECT_EQ(g_pPhone->IsConnected() != 0, c.linkKeptUp);
  ASSERT_EQ(Sent("+CPBR=?"), 0u);  // nothing has asked the phone its ranges yet

  std::map<int, WString> expected = {{1, u"Anna"}, {2, u"Bert"}, {3, u"Carl"}};
  for (int copy = 0; copy < 2; ++copy) {
    CopyDoraToSim(c.copiedTo.empty());
    if (HasFatalFailure()) return;
    if (!c.copiedTo.empty()) expected[c.copiedTo[static_cast<size_t>(copy)]] = u"Dora*";
    EXPECT_EQ(Local(MEMORY_SIM), expected) << "copy " << copy;
    // Once for the link: phone memory and SIM, not again for the second copy
    // (alone or on the line that selects the memory).
    EXPECT_EQ(Sent("+CPBR=?"), 2u) << "copy " << copy;
  }
  ShowMedium(LIST_SIM, static_cast<int>(expected.size()));
  uitest::PictureOf(driver, *frame, std::string("phonebook_ranges_copied_") + c.name);

  SyncByTaps();
  if (HasFatalFailure()) return;
  for (auto& [location, name] : expected)
    if (!name.empty() && name.back() == u'*') name.pop_back();
  EXPECT_EQ(Local(MEMORY_SIM), expected);
  EXPECT_EQ(OnPhone("SM"), expected);
  EXPECT_EQ(OnPhone("ME"), (std::map<int, WString>{{1, u"Dora"}}));

  const size_t writes = Sent("AT+CPBW");
  SyncByTaps();
  EXPECT_EQ(Sent("AT+CPBW"), writes);
  EXPECT_EQ(Local(MEMORY_SIM), expected);
  EXPECT_EQ(OnPhone("SM"), expected);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

// What the phone holds but the program cannot read, by taps: a name the
// phone sends broken shows as such, a location it answers for with no
// entry keeps the phone's entry, a name longer than the SIM's text length
// goes out shortened, and the report tells each; the next sync writes
// nothing, not even the entry with the unread name that the phone lost.
class UnreadOnThePhone : public PhoneRanges {
 protected:
  void StartWith(const std::u16string& longName) {
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    state.quirks.cpbrGarbageAt = 2;
    auto& sm = *state.FindPhonebook("SM");
    sm.size = 10;
    sm.entries = {{1, {1, "+49301", 145, u"Anna", "0041006E006E0"}},
                  {2, {2, "+49302", 145, u"Junk"}},
                  {3, {3, "+49303", 145, u"Carl"}}};
    StartWith(state, {{4, longName}});
  }
  // The phone, and entries the handheld added to the SIM since.
  void StartWith(phonesim::PhoneState state, const std::map<int, std::u16string>& added) {
    state.FindPhonebook("ME")->entries.clear();
    sim = std::make_unique<phonesim::PhoneSim>(state);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
    {
      CPhonebookDoc doc;
      ASSERT_TRUE(doc.NewDataFile(kData, u""));
      for (const auto& [location, name] : added) {
        CPhonebookEntryEx e;
        e.SetMemory(MEMORY_SIM);
        e.SetLocation(location);
        e.SetName(name.c_str());
        e.SetMobileNumber(platform::Utf8ToUtf16("+4930" + std::to_string(location)).c_str());
        e.m_nPreferredKind = NUMBER_MOBILE;
        ASSERT_TRUE(doc.AddEntry(e));
      }
      ASSERT_TRUE(doc.SaveDataFile(kData));
    }
    Launch();
  }
  // The program on the phonebook page with the data file, read.
  void Launch() {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", kData), platform::RegResult::Ok);
    testsupport::RegisterProgramPages();
    app = std::make_unique<CKalumoApp>();
    app->SetCommandLine({u"Load0"});
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  }
  // The picture of a window, and again with the input panel raised.
  void Pictures(ui::Window& w, const std::string& name) {
    uitest::PictureOf(driver, w, name);
    ui::InputPanel::Show();
    driver.Pump();
    uitest::PictureOf(driver, w, name + "_panel");
    ui::InputPanel::Hide();
    driver.Pump();
  }
  // A report message box that holds the text; pictured when named, shown
  // as the dialog it is, and again with the input panel raised.
  void ExpectReport(const char16_t* text, const std::string& picture) {
    Step step = Step::ForMessageText(text);
    if (!picture.empty())
      step.Snapshot(picture).Then([this, picture](ui::Dialog& d) {
        ui::InputPanel::Show();
        driver.Pump();
        uitest::PictureOf(driver, d, picture + "_panel");
        ui::InputPanel::Hide();
      });
    driver.Expect(step.Answer(ui::IDOK));
  }
};

TEST_F(UnreadOnThePhone, IsShownKeptAndToldAndTheNextSyncWritesNothing) {
  const std::u16string longName = u"Dorothea Wilhelmina Augusta";
  StartWith(longName);
  if (HasFatalFailure()) return;
  ExpectReport(u"SIM 2", "phonebook_sync_unreadable_location");
  ExpectReport(u"SIM 4: Dorothea Wilhe... (14 of 27 characters)", "phonebook_sync_shortened_names");
  SyncByTaps();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_EQ(OnPhone("SM"), (std::map<int, WString>{{1, u"Anna"}, {2, u"Junk"}, {3, u"Carl"}, {4, u"Dorothea Wilhe"}}));
  EXPECT_EQ(sim->State().FindPhonebook("SM")->entries.at(1).cpbrName, "0041006E006E0");  // never written
  ShowMedium(LIST_SIM, 3);
  if (HasFatalFailure()) return;
  CPhonebookListCtrl& list = Page().List();
  std::set<WString> names;
  for (int row = 0; row < list.GetItemCount(); ++row) names.insert(list.GetItemText(row, 1));
  EXPECT_EQ(names, (std::set<WString>{u"<Unreadable name>", u"Carl", WString(longName)}));
  Pictures(*frame, "phonebook_unread_name");

  // The phone loses the entry whose name was never read: it is not
  // restored with an empty name but told, and the location the phone
  // cannot read is told again; nothing is written.
  sim->Access([](phonesim::CommandInterpreter& p) { p.State().FindPhonebook("SM")->entries.erase(1); });
  const size_t writes = Sent("AT+CPBW");
  ExpectReport(u"SIM 1: 0041006E006E0", "phonebook_sync_unread_names");
  ExpectReport(u"SIM 2", "");
  SyncByTaps();
  EXPECT_EQ(Sent("AT+CPBW"), writes);
  EXPECT_EQ(OnPhone("SM").count(1), 0u);
  CPhonebookItem* kept = static_cast<CPhonebookItem*>(
      Page().Document().GetLocalStore()->FindById(MakeLocationId(1, MEMORY_SIM)));
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->m_entry.HasUnreadName());
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

// A phone whose phonebook object (its contact list over IrMC, through the
// OBEX driver on the cable) ends before the Length it announced: "Sync.
// with Phone" by taps tells that the phonebook could not be read whole, and
// nothing is deleted on either side; once the phone sends it whole, the
// sync brings both sides level.
class ShortPhonebookObject : public UnreadOnThePhone {
 protected:
  void StartOnObexPhone() {
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    state.identity.manufacturer = "SONY ERICSSON";
    state.identity.model = "T68i";
    state.FindPhonebook("SM")->entries.clear();
    auto& me = *state.FindPhonebook("ME");
    me.entries.clear();
    for (int i = 1; i <= 6; ++i)
      me.entries[i] = {i, "+4930" + std::to_string(i), 145, platform::Utf8ToUtf16("Name " + std::to_string(i))};
    sim = std::make_unique<phonesim::PhoneSim>(state);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase, 500));
    {
      CPhonebookDoc doc;
      ASSERT_TRUE(doc.NewDataFile(kData, u""));
      ASSERT_TRUE(doc.SaveDataFile(kData));
    }
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", kData), platform::RegResult::Ok);
    testsupport::RegisterProgramPages();
    app = std::make_unique<CKalumoApp>();
    app->SetCommandLine({u"Load0"});
    ASSERT_TRUE(app->InitInstance());
    frame = app->Frame();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  }
  // "Sync. with Phone" from the bar, the contact list only.
  void SyncContactsByTaps() {
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([&](ui::Dialog& d) {
      ASSERT_TRUE(d.IsDlgButtonChecked(CPhoneSyncDlg::kContactsCheck));
      for (uint32_t id : {CPhoneSyncDlg::kPhoneCheck, CPhoneSyncDlg::kSimCheck})
        if (d.IsDlgButtonChecked(id)) driver.TapScreen(d, OnScreen(*d.GetDlgItem(id)));
      driver.TapScreen(d, OnScreen(*d.GetDlgItem(ui::IDOK)));
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    TapBarButton(CPhonebookView::kSyncPhone);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 120000));
  }
  size_t Contacts() {
    size_t n = 0;
    for (CPhonebookItem* item : Page().Document().AllItems())
      if (item->m_entry.GetMemory() == MEMORY_CONTACT_LIST && !item->GetFlag(ITEM_DELETED)) ++n;
    return n;
  }
};

TEST_F(ShortPhonebookObject, IsToldAsAPhonebookNotReadWholeAndDeletesNothing) {
  StartOnObexPhone();
  if (HasFatalFailure()) return;
  SyncContactsByTaps();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Contacts(), 6u);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());

  // The phone's log no longer reaches back (a full read follows), and its
  // object ends after 3 of its 6 cards.
  sim->Access([](phonesim::CommandInterpreter& p) {
    phonesim::IrmcState& irmc = p.State().irmc;
    ++irmc.changeCounter;
    irmc.log.clear();
    irmc.logStart = irmc.changeCounter;
    irmc.shortObjectCards = 3;
  });
  ExpectReport(u"could not be read whole", "phonebook_sync_not_whole");
  SyncContactsByTaps();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_EQ(Contacts(), 6u);
  EXPECT_EQ(OnPhone("ME").size(), 6u);

  sim->Access([](phonesim::CommandInterpreter& p) { p.State().irmc.shortObjectCards = -1; });
  SyncContactsByTaps();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_EQ(Contacts(), 6u);
  EXPECT_EQ(OnPhone("ME").size(), 6u);
}


// A SIM of 10 that the settings still take for 20, full on both sides:
// Add... by taps offers no location the phone does not give. Zoë Smith deleted and Short Three added at the
// location Add... then offers: the sync deletes Zoë on the phone. Then the
// phone and the handheld each add an entry at the one free location: the
// phone's comes in, the handheld's waits, told that the phone is full.
struct FullSimCase {
  const char* name;
  bool phoneMemory;
};

class FullSim : public UnreadOnThePhone {
 protected:
  void StartFull(const FullSimCase& c) {
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    auto& sm = *state.FindPhonebook("SM");
    sm.size = 10;
    sm.entries.clear();
    for (int i = 1; i <= 10; ++i) sm.entries[i] = {i, "+49301" + std::to_string(i), 145, Name(i)};
    state.FindPhonebook("ME")->entries.clear();
    sim = std::make_unique<phonesim::PhoneSim>(state);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase, 201, {}, [&](PhoneProfile& p) {
      p.PhoneMemoryFirst = 1, p.PhoneMemoryLast = 1000;
      p.SimMemoryFirst = 1, p.SimMemoryLast = 20;
      p.NoPhoneMemory = c.phoneMemory ? 0 : 1;
    }));
    {
      CPhonebookDoc doc;
      ASSERT_TRUE(doc.NewDataFile(kData, u""));
      for (int i = 1; i <= 10; ++i) {
        CPhonebookEntryEx e;
        e.SetMemory(MEMORY_SIM);
        e.SetLocation(i);
        e.SetName(Name(i).c_str());
        e.SetMobileNumber(platform::Utf8ToUtf16("+49301" + std::to_string(i)).c_str());
        e.m_nPreferredKind = NUMBER_MOBILE;
        CPhonebookItem* item = doc.AddEntry(e);
        ASSERT_TRUE(item);
        item->AcceptChanges();
      }
      ASSERT_TRUE(doc.SaveDataFile(kData));
    }
    Launch();
  }
  static WString Name(int i) { return i == 2 ? WString(u"Zo\u00EB Smith") : u"S" + platform::Utf8ToUtf16(std::to_string(i)); }
  // The row that shows the name, tapped on its name.
  ui::Point RowOf(const WString& name) {
    CPhonebookListCtrl& list = Page().List();
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (list.GetItemText(row, 1) == name || list.GetItemText(row, 0) == name)
        return {12, list.GetItemRect(row, ui::LVIR_BOUNDS).Center().y};
    ADD_FAILURE() << "no row " << platform::Utf16ToUtf8(name);
    return {12, 12};
  }
  // A row's tap-and-hold menu, and a command chosen there.
  void HoldRow(const WString& name, uint32_t command) {
    CPhonebookListCtrl& list = Page().List();
    ui::Point at = RowOf(name);
    driver.Tap(list, at);
    driver.Pump();
    driver.Expect(Step::ForMenu().Choose(command));
    driver.LongPress(list, at);
    driver.Pump();
  }
  // Add... from a row's menu; the entry dialog offers id, and takes name.
  void AddByTaps(const WString& row, int offered, const WString& name, const std::string& picture = {}) {
    Step step = Step::ForDialog(CEntryEditDlg::kDialogId);
    if (!picture.empty()) step.Snapshot(picture);
    driver.Expect(step.Then([=, this](ui::Dialog& d) {
      EXPECT_EQ(d.GetDlgItemText(CEntryEditDlg::kIdEdit), platform::FormatText(u"%d", offered));
      driver.SetText(*d.GetDlgItem(CEntryEditDlg::kNameEdit), name);
      driver.SetText(*d.GetDlgItem(CEntryEditDlg::kNumberEdit), u"+4930199");
      driver.TapScreen(d, OnScreen(*d.GetDlgItem(ui::IDOK)));
    }));
    HoldRow(row, CPhonebookView::kAdd);
    ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 20000));
  }
  void Run(const FullSimCase& c);
  int32_t LocationOf(const WString& name) {
    for (CPhonebookItem* item : Page().Document().AllItems())
      if (item->m_entry.GetMemory() == MEMORY_SIM && !item->GetFlag(ITEM_DELETED) && item->m_entry.GetName() &&
          name == item->m_entry.GetName())
        return item->m_entry.GetLocation();
    return 0;
  }
};

void FullSim::Run(const FullSimCase& c) {
  StartFull(c);
  if (HasFatalFailure()) return;
  ShowMedium(LIST_SIM, 10);
  if (HasFatalFailure()) return;

  // Full on the phone's range of 10: no location 11 is offered.
  driver.Expect(Step::ForMessage(kTextQuotaExceeded).Snapshot("phonebook_full_sim_quota").Answer(ui::IDOK));
  HoldRow(u"S5", CPhonebookView::kAdd);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 20000));

  // Zoë deleted, then Add... offers her location for Short Three.
  driver.Expect(Step::ForMessage(kTextDeleteQuestion).Answer(ui::IDYES));
  HoldRow(u"Zo\u00EB Smith", CPhonebookView::kDelete);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 20000));
  AddByTaps(u"S5", 2, u"Short Three", "phonebook_full_sim_add");
  if (HasFatalFailure()) return;
  SyncByTaps();
  if (HasFatalFailure()) return;
  std::map<int, WString> onPhone = OnPhone("SM");
  EXPECT_EQ(onPhone[2], u"Short Three");
  for (auto& [location, name] : onPhone) EXPECT_NE(name, u"Zo\u00EB Smith");
  EXPECT_EQ(Local(MEMORY_SIM), onPhone);

  // S10 deleted and synchronised; then both sides add at 10.
  driver.Expect(Step::ForMessage(kTextDeleteQuestion).Answer(ui::IDYES));
  HoldRow(u"S10", CPhonebookView::kDelete);
  ASSERT_TRUE(driver.RunUntil([&] { return driver.PendingSteps() == 0; }, 20000));
  SyncByTaps();
  if (HasFatalFailure()) return;
  ASSERT_EQ(OnPhone("SM").count(10), 0u);
  sim->Access([](phonesim::CommandInterpreter& p) {
    p.State().FindPhonebook("SM")->entries[10] = {10, "+4930110", 145, u"P10"};
  });
  AddByTaps(u"S5", 10, u"L10");
  if (HasFatalFailure()) return;
  const size_t writes = Sent("AT+CPBW");
  ExpectReport(u"L10", "phonebook_sync_phone_full");
  SyncByTaps();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Sent("AT+CPBW"), writes);
  EXPECT_EQ(OnPhone("SM")[10], u"P10");
  EXPECT_EQ(LocationOf(u"P10"), 10);
  EXPECT_GT(LocationOf(u"L10"), 10);  // waiting, beyond what the phone gives
  EXPECT_EQ(Local(MEMORY_SIM)[LocationOf(u"L10")], u"L10*");
  ShowMedium(LIST_SIM, 11);
  if (HasFatalFailure()) return;
  Pictures(*frame, std::string("phonebook_full_sim_waiting_") + c.name);
  const std::string sent = sim->GetTranscript().Bytes(phonesim::Direction::ToPhone);
  for (const char* beyond : {"AT+CPBW=011", "AT+CPBW=012"}) EXPECT_EQ(sent.find(beyond), std::string::npos);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(FullSim, AddOffersOnlyThePhonesLocationsAndNoEntryIsLost) { Run({"with_phone_memory", true}); }


// A phone whose only set is GSM: a name with a letter it has not goes out
// as far as the phone can hold it and is told as shortened, a name with no
// letter it has is refused and told; the handheld keeps both as typed, and
// the next sync takes nothing back from the phone.
TEST_F(UnreadOnThePhone, NamesAPhoneWithoutUcs2CannotHoldAreToldAndKept) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.charsets = {"GSM"};
  state.FindPhonebook("SM")->size = 10;
  StartWith(state, {{4, u"Zoë"}, {5, u"Ærø"}, {6, u"Иван"}});
  if (HasFatalFailure()) return;
  ExpectReport(u"SIM 6: Иван (a character the phone's character set cannot carry)", "phonebook_sync_name_no_set_carries");
  ExpectReport(u"SIM 4: Zoë, kept as Zo (without ë)", "phonebook_sync_name_letters_dropped");
  SyncByTaps();
  if (HasFatalFailure()) return;
  EXPECT_EQ(OnPhone("SM"), (std::map<int, WString>{{4, u"Zo"}, {5, u"Ærø"}}));
  EXPECT_EQ(Local(MEMORY_SIM), (std::map<int, WString>{{4, u"Zoë"}, {5, u"Ærø"}, {6, u"Иван*"}}));
  const size_t writes = Sent("AT+CPBW");
  ExpectReport(u"SIM 6: Иван (a character the phone's character set cannot carry)", "");
  SyncByTaps();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Sent("AT+CPBW"), writes);
  EXPECT_EQ(Local(MEMORY_SIM), (std::map<int, WString>{{4, u"Zoë"}, {5, u"Ærø"}, {6, u"Иван*"}}));
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

INSTANTIATE_TEST_SUITE_P(
    OtherPageFirst, PhoneRanges,
    ::testing::Values(
        // Settings from a phone with a SIM of 3: the real SIM of 250 has room.
        RangeCase{"messages_kept_link", 3, 250, true, u"Load1", {4, 5}},
        // Settings never read (1..200): the real SIM of 3 is full.
        RangeCase{"dialer_link_on_demand", 0, 3, false, u"Load4", {}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace phoneranges
