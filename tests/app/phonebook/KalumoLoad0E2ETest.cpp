// "Kalumo Load0" from a fresh device root on the simulated phone: a
// protected data file opened, synchronised with the phone memory and the
// SIM, an entry added and one edited through the entry dialog, an added
// and a synchronised row deleted, three entries copied into a SIM with one
// free location, a conflict settled by each policy, a cancelled run, save,
// quit and restart with the same entries; gammu reads what the list shows.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <regex>

#include "app/phonebook/CConflictDlg.h"
#include "app/phonebook/CCopyMoveDlg.h"
#include "app/phonebook/CEntryEditDlg.h"
#include "app/phonebook/CPasswordDlg.h"
#include "app/phonebook/CPhoneSyncDlg.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/PhoneGlobals.h"
#include "drivers/core/dRegKey.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Clock.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "tests/app/phonebook/PhonebookPageFixture.h"
#include "tests/support/ProgramPages.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/ObexSocketServer.h"

using platform::WString;
using testsupport::Program;
using ui::Step;
using V = CPhonebookView;

namespace pbtest {
namespace {

constexpr const char16_t* kBase = u"\\My Documents\\Simulated";
constexpr const char16_t* kData = u"\\My Documents\\Simulated.klf";

// A port where nothing answers: a pseudo-terminal no one reads.
struct SilentPort {
  SilentPort() : master(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
  }
  ~SilentPort() {
    if (master >= 0) close(master);
  }
  SilentPort(const SilentPort&) = delete;
  SilentPort& operator=(const SilentPort&) = delete;
  int master;
  std::string path;  // empty when it could not be made
};

// The example phone with an empty phone memory of that many locations.
phonesim::PhoneState WithEmptyPhoneMemory(int size) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  phonesim::Phonebook* meBook = state.FindPhonebook("ME");
  meBook->size = size;
  meBook->entries.clear();
  return state;
}

// Entries of one memory as (location, name, number).
using Entries = std::map<int, std::pair<std::string, std::string>>;

class KalumoLoad0 : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    platform::Clock::SetScale(0.2);
    CMainFrame::SetPageCreator(0, +[]() -> CPageView* { return g_page = new ScriptedPhonebookView(); });
  }
  void TearDown() override {
    testsupport::EndProgram();
    CMainFrame::SetPageCreator(0, nullptr);
    g_page = nullptr;
    if (sim) sim->Stop();
    platform::Clock::SetScale(1.0);
    uitest::UiTest::TearDown();
  }
  ScriptedPhonebookView* StartProgram() {
    g_page = nullptr;
    Program().SetCommandLine({u"Load0"});
    // The data file is protected: its password is asked for.
    driver.Expect(Step::ForDialog(CPasswordDlg::kDialogId).Snapshot("phonebook_load0_password").Then([&](ui::Dialog& d) {
      driver.SetText(*d.GetDlgItem(CPasswordDlg::kMaskedPassword), u"secret");
      d.PressButton(ui::IDOK);
    }));
    EXPECT_TRUE(Program().InitInstance());
    frame = Program().Frame();
    if (!frame) return nullptr;
    EXPECT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    EXPECT_TRUE(frame->IsDataFileOpen());
    EXPECT_EQ(frame->m_nCurrentPage, 0);
    return g_page;
  }
  // A protected data file holding these entries of one memory, opened by a
  // start.
  ScriptedPhonebookView* StartWith(int32_t memory, std::vector<std::pair<int, WString>> entries,
                                   const char16_t* number) {
    CPhonebookDoc doc;
    for (const auto& [location, name] : entries) {
      CPhonebookEntryEx e;
      e.SetMemory(memory);
      e.SetLocation(location);
      e.SetName(name.c_str());
      e.SetMobileNumber(number);
      e.m_nPreferredKind = NUMBER_MOBILE;
      doc.AddEntry(e);
    }
    EXPECT_TRUE(doc.SaveFile(kData, true, u"secret"));
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", kData), platform::RegResult::Ok);
    return StartProgram();
  }
  void Quit(bool again) {
    if (again) Program().SetMainWindow(nullptr);
    driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
    frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
    EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
    Program().ExitInstance();
    frame = nullptr;
  }
  void Command(uint32_t id) {
    frame->SendMessage(ui::WM_COMMAND, id, 0);
    driver.Pump();
  }
  // The simulated phone in this state, the data file's settings on it.
  bool StartPhone(const phonesim::PhoneState& state) {
    sim = std::make_unique<phonesim::PhoneSim>(state);
    std::string error;
    if (!sim->Start(&error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return testsupport::WriteSettingsForPhone(*sim, kBase);
  }
  // The sync dialog answered for the phone memory only, under the policy
  // when one is given.
  void ExpectPhoneMemorySync(int32_t policy = -1) {
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([policy](ui::Dialog& d) {
      if (policy >= 0) d.GetDlgItemAs<ui::ComboBox>(1003)->SetCurSel(policy);
      d.CheckDlgButton(1054, 1);  // the phone memory only
      d.CheckDlgButton(1056, 0);
      d.PressButton(ui::IDOK);
    }));
  }
  // "Sync. with Phone" over both memories under the policy.
  void Sync(int32_t policy, int32_t mode = SYNC_MODE_TWO_WAY) {
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([=](ui::Dialog& d) {
      uint32_t radio = mode == SYNC_MODE_UPLOAD_CHANGES ? 1034 : mode == SYNC_MODE_DOWNLOAD ? 1035
                       : mode == SYNC_MODE_UPLOAD_ALL   ? 1036
                                                        : 1033;
      d.CheckRadioButton(1033, 1036, radio);
      d.SendMessage(ui::WM_COMMAND, radio, 0);
      d.GetDlgItemAs<ui::ComboBox>(1003)->SetCurSel(policy);
      d.CheckDlgButton(1054, 1);
      d.CheckDlgButton(1056, 1);
      d.PressButton(ui::IDOK);
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    Command(V::kSyncPhone);
  }
  Entries Local(int32_t memory) {
    Entries out;
    for (CPhonebookItem* item : page->Document().AllItems()) {
      if (item->m_entry.GetMemory() != memory || item->GetFlag(ITEM_DELETED)) continue;
      const char16_t* name = item->m_entry.GetName();
      const char16_t* number = item->GetShownNumber();
      out[item->m_entry.GetLocation()] = {platform::Utf16ToUtf8(name ? name : u""),
                                        platform::Utf16ToUtf8(number ? number : u"")};
    }
    return out;
  }
  Entries OnPhone(const char* memory) {
    Entries out;
    phonesim::PhoneState state = sim->State();
    for (const auto& [index, e] : state.FindPhonebook(memory)->entries)
      out[index] = {platform::Utf16ToUtf8(e.name), e.number};
    return out;
  }
  // What gammu reads of the phone (skipped when gammu is missing).
  Entries Gammu(const std::string& memory) {
    std::string dir = testsupport::MakeTempDir("gammu").string();
    std::ofstream(dir + "/gammurc") << "[gammu]\ndevice = " << sim->SlavePath() << "\nconnection = at\n";
    std::string text;
    testsupport::RunCommand("gammu -c '" + dir + "/gammurc' getallmemory " + memory + " 2>&1", &text);
    Entries out;
    std::regex block("Memory [A-Z]+, Location ([0-9]+)\\n(?:General number|Number) *: \"([^\"]*)\"\\nName *: \"([^\"]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it)
      out[std::stoi((*it)[1])] = {(*it)[3], (*it)[2]};
    return out;
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  CMainFrame* frame = nullptr;
  ScriptedPhonebookView* page = nullptr;
};

TEST_F(KalumoLoad0, EntriesTravelToThePhoneAndSurviveARestart) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  phonesim::Phonebook* simBook = state.FindPhonebook("SM");
  phonesim::Phonebook* meBook = state.FindPhonebook("ME");
  ASSERT_TRUE(simBook && meBook);
  simBook->size = 3;
  simBook->entries.clear();
  simBook->entries[1] = {1, "+4930111", 145, u"Anna"};
  simBook->entries[2] = {2, "+4930222", 145, u"Bert"};
  meBook->size = 20;
  meBook->entries.clear();
  meBook->entries[1] = {1, "0171333", 129, u"Carla"};
  meBook->entries[2] = {2, "0171444", 129, u"Dora"};
  meBook->entries[3] = {3, "0171555", 129, u"Emil"};
  ASSERT_TRUE(StartPhone(state));
  {
    CPhonebookDoc doc;  // a new protected data file
    ASSERT_TRUE(doc.SaveFile(kData, true, u"secret"));
  }
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", kData), platform::RegResult::Ok);

  page = StartProgram();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->calls, (std::vector<std::string>{"Password"}));
  EXPECT_EQ(page->m_modes.m_nMediaMode, 3);
  EXPECT_TRUE(page->IsProtected());

  // First run: the phone's entries come in.
  Sync(IMPACT_HANDHELD_WINS);
  ASSERT_EQ(Local(MEMORY_SIM), OnPhone("SM"));
  ASSERT_EQ(Local(MEMORY_PHONE), OnPhone("ME"));
  EXPECT_FALSE(page->IsModified());  // saved at once
  // The memories' ranges as the phone status read leaves them in the profile.
  ASSERT_TRUE(g_pProfile);
  g_pProfile->SimMemoryFirst = 1;
  g_pProfile->SimMemoryLast = 3;
  g_pProfile->PhoneMemoryFirst = 1;
  g_pProfile->PhoneMemoryLast = 20;
  page->Document().OnProfileChanged();
  page->m_mediaList.SetChosen(LIST_PHONE);
  page->OnSwitchFolders();
  ASSERT_EQ(page->GetItemCount(), 3);
  uitest::PictureOf(driver, *frame, "phonebook_load0_phone");

  // Add one, edit a synchronised one, through the entry dialog.
  driver.Expect(Step::ForDialog(CEntryEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItem(CEntryEditDlg::kNameEdit), u"Fritz");
    driver.SetText(*d.GetDlgItem(CEntryEditDlg::kNumberEdit), u"0171666");
    d.PressButton(ui::IDOK);
  }));
  Command(V::kAdd);
  ASSERT_EQ(Local(MEMORY_PHONE).at(4), (std::pair<std::string, std::string>{"Fritz", "0171666"}));
  EXPECT_TRUE(page->IsModified());
  CPhonebookListCtrl& list = page->List();
  list.OnHeaderTap(0);  // by name: Carla, Dora, Emil, Fritz
  ASSERT_EQ(list.GetItemText(1, 0), u"Dora");
  list.SetItemState(-1, 0, ui::LVIS_SELECTED);
  list.SetItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForDialog(CEntryEditDlg::kDialogId).Then([&](ui::Dialog& d) {
    driver.SetText(*d.GetDlgItem(CEntryEditDlg::kNameEdit), u"Doris");
    d.PressButton(ui::IDOK);
  }));
  Command(V::kEdit);
  EXPECT_EQ(Local(MEMORY_PHONE).at(2).first, "Doris");

  // Delete the added row and a synchronised one (Emil).
  ASSERT_EQ(list.GetItemText(2, 0), u"Emil");
  ASSERT_EQ(list.GetItemText(3, 0), u"Fritz");
  list.SetItemState(-1, 0, ui::LVIS_SELECTED);
  for (int row : {2, 3}) list.SetItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForMessage(kTextDeleteQuestion).Answer(ui::IDYES));
  Command(V::kDelete);
  EXPECT_EQ(Local(MEMORY_PHONE), (Entries{{1, {"Carla", "0171333"}}, {2, {"Doris", "0171444"}}}));
  EXPECT_EQ(page->GetItemCount(), 3);  // the synchronised one stays, marked deleted

  // Copy three rows into a SIM with one free location.
  list.SetItemState(-1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  driver.Expect(Step::ForDialog(CCopyMoveDlg::kDialogId).Snapshot("phonebook_load0_copymove").Then([](ui::Dialog& d) {
    auto& offers = *d.GetDlgItemAs<ui::ListControl>(CCopyMoveDlg::kList);
    EXPECT_EQ(offers.GetItemData(0), uintptr_t{LIST_SIM});
    d.PressButton(CCopyMoveDlg::kCopyButton);
  }));
  driver.Expect(Step::ForMessage(kTextQuotaExceeded).Then([&](ui::Dialog&) { driver.Paint(list); }).Answer(ui::IDOK));
  Command(V::kCopyMove);
  EXPECT_EQ(Local(MEMORY_SIM).size(), 3u);
  EXPECT_EQ(Local(MEMORY_SIM).at(3), (std::pair<std::string, std::string>{"Carla", "0171333"}));

  // Back to the phone: the handheld's changes win.
  Sync(IMPACT_HANDHELD_WINS);
  EXPECT_EQ(OnPhone("SM"), Local(MEMORY_SIM));
  EXPECT_EQ(OnPhone("ME"), Local(MEMORY_PHONE));

  // A conflict: both sides changed Carla's phone entry.
  auto conflict = [&](const char16_t* mine, const char16_t* theirs) {
    CPhonebookItem* item = nullptr;
    for (CPhonebookItem* i : page->Document().AllItems())
      if (i->m_entry.GetMemory() == MEMORY_PHONE && i->m_entry.GetLocation() == 1) item = i;
    ASSERT_TRUE(item);
    CPhonebookEntryEx edited;
    item->CopyEntryTo(&edited);
    edited.SetName(mine);
    ASSERT_TRUE(page->Document().ReplaceEntry(edited));
    sim->Access([&](phonesim::CommandInterpreter& phone) {
      phone.State().FindPhonebook("ME")->entries[1].name = theirs;
    });
  };
  conflict(u"Carla H", u"Carla P");
  Sync(IMPACT_PHONE_WINS);
  EXPECT_EQ(Local(MEMORY_PHONE).at(1).first, "Carla P");
  EXPECT_EQ(OnPhone("ME").at(1).first, "Carla P");
  conflict(u"Carla H2", u"Carla P2");
  driver.Expect(Step::ForDialog(CConflictDlg::kDialogId).Snapshot("phonebook_load0_conflict").Then([](ui::Dialog& d) {
    d.CheckRadioButton(CConflictDlg::kHandheldRadio, CConflictDlg::kPhoneRadio, CConflictDlg::kHandheldRadio);
    d.PressButton(ui::IDOK);
  }));
  Sync(IMPACT_ASK);
  EXPECT_EQ(Local(MEMORY_PHONE).at(1).first, "Carla H2");
  EXPECT_EQ(OnPhone("ME").at(1).first, "Carla H2");
  conflict(u"Carla H3", u"Carla P3");
  Sync(IMPACT_HANDHELD_WINS);
  EXPECT_EQ(OnPhone("ME").at(1).first, "Carla H3");
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());

  // A run cancelled at once: "No connection", nothing lost.
  Entries simBefore = Local(MEMORY_SIM), phoneBefore = Local(MEMORY_PHONE);
  driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Press(ui::IDOK));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).Press(ui::IDCANCEL));
  driver.Expect(Step::ForMessage(kTextNoConnection).Answer(ui::IDOK));
  Command(V::kSyncPhone);
  EXPECT_EQ(Local(MEMORY_SIM), simBefore);
  EXPECT_EQ(Local(MEMORY_PHONE), phoneBefore);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());

  // Save, quit, start again: the same entries from the protected file.
  page->SetModified(true);
  Command(cmd::kSaveDataFile);
  EXPECT_FALSE(page->IsModified());
  Quit(true);
  page = StartProgram();
  ASSERT_TRUE(page);
  EXPECT_EQ(Local(MEMORY_SIM), simBefore);
  EXPECT_EQ(Local(MEMORY_PHONE), phoneBefore);
  Quit(false);
  // With the program gone from the line, gammu reads what the list showed.
  if (testsupport::HaveProgram("gammu")) {
    EXPECT_EQ(Gammu("SM"), simBefore);
    EXPECT_EQ(Gammu("ME"), phoneBefore);
  }
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
}

TEST_F(KalumoLoad0, WhatASyncCouldNotDoIsToldAndTheRestIsWritten) {
  // SIM 2 is a location the phone keeps for itself, and the SIM holds
  // one entry less than its range says. A phone that names its errors
  // tells the full memory apart; one without +CMEE refuses plainly.
  const struct {
    const char* name;
    bool noCmee;
    const char16_t* noRoom;   // null: no such message
    const char16_t* refused;
  } phones[] = {
      {"numeric +CME errors", false, u"The phone is full: 1 entry stays on the handheld and is written once the phone "
                                      u"has room:\r\nDora\r\n", u"SIM 2: Bert (operation not allowed)"},
      {"no +CMEE", true, nullptr, u"SIM 2: Bert (refused)\r\nSIM 4: Dora (refused)"},
  };
  for (const auto& c : phones) {
    SCOPED_TRACE(c.name);
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    state.quirks.refuseWriteAt = 2;
    state.quirks.phonebookCapacity = 2;
    state.quirks.noCmee = c.noCmee;
    phonesim::Phonebook* simBook = state.FindPhonebook("SM");
    simBook->size = 5;
    simBook->entries = {{1, {1, "+4930111", 145, u"Anna"}}};
    if (sim) sim->Stop();
    sim = std::make_unique<phonesim::PhoneSim>(state);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
    page = StartWith(MEMORY_SIM, {{2, u"Bert"}, {3, u"Carl"}, {4, u"Dora"}}, u"+49302");
    ASSERT_TRUE(page);

    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([](ui::Dialog& d) {
      d.GetDlgItemAs<ui::ComboBox>(1003)->SetCurSel(IMPACT_HANDHELD_WINS);
      d.CheckDlgButton(1054, 0);  // the SIM only
      d.CheckDlgButton(1056, 1);
      d.PressButton(ui::IDOK);
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    // Bert is refused; of Carl and Dora one finds no room.
    if (c.noRoom) driver.Expect(Step::ForMessageText(c.noRoom).Snapshot("phonebook_sync_no_room").Answer(ui::IDOK));
    driver.Expect(Step::ForMessageText(c.refused).Snapshot("phonebook_sync_refused").Answer(ui::IDOK));
    Command(V::kSyncPhone);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    Entries phone = OnPhone("SM");
    EXPECT_EQ(phone.size(), 2u);
    EXPECT_EQ(phone.at(1).first, "Anna");
    EXPECT_EQ(phone.count(2), 0u);
    // Every entry is kept on the handheld, the unwritten ones still pending.
    EXPECT_EQ(Local(MEMORY_SIM).size(), 4u);
    Quit(true);
  }
}

// Names no command line can carry are not sent: the box says Kalumo kept
// them back and why, and shows their control characters by name.
TEST_F(KalumoLoad0, NamesKalumoDoesNotSendAreToldAsItsOwnWithTheirControlCharactersShown) {
  phonesim::PhoneState state = WithEmptyPhoneMemory(20);
  ASSERT_TRUE(StartPhone(state));
  page = StartWith(MEMORY_PHONE,
                   {{1, u"Tab\tName"}, {2, u"Bell\a"}, {3, u"Esc\x1b[2J"}, {4, u"CR\rLF\n"}, {5, u"Plain"}}, u"0171");
  ASSERT_TRUE(page);
  for (bool raised : {true, false}) {
    SCOPED_TRACE(raised);
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.ClearLog();
    ExpectPhoneMemorySync(IMPACT_HANDHELD_WINS);
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    driver.Expect(Step::ForMessageText(u"Kalumo did not send 4 entries to the phone")
                      .Snapshot(raised ? "phonebook_sync_not_sent_panel_raised" : "phonebook_sync_not_sent")
                      .Answer(ui::IDOK));
    Command(V::kSyncPhone);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    const WString& text = boxes[0].text;
    for (const char16_t* line : {u"Phone 1: Tab<TAB>Name (a control character in the name)", u"Phone 2: Bell<BEL>",
                                 u"Phone 3: Esc<ESC>[2J", u"Phone 4: CR<CR>LF<LF>"})
      EXPECT_NE(text.find(line), WString::npos) << platform::Utf16ToUtf8(text);
    EXPECT_EQ(text.find(u"phone refused"), WString::npos);
    size_t control = 0;
    for (char16_t c : text) control += c < 0x20 && c != u'\r' && c != u'\n';
    EXPECT_EQ(control, 0u);
    // Only the plain name went; the others stay pending on the handheld.
    EXPECT_EQ(OnPhone("ME"), (Entries{{5, {"Plain", "0171"}}}));
    EXPECT_EQ(Local(MEMORY_PHONE).size(), 5u);
  }
  Quit(true);
}

// A phone that cannot be brought up: "No connection" names the port and
// says what the phone does.
TEST_F(KalumoLoad0, APhoneThatCannotBeBroughtUpIsToldWithThePortAndWhatItDoes) {
  // Each case ends on a time-out of the link (silence, an answer without a
  // result or without end): on the test's scaled clock.
  testsupport::ScaledTimeouts scaled;
  SilentPort port;
  ASSERT_FALSE(port.path.empty());
  const std::string silent = port.path;
  const struct {
    const char* name;
    std::vector<phonesim::Fault> faults;
    bool bare;  // a port where nothing is
    std::string said;
  } cases[] = {
      {"nothing answers", {}, true,
       silent + ": nothing answers on this port.\n\nIs the phone switched on and in modem mode, and is this its port?"},
      {"every command answered with an error",
       {{phonesim::FaultKind::Error, "*", 0, -1, 0, "+CME ERROR: 10"}},
       false,
       ": the phone answers every command with an error (+CME ERROR: 10).\n\nIs the SIM unlocked and the phone "
       "ready? Switch it off and on, then try again."},
      {"random bytes",
       {{phonesim::FaultKind::Error, "*", 0, -1, 0, "\x9c\x13k\xe2\x01Z\xff"}},
       false,
       ": what comes back is no answer of a phone (bytes without a result).\n\nIs this the phone's port, at the "
       "phone's baud rate? Is another program using it?"},
      {"an answer without end",
       {{phonesim::FaultKind::Endless, "*", 0, -1, 100, "+CPBR: 1,\"0171\",129,\"A\""}},
       false,
       ": the phone's answer does not end.\n\nSwitch the phone off and on; is another program using the port?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (sim) sim->Stop();
    sim = std::make_unique<phonesim::PhoneSim>(phonesim::PhoneState::Default());
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    for (const phonesim::Fault& f : c.faults) sim->AddFault(f);
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase, 201, c.bare ? silent : std::string()));
    page = StartWith(MEMORY_PHONE, {}, u"");
    ASSERT_TRUE(page);
    const std::string port = c.bare ? silent : sim->LinkPath();
    const WString said = platform::Utf8ToUtf16("No connection\n\n" + (c.bare ? std::string() : port) + c.said);
    driver.ClearLog();
    ExpectPhoneMemorySync();
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    driver.Expect(Step::ForMessage(kTextNoConnection).Snapshot(std::string("phonebook_no_connection_") + c.name).Answer(ui::IDOK));
    Command(V::kSyncPhone);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].text, said);
    // The same box with the input panel raised.
    ui::InputPanel::Show();
    driver.Expect(Step::ForMessage(kTextNoConnection)
                      .Snapshot(std::string("phonebook_no_connection_") + c.name + "_panel_raised")
                      .Answer(ui::IDOK));
    ui::MessageBox(frame, boxes[0].text, boxes[0].caption, boxes[0].type, boxes[0].id);
    ui::InputPanel::Hide();
    Quit(true);
  }
}

// A box's button tapped where the screen shows it; false when the button is
// not wholly on the 240 x 320 screen or the tap did not end the box.
bool TapBoxButton(ui::TestDriver& driver, ui::Dialog& box, uint32_t button) {
  ui::Window* b = box.GetDlgItem(button);
  if (!b || !b->IsWindowVisible()) return false;
  ui::Rect r = b->GetWindowRect();
  if (r.top < 0 || r.left < 0 || r.bottom > 320 || r.right > 240) return false;
  driver.TapScreen(box, r.Center());
  return box.IsEnded();
}

// Sixteen names Kalumo keeps back make a box taller than the screen: its
// list scrolls inside it, the count of the rest is given, and its OK is
// on the screen, where a tap closes it.
TEST_F(KalumoLoad0, AReportLongerThanTheScreenIsClosedByATapOnItsButton) {
  phonesim::PhoneState state = WithEmptyPhoneMemory(40);
  ASSERT_TRUE(StartPhone(state));
  std::vector<std::pair<int, WString>> entries;
  for (int i = 1; i <= 16; ++i) entries.push_back({i, platform::FormatText(u"Tabbed\tName number %d", i)});
  page = StartWith(MEMORY_PHONE, entries, u"0171");
  ASSERT_TRUE(page);
  for (bool raised : {true, false}) {
    SCOPED_TRACE(raised);
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.ClearLog();
    ExpectPhoneMemorySync(IMPACT_HANDHELD_WINS);
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    bool tapped = false;
    driver.Expect(Step::ForMessageText(u"Kalumo did not send 16 entries to the phone")
                      .Snapshot(raised ? "phonebook_sync_16_not_sent_panel_raised" : "phonebook_sync_16_not_sent")
                      .Then([&](ui::Dialog& d) { tapped = TapBoxButton(driver, d, ui::IDOK); })
                      .Answer(ui::IDOK));
    Command(V::kSyncPhone);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    EXPECT_TRUE(tapped);
    auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"Phone 10: Tabbed<TAB>Name number 10"), WString::npos);
    EXPECT_EQ(boxes[0].text.find(u"Phone 11:"), WString::npos);
    EXPECT_NE(boxes[0].text.find(u"and 6 more"), WString::npos) << platform::Utf16ToUtf8(boxes[0].text);
  }
  Quit(true);
}

// Connecting to a port where nothing answers: the progress says that no
// answer came from the port yet, and Cancel ends the wait at once,
// whatever the port's time-outs (made far longer than the test's own wait
// here), with no failure told.
TEST_F(KalumoLoad0, CancelWhileConnectingToASilentPortEndsAtOnceWithoutAFailureBox) {
  SilentPort port;
  ASSERT_FALSE(port.path.empty());
  const std::string silent = port.path;
  sim = std::make_unique<phonesim::PhoneSim>(phonesim::PhoneState::Default());
  std::string error;
  ASSERT_TRUE(sim->Start(&error)) << error;
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase, 201, silent));
  page = StartWith(MEMORY_PHONE, {{1, u"Anna"}}, u"0171");
  ASSERT_TRUE(page);
  // Each of the phone's waits would take minutes.
  platform::Clock::SetTimeoutScale(60.0);
  bool connecting = false, tapped = false;
  ExpectPhoneMemorySync();
  // The wait says so, with the port, then Cancel is tapped.
  const WString waiting = platform::Utf8ToUtf16("No answer from " + silent + " yet...");
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).Then([&](ui::Dialog& d) {
    ui::Window* status = d.GetDlgItem(CSyncProgressDlg::kStatusId);
    connecting = driver.RunUntil([&] { return status->GetWindowText() == u"Connecting..."; }, 60000);
    EXPECT_TRUE(driver.RunUntil([&] { return status->GetWindowText() == waiting; }, 60000))
        << platform::Utf16ToUtf8(status->GetWindowText());
    uitest::PicturesWithPanel(driver, d, "phonebook_sync_no_answer_yet");
    tapped = TapBoxButton(driver, d, ui::IDOK);
  }));
  Command(V::kSyncPhone);
  platform::Clock::SetTimeoutScale(1.0);
  EXPECT_TRUE(connecting);
  EXPECT_TRUE(tapped);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
  EXPECT_EQ(Local(MEMORY_PHONE).size(), 1u);
  Quit(true);
}

// A download chosen (and so remembered) replaces the handheld's entries:
// with edits the phone does not have yet the user is told how many and
// asked first; No keeps them, Yes downloads, and with nothing unsent
// nothing is asked.
TEST_F(KalumoLoad0, ADownloadThatWouldDiscardHandheldEditsAsksFirst) {
  phonesim::PhoneState state = WithEmptyPhoneMemory(20);
  phonesim::Phonebook* meBook = state.FindPhonebook("ME");
  meBook->entries[1] = {1, "0171333", 129, u"Jürgen"};
  meBook->entries[2] = {2, "0171444", 129, u"Dora"};
  ASSERT_TRUE(StartPhone(state));
  page = StartWith(MEMORY_PHONE, {}, u"");
  ASSERT_TRUE(page);
  auto download = [&] {
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([](ui::Dialog& d) {
      d.CheckRadioButton(1033, 1036, 1035);
      d.SendMessage(ui::WM_COMMAND, 1035, 0);
      d.CheckDlgButton(1054, 1);
      d.CheckDlgButton(1056, 0);
      d.PressButton(ui::IDOK);
    }));
  };
  download();
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  Command(V::kSyncPhone);
  ASSERT_EQ(Local(MEMORY_PHONE).at(1).first, "Jürgen");
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());

  // Two handheld edits the phone lacks: one name changed, one entry added.
  CPhonebookEntryEx edited;
  for (CPhonebookItem* item : page->Document().AllItems())
    if (item->m_entry.GetMemory() == MEMORY_PHONE && item->m_entry.GetLocation() == 1) edited.CopyFrom(item->m_entry);
  edited.SetName(u"Jürgen B");
  ASSERT_TRUE(page->Document().ReplaceEntry(edited));
  CPhonebookEntryEx added;
  added.SetMemory(MEMORY_PHONE);
  added.SetLocation(3);
  added.SetName(u"Emil");
  added.SetMobileNumber(u"0171555");
  ASSERT_TRUE(page->Document().AddEntry(added));

  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.ClearLog();
    download();
    bool tapped = false;
    driver.Expect(Step::ForMessage(kTextDownloadDiscards)
                      .Snapshot(raised ? "phonebook_download_discards_panel_raised" : "phonebook_download_discards")
                      .Then([&](ui::Dialog& d) { tapped = TapBoxButton(driver, d, ui::IDNO); })
                      .Answer(ui::IDYES));
    Command(V::kSyncPhone);
    EXPECT_TRUE(tapped);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(u"2 changes made on the handheld"), WString::npos) << platform::Utf16ToUtf8(boxes[0].text);
    EXPECT_EQ(Local(MEMORY_PHONE).at(1).first, "Jürgen B");
    EXPECT_EQ(Local(MEMORY_PHONE).size(), 3u);
  }

  // Yes: the phone's entries replace the edits; the next download asks nothing.
  download();
  driver.Expect(Step::ForMessage(kTextDownloadDiscards).Answer(ui::IDYES));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  Command(V::kSyncPhone);
  EXPECT_EQ(Local(MEMORY_PHONE), OnPhone("ME"));
  driver.ClearLog();
  download();
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  Command(V::kSyncPhone);
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).empty());
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  Quit(true);
}

// A sync that failed without changing an entry leaves nothing to save:
// the window closes without asking and the data file is not written.
TEST_F(KalumoLoad0, ASyncThatFailedWithoutChangesLeavesNothingToAskOrWriteAtClose) {
  SilentPort silent;
  ASSERT_FALSE(silent.path.empty());
  sim = std::make_unique<phonesim::PhoneSim>(phonesim::PhoneState::Default());
  std::string error;
  ASSERT_TRUE(sim->Start(&error)) << error;
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase, 201, silent.path));
  page = StartWith(MEMORY_PHONE, {{1, u"Anna"}}, u"0171");
  ASSERT_TRUE(page);
  const std::string file = *platform::ResolveDevicePath(kData);
  // A save writes a new file in place of the old: another inode.
  auto inode = [&] {
    struct stat st {};
    return stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto before = inode();
  ASSERT_NE(before, 0u);
  ExpectPhoneMemorySync();
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  driver.Expect(Step::ForMessage(kTextNoConnection).Answer(ui::IDOK));
  Command(V::kSyncPhone);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_FALSE(page->IsModified());
  // The window's close asks nothing (an unexpected question would be a
  // failure).
  Program().SetMainWindow(nullptr);
  frame->PostMessage(ui::WM_CLOSE, 0, 0);
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
  Program().ExitInstance();
  frame = nullptr;
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_TRUE(driver.LogOf(ui::TestDriver::Event::Kind::Message).size() == 1u);
  EXPECT_EQ(inode(), before);
}

// A phone whose only set is GSM: a letter it cannot hold is told as such,
// apart from a name cut for the phone's text length, and a count of one
// reads as one.
TEST_F(KalumoLoad0, LettersThePhoneCannotHoldAreToldApartFromNamesCutForLength) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.charsets = {"GSM"};
  phonesim::Phonebook* simBook = state.FindPhonebook("SM");
  simBook->size = 10;
  simBook->entries.clear();
  ASSERT_TRUE(StartPhone(state));
  page = StartWith(MEMORY_SIM, {{4, u"Zoë Smith"}, {5, u"Dorothea Wilhelmina"}}, u"+49302");
  ASSERT_TRUE(page);
  driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([](ui::Dialog& d) {
    d.GetDlgItemAs<ui::ComboBox>(1003)->SetCurSel(IMPACT_HANDHELD_WINS);
    d.CheckDlgButton(1054, 0);  // the SIM only
    d.CheckDlgButton(1056, 1);
    d.PressButton(ui::IDOK);
  }));
  driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  driver.Expect(Step::ForMessage(kTextShortenedNames).Snapshot("phonebook_sync_cut_for_length").Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(kTextLettersNotHeld).Snapshot("phonebook_sync_letters_not_held").Answer(ui::IDOK));
  Command(V::kSyncPhone);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text,
            u"1 name the phone keeps shortened to its text length:\r\nSIM 5: Dorothea Wilhe... (14 of 19 characters)\r\n");
  EXPECT_EQ(boxes[1].text,
            u"Letters the phone's character set cannot hold were left out of 1 name; the handheld keeps it "
            u"whole:\r\nSIM 4: Zoë Smith, kept as Zo Smith (without ë)\r\n");
  // The same box with the input panel raised.
  ui::InputPanel::Show();
  driver.Expect(Step::ForMessage(kTextLettersNotHeld).Snapshot("phonebook_sync_letters_not_held_panel_raised").Answer(ui::IDOK));
  ui::MessageBox(frame, boxes[1].text, boxes[1].caption, boxes[1].type, boxes[1].id);
  ui::InputPanel::Hide();
  Quit(true);
}

// A phone whose only set is GSM holds "Zoë" and sends it as "Zo?". The
// user changes only the number: nothing is written over the phone's name,
// and the box names the entry, with the input panel lowered and raised.
TEST_F(KalumoLoad0, ANameReadWithThePhonesQuestionMarksIsNotWrittenBack) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.charsets = {"GSM"};
  phonesim::Phonebook* simBook = state.FindPhonebook("SM");
  simBook->size = 10;
  simBook->entries = {{3, {3, "+4930003", 145, u"Zoë"}}};
  ASSERT_TRUE(StartPhone(state));
  page = StartWith(MEMORY_SIM, {}, u"");
  ASSERT_TRUE(page);
  auto simOnly = [&] {
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([](ui::Dialog& d) {
      d.CheckDlgButton(1054, 0);
      d.CheckDlgButton(1056, 1);
      d.PressButton(ui::IDOK);
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
  };
  simOnly();
  Command(V::kSyncPhone);
  ASSERT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  ASSERT_EQ(Local(MEMORY_SIM)[3].first, "Zo?");
  {
    CPhonebookEntryEx e;
    for (CPhonebookItem* item : page->Document().AllItems())
      if (item->m_entry.GetMemory() == MEMORY_SIM && item->m_entry.GetLocation() == 3) e.CopyFrom(item->m_entry);
    e.SetGeneralNumber(u"+4930033");
    ASSERT_NE(page->Document().ReplaceEntry(e), nullptr);
  }
  sim->ClearTranscript();
  simOnly();
  driver.Expect(Step::ForMessage(kTextNamesNotWhole).Snapshot("phonebook_sync_names_not_whole").Answer(ui::IDOK));
  Command(V::kSyncPhone);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  EXPECT_EQ(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone).find("+CPBW="), std::string::npos);
  EXPECT_EQ(OnPhone("SM")[3], (std::pair<std::string, std::string>{"Zoë", "+4930003"}));
  auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            u"1 entry was not written: the phone sent its name with \"?\" for letters it cannot send, so writing it "
            u"back would lose those letters. The phone keeps it as it is and the change waits here; give the entry a "
            u"name without such letters to write it:\r\nSIM 3: Zo?\r\n");
  ui::InputPanel::Show();
  driver.Expect(
      Step::ForMessage(kTextNamesNotWhole).Snapshot("phonebook_sync_names_not_whole_panel_raised").Answer(ui::IDOK));
  ui::MessageBox(frame, boxes[0].text, boxes[0].caption, boxes[0].type, boxes[0].id);
  ui::InputPanel::Hide();
  Quit(true);
}

// The phone's contacts after a factory reset: the handheld asks before it
// loses the entries the phone no longer has, keeps them on No and writes
// them back, and says why and how many; a phone that gives only its whole
// phonebook is told as such, not as a lost connection. Every box with the
// input panel lowered and raised.
TEST_F(KalumoLoad0, AResetPhoneIsAskedAboutAndToldInPlainWords) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.FindPhonebook("ME")->entries = {{1, {1, "+491", 145, u"Anna"}}, {2, {2, "+492", 145, u"Bert"}}};
  sim = std::make_unique<phonesim::PhoneSim>(state);
  std::string error;
  ASSERT_TRUE(sim->Start(&error)) << error;
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
  // The contacts over IrMC beside the AT link: the library's client on a
  // socketpair to the phone's OBEX server.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  phonesim::ObexSocketServer obex(*sim);
  ASSERT_TRUE(obex.Start(fds[0]));
  dRegKey key(u"SOFTWARE\\Kelto\\Dorsan\\IrMC");
  key.setString(u"Transport", u"descriptor");
  key.setDword(u"Descriptor", static_cast<uint32_t>(fds[1]));
  page = StartWith(MEMORY_CONTACT_LIST, {}, u"");
  ASSERT_TRUE(page);
  auto contacts = [&](bool expectRun) {
    if (g_pProfile) g_pProfile->IrmcCapable = 1, g_pProfile->IrmcViaDriver = 0;
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([](ui::Dialog& d) {
      d.GetDlgItemAs<ui::ComboBox>(1003)->SetCurSel(IMPACT_HANDHELD_WINS);
      d.CheckDlgButton(CPhoneSyncDlg::kPhoneCheck, 0);
      d.CheckDlgButton(CPhoneSyncDlg::kSimCheck, 0);
      d.CheckDlgButton(CPhoneSyncDlg::kContactsCheck, 1);
      d.PressButton(ui::IDOK);
    }));
    if (expectRun) driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    Command(V::kSyncPhone);
  };
  auto names = [&] {
    std::set<WString> out;
    for (CPhonebookItem* item : page->Document().AllItems())
      if (item->m_entry.GetMemory() == MEMORY_CONTACT_LIST && !item->GetFlag(ITEM_DELETED))
        out.insert(item->m_entry.GetDisplayName(NAME_ORDER_CURRENT));
    return out;
  };
  contacts(true);
  ASSERT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  ASSERT_EQ(names(), (std::set<WString>{u"Anna", u"Bert"}));

  sim->Access([](phonesim::CommandInterpreter& p) { phonesim::IrmcStore(p.State()).FactoryReset(); });
  driver.ClearLog();
  driver.Expect(Step::ForMessage(kTextDeleteLackingQuestion).Snapshot("phonebook_contacts_reset_question").Answer(ui::IDNO));
  driver.Expect(Step::ForMessage(kTextNotTheSamePhonebook).Snapshot("phonebook_contacts_reset_told").Answer(ui::IDOK));
  contacts(true);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].text.find(u"factory reset"), WString::npos);
  EXPECT_NE(boxes[0].text.find(u"Anna\r\nBert"), WString::npos);
  EXPECT_NE(boxes[1].text.find(u"2 entries of the handheld were written to the phone"), WString::npos);
  EXPECT_EQ(names(), (std::set<WString>{u"Anna", u"Bert"}));
  EXPECT_EQ(OnPhone("ME").size(), 2u);
  // The same boxes with the input panel raised.
  ui::InputPanel::Show();
  driver.Expect(Step::ForMessage(kTextDeleteLackingQuestion)
                    .Snapshot("phonebook_contacts_reset_question_panel_raised")
                    .Answer(ui::IDNO));
  ui::MessageBox(frame, boxes[0].text, boxes[0].caption, boxes[0].type, boxes[0].id);
  driver.Expect(Step::ForMessage(kTextNotTheSamePhonebook)
                    .Snapshot("phonebook_contacts_reset_told_panel_raised")
                    .Answer(ui::IDOK));
  ui::MessageBox(frame, boxes[1].text, boxes[1].caption, boxes[1].type, boxes[1].id);
  ui::InputPanel::Hide();

  // Only the whole phonebook: told, not "No connection".
  sim->Access([](phonesim::CommandInterpreter& p) { p.State().irmc.level = 2; });
  driver.ClearLog();
  driver.Expect(Step::ForMessage(kTextCannotSyncLevel).Snapshot("phonebook_contacts_level2").Answer(ui::IDOK));
  contacts(true);
  EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
  boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(names(), (std::set<WString>{u"Anna", u"Bert"}));
  ui::InputPanel::Show();
  driver.Expect(Step::ForMessage(kTextCannotSyncLevel).Snapshot("phonebook_contacts_level2_panel_raised").Answer(ui::IDOK));
  ui::MessageBox(frame, boxes[0].text, boxes[0].caption, boxes[0].type, boxes[0].id);
  ui::InputPanel::Hide();
  Quit(true);
  close(fds[1]);
}

// The same port leads to a phone with another SIM: before anything is
// matched the box says so in plain words, naming both SIMs, with Cancel
// the default; Cancel leaves both sides as they are.
TEST_F(KalumoLoad0, AnotherSimIsToldByNameAndCancelLeavesBothAlone) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  phonesim::Phonebook* simBook = state.FindPhonebook("SM");
  simBook->size = 10;
  simBook->entries = {{1, {1, "+4930001", 145, u"Anna"}}, {2, {2, "+4930002", 145, u"Bernd"}}};
  sim = std::make_unique<phonesim::PhoneSim>(state);
  std::string error;
  ASSERT_TRUE(sim->Start(&error)) << error;
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
  page = StartWith(MEMORY_SIM, {}, u"");
  ASSERT_TRUE(page);
  Sync(IMPACT_HANDHELD_WINS);
  ASSERT_EQ(Local(MEMORY_SIM).size(), 2u);
  sim->Access([](phonesim::CommandInterpreter& p) {
    p.State().identity.imsi = "262070000000001";
    p.State().FindPhonebook("SM")->entries = {{2, {2, "+4930222", 145, u"Vera"}}};
  });
  for (bool raised : {true, false}) {
    SCOPED_TRACE(raised);
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.ClearLog();
    driver.Expect(Step::ForMessage(kTextOtherPhone)
                      .Snapshot(raised ? "phonebook_sync_other_sim_panel_raised" : "phonebook_sync_other_sim")
                      .Answer(ui::IDCANCEL));
    Sync(IMPACT_HANDHELD_WINS);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_FALSE(boxes.empty());
    const WString& text = boxes[0].text;
    EXPECT_NE(text.find(u"SIM 262019876543210"), WString::npos) << platform::Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"SIM 262070000000001"), WString::npos) << platform::Utf16ToUtf8(text);
    EXPECT_EQ(OnPhone("SM"), (Entries{{2, {"Vera", "+4930222"}}}));
    EXPECT_EQ(Local(MEMORY_SIM), (Entries{{1, {"Anna", "+4930001"}}, {2, {"Bernd", "+4930002"}}}));
  }
  Quit(true);
}

// A phone behind a relay that sends a range read's lines again and again
// and never its result: the sync stops at the first line named twice, says
// so with the port, and writes nothing to either side.
TEST_F(KalumoLoad0, ARangeReadWhoseLinesRepeatStopsTheSyncAndWritesNothing) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.cpbrRangeRepeats = true;
  phonesim::Phonebook* meBook = state.FindPhonebook("ME");
  meBook->size = 20;
  meBook->entries.clear();
  meBook->entries[1] = {1, "0171333", 129, u"Carla"};
  meBook->entries[2] = {2, "0171444", 129, u"Dora"};
  sim = std::make_unique<phonesim::PhoneSim>(state);
  std::string error;
  ASSERT_TRUE(sim->Start(&error)) << error;
  ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
  page = StartWith(MEMORY_PHONE, {{5, u"Emil"}, {6, u"Fritz"}}, u"0171555");
  ASSERT_TRUE(page);
  const Entries phoneBefore = OnPhone("ME"), localBefore = Local(MEMORY_PHONE);
  for (bool raised : {false, true}) {
    SCOPED_TRACE(raised);
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.ClearLog();
    sim->ClearTranscript();
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([](ui::Dialog& d) {
      d.CheckDlgButton(1054, 1);  // the phone memory only
      d.CheckDlgButton(1056, 0);
      d.PressButton(ui::IDOK);
    }));
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).LetRun(120000));
    driver.Expect(Step::ForMessage(kTextPhonebookNotWhole)
                      .Snapshot(raised ? "phonebook_answer_without_end_panel_raised" : "phonebook_answer_without_end")
                      .Answer(ui::IDOK));
    Command(V::kSyncPhone);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(platform::Utf8ToUtf16(sim->LinkPath() + ": the phone's answer does not end.")),
              WString::npos)
        << platform::Utf16ToUtf8(boxes[0].text);
    EXPECT_EQ(sim->GetTranscript().Bytes(phonesim::Direction::ToPhone).find("+CPBW="), std::string::npos);
    EXPECT_EQ(OnPhone("ME"), phoneBefore);
    EXPECT_EQ(Local(MEMORY_PHONE), localBefore);
  }
  ui::InputPanel::Hide();
  Quit(true);
}

// A phone that answers each read slowly: the window shows how many of the
// entries in use were read so far. One that answers later than the
// command's time: the sync stops and says the phone answers too slowly,
// with the port.
TEST_F(KalumoLoad0, ASlowPhoneShowsTheReadsProgressAndATooSlowOneIsNamed) {
  const struct {
    const char* name;
    uint32_t lateMs;  // clock time, beside the 10 s of silence a read may take
    bool tooSlow;
  } cases[] = {{"slow", 2000, false}, {"too slow", 12000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    state.quirks.cpbrSingleLocations = true;  // one location a command
    phonesim::Phonebook* meBook = state.FindPhonebook("ME");
    meBook->size = 12;
    meBook->entries.clear();
    for (int i = 1; i <= 6; ++i)
      meBook->entries[2 * i - 1] = {2 * i - 1, "017100" + std::to_string(i), 129, u"Name " + platform::Utf8ToUtf16(std::to_string(i))};
    if (sim) sim->Stop();
    sim = std::make_unique<phonesim::PhoneSim>(state);
    std::string error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim, kBase));
    page = StartWith(MEMORY_PHONE, {}, u"");
    ASSERT_TRUE(page);
    sim->AddFault({phonesim::FaultKind::Late, "+CPBR", 0, -1, c.lateMs});
    // The command's time on the same clock as the phone's delay.
    std::optional<testsupport::ScaledTimeouts> scaled;
    if (c.tooSlow) scaled.emplace();
    driver.ClearLog();
    driver.Expect(Step::ForDialog(CPhoneSyncDlg::kDialogId).Then([](ui::Dialog& d) {
      d.CheckDlgButton(1054, 1);  // the phone memory only
      d.CheckDlgButton(1056, 0);
      d.PressButton(ui::IDOK);
    }));
    std::set<WString> shown;
    driver.Expect(Step::ForDialog(CSyncProgressDlg::kDialogId).Then([&](ui::Dialog& d) {
      auto& progress = static_cast<CSyncProgressDlg&>(d);
      driver.RunUntil([&] {
        if (ui::Window* status = d.GetDlgItem(CSyncProgressDlg::kStatusId)) shown.insert(status->GetWindowText());
        return !progress.IsWorkerRunning();
      }, 120000);
    }));
    if (c.tooSlow)
      driver.Expect(Step::ForMessage(kTextPhonebookNotWhole).Snapshot("phonebook_phone_too_slow").Answer(ui::IDOK));
    Command(V::kSyncPhone);
    EXPECT_TRUE(driver.Failures().empty()) << testing::PrintToString(driver.Failures());
    if (c.tooSlow) {
      auto boxes = driver.LogOf(ui::TestDriver::Event::Kind::Message);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].text.find(platform::Utf8ToUtf16(sim->LinkPath() + ": the phone answers too slowly.")),
                WString::npos)
          << platform::Utf16ToUtf8(boxes[0].text);
      EXPECT_TRUE(Local(MEMORY_PHONE).empty());
    } else {
      // Some entries read of the six in use, while the read went on.
      bool partway = false;
      std::string seen;
      for (int k = 1; k < 6; ++k) partway = partway || shown.count(platform::FormatText(u"Reading %d/6...", k));
      for (const WString& text : shown) seen += platform::Utf16ToUtf8(text) + "|";
      EXPECT_TRUE(partway) << seen;
      EXPECT_EQ(Local(MEMORY_PHONE), OnPhone("ME"));
    }
    Quit(true);
  }
}

}  // namespace
}  // namespace pbtest
