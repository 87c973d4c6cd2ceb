// "Sync. with Phone" of the phone memory and the SIM as the document runs
// it, against a simulated phone with the answer forms of real phones: an
// entry added on both sides, names that only grew or shrank, entries beyond
// the ranges the profile knows, entries the phone refuses, numbers it shows
// with separators, a +CPBR line that is no entry, a SIM without room for
// every entry and names the driver cannot decode. Every scenario under every
// policy, with the first run finished,
// refused or cut, and the program restarted from its saved file: the next
// run brings both sides level and the one after writes nothing and changes
// nothing on the handheld.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhonebookDoc.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "tests/app/phonebook/SyncFakes.h"
#include "tests/support/SimulatedPhone.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"

using platform::WString;

namespace {

constexpr char16_t kBase[] = u"\\My Documents\\Scenarios";
constexpr char16_t kFile[] = u"\\My Documents\\Scenarios.klf";

std::string Digits(const std::string& number) {
  std::string out;
  for (char c : number)
    if (c != ' ' && c != '-') out += c;
  return out;
}

// One side as (memory bits | location) -> name, number (separators dropped).
using Side = std::map<int32_t, std::pair<WString, std::string>>;

enum class Scenario {
  Mixed, MemoryFull, UndecodableNames, UnreadNamesKept, UnreadableLocation, LongNames, RangeShrinks, PhoneFull,
  DeleteThenAdd, TypedOverUnreadName,
  // Phones by the character sets they offer.
  GsmOnly, GsmIra, GsmLatin1, GsmHex, GsmUcs2
};
enum class Cut { None, Refused, LinkSilent, KilledBeforeSave };

// A document synchronised with a simulated phone, each run as the page
// runs it.
class SyncFixture : public ::testing::Test {
 public:
  // The user's own edits, for tables of cases.
  void PutAt(int32_t memory, int location, const char16_t* name, const char16_t* number) {
    Put(memory, location, name, number);
  }
  void EditAt(int32_t memory, int location, const char16_t* name, const char16_t* number = nullptr) {
    Edit(Item(memory, location), name, number);
  }
  void DeleteAt(int32_t memory, int location) { doc_->DeleteEntry(Item(memory, location)->m_entry); }
  // The default phone with a SIM of size locations holding these entries.
  static phonesim::PhoneState SimPhone(std::map<int, phonesim::PhonebookEntry> entries, int size = 10) {
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    state.FindPhonebook("SM")->size = size;
    state.FindPhonebook("SM")->entries = std::move(entries);
    return state;
  }

 protected:
  void SetUp() override { platform::Clock::SetScale(0.05); }
  void TearDown() override {
    if (link_) link_->Disconnect();
    link_.reset();
    if (sim_) sim_->Stop();
    platform::Clock::SetScale(1.0);
  }

  void StartPhone(const phonesim::PhoneState& state) {
    sim_ = std::make_unique<phonesim::PhoneSim>(state, phonesim::PhoneSim::Options());
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim_, kBase));
    doc_ = std::make_unique<CPhonebookDoc>();
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    link_->AddClient(doc_.get());
    ASSERT_TRUE(link_->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
    // A profile made without a status read: the default ranges.
    g_pProfile->PhoneMemoryFirst = 1, g_pProfile->PhoneMemoryLast = 1000;
    g_pProfile->SimMemoryFirst = 1, g_pProfile->SimMemoryLast = 200;
    doc_->OnProfileChanged();
    doc_->SetConflictResolver(&resolver_);
  }

  bool Sync(int32_t media = MEDIA_PHONE | MEDIA_SIM) {
    doc_->SetSyncOptions(SYNC_MODE_TWO_WAY, media);
    return doc_->SyncMemories() && doc_->CommitMemories();
  }
  // The first run, finished, refused, cut or killed before the save, and
  // the program started again from its file.
  bool FirstRun(Cut cut, int32_t media) {
    if (cut == Cut::Refused) sim_->AddFault({phonesim::FaultKind::Error, "+CPBW", 1, 1});
    if (cut == Cut::LinkSilent) sim_->AddFault({phonesim::FaultKind::Silence, "+CPBW", 1, 1});
    bool first = Sync(media);
    sim_->ClearFaults();
    if (cut != Cut::KilledBeforeSave) Save();
    Restart();
    return first;
  }
  // The next run, then a restart: the two sides as they are after it.
  void NextRun(int32_t media, Side* phone, Side* local) {
    ASSERT_TRUE(Sync(media));
    Save();
    Restart();
    *phone = Phone();
    *local = Local();
  }
  // The run after writes nothing and changes nothing here.
  void ExpectQuietRun(int32_t media) {
    Side before = Local(true);
    sim_->ClearTranscript();
    ASSERT_TRUE(Sync(media));
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(Local(true), before);
  }
  void MixedScenario(int32_t policy, Cut cut);
  void MemoryFullScenario(int32_t policy, Cut cut);
  void UndecodableNamesScenario(int32_t policy, Cut cut);
  void UnreadNamesKeptScenario(int32_t policy, Cut cut);
  void UnreadableLocationScenario(int32_t policy, Cut cut);
  void LongNamesScenario(int32_t policy, Cut cut);
  void RangeShrinksScenario(int32_t policy, Cut cut);
  void PhoneFullScenario(int32_t policy, Cut cut);
  void DeleteThenAddScenario(int32_t policy, Cut cut);
  // The location of the only entry of that name on a side; 0 when none,
  // and a failure when there are two.
  static int32_t Where(const Side& side, const WString& name) {
    int32_t at = 0;
    for (auto& [id, e] : side)
      if (e.first == name) {
        EXPECT_EQ(at, 0) << platform::Utf16ToUtf8(name) << " twice";
        at = id;
      }
    return at;
  }
  // Every +CPBW the phone was sent since the transcript was cleared.
  std::string SentWrites() const {
    std::string bytes = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone), out;
    for (size_t at = bytes.find("AT+CPBW="); at != std::string::npos; at = bytes.find("AT+CPBW=", at + 1))
      out += bytes.substr(at, bytes.find('\r', at) - at) + "\n";
    return out;
  }
  void TypedOverUnreadNameScenario(int32_t policy, Cut cut);
  void CharacterSetsScenario(Scenario form, Cut cut);
  void Restart() {
    // The program starts again from what it saved last.
    doc_->Clear();
    ASSERT_TRUE(doc_->LoadFile(kFile, false, u""));
  }
  void Save() { ASSERT_TRUE(doc_->SaveFile(kFile, false, u"")); }

  CPhonebookItem* Put(int32_t memory, int location, const char16_t* name, const char16_t* number) {
    CPhonebookEntryEx e;
    e.SetMemory(memory);
    e.SetLocation(location);
    e.SetName(name);
    e.SetMobileNumber(number);
    e.m_nPreferredKind = NUMBER_MOBILE;
    return doc_->AddEntry(e);
  }
  CPhonebookItem* Synced(int32_t memory, int location, const char16_t* name, const char16_t* number) {
    CPhonebookItem* item = Put(memory, location, name, number);
    item->AcceptChanges();
    return item;
  }
  CPhonebookItem* Item(int32_t memory, int location) {
    return static_cast<CPhonebookItem*>(doc_->GetLocalStore()->FindById(MakeLocationId(location, memory)));
  }
  void Edit(CPhonebookItem* item, const char16_t* name, const char16_t* number = nullptr) {
    CPhonebookEntryEx e;
    e.CopyFrom(item->m_entry);
    if (name) e.SetName(name);
    if (number) e.SetMobileNumber(number);
    ASSERT_NE(doc_->ReplaceEntry(e), nullptr);
  }

  // A name the phone holds in a form it sends broken shows as "?" and that
  // form, as the handheld keeps it.
  Side Phone() const {
    Side out;
    auto state = sim_->State();
    for (auto [memory, bits] : {std::pair{"ME", kPhoneLocationBit}, std::pair{"SM", kSimLocationBit}})
      for (auto& [location, e] : state.FindPhonebook(memory)->entries)
        out[bits | location] = {e.cpbrName.empty() ? e.name : u"?" + platform::Utf8ToUtf16(e.cpbrName),
                                Digits(e.number)};
    return out;
  }
  // Live entries; a pending one is marked with "*".
  Side Local(bool markPending = false) {
    Side out;
    for (CPhonebookItem* item : doc_->AllItems()) {
      if (item->GetFlag(ITEM_DELETED) && !markPending) continue;
      const char16_t* name = item->m_entry.GetName();
      // A name the phone sent unreadably shows as what it sent.
      WString unread = item->m_entry.HasUnreadName() ? u"?" + WString(item->m_entry.GetUnreadName()) : WString();
      if (!unread.empty()) name = unread.c_str();
      const char16_t* number = item->GetShownNumber();
      std::string mark = markPending && (item->GetFlag(ITEM_ADDED) || item->GetFlag(ITEM_MODIFIED) ||
                                         item->GetFlag(ITEM_DELETED))
                             ? "*"
                             : "";
      EXPECT_EQ(out.count(item->GetId()), 0u) << "two entries at " << std::hex << item->GetId();
      out[item->GetId()] = {name ? name : u"", Digits(platform::Utf16ToUtf8(number ? number : u"")) + mark};
    }
    return out;
  }
  size_t Writes() const {
    std::string bytes = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone);
    size_t n = 0;
    for (size_t at = bytes.find("AT+CPBW="); at != std::string::npos; at = bytes.find("AT+CPBW=", at + 1)) ++n;
    return n;
  }

  ui::Application app_;
  std::unique_ptr<phonesim::PhoneSim> sim_;
  std::unique_ptr<CPhoneLink> link_;
  std::unique_ptr<CPhonebookDoc> doc_;
  testsupport::FixedResolver resolver_;
};

// One case a scenario, a policy and a first run that ends one way.
class SyncScenarios : public SyncFixture, public ::testing::WithParamInterface<std::tuple<Scenario, int32_t, Cut>> {};

// The phone of every scenario: SIM 1-4 synchronised earlier, the phone's
// own changes since, entries beyond SIM 200 and phone 1000, a number shown
// with separators and a name the driver cannot decode.
phonesim::PhoneState ScenarioPhone() {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.cpbrGroupedNumbers = true;
  state.quirks.cpbrGarbageAt = 17;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 260;
  sm.entries = {{1, {1, "+4930001", 145, u"S1-P"}},    // F1: edited on the phone
                {2, {2, "+4930002", 145, u"S2"}},
                {3, {3, "+4930003", 145, u"Carl"}},      // F2: shortened on the phone
                {4, {4, "+4930004", 145, u"Anna"}},      // F2: grows on the handheld
                {9, {9, "+4930009", 145, u"P9"}},        // F1: added on the phone
                {17, {17, "+4930017", 145, u"Junk"}},    // sent as "17,garbage"
                {250, {250, "+4930250", 145, u"Far"}}};  // F3
  auto& me = *state.FindPhonebook("ME");
  me.size = 1210;
  me.entries = {{1, {1, "+4917001", 145, u"Grouped"}},  // F4: shown as "+49 170-01"
                {1200, {1200, "+4917200", 145, u"Beyond"}}};
  return state;
}

void SyncFixture::MixedScenario(int32_t policy, Cut cut) {
  StartPhone(ScenarioPhone());

  // What the last synchronisation left: SIM 1-4 and the grouped entry.
  Synced(MEMORY_SIM, 1, u"S1", u"+4930001");
  Synced(MEMORY_SIM, 2, u"S2", u"+4930002");
  Synced(MEMORY_SIM, 3, u"Carl Maria", u"+4930003");
  Synced(MEMORY_SIM, 4, u"Anna", u"+4930004");
  CPhonebookItem* grouped = Synced(MEMORY_PHONE, 1, u"Grouped", u"+49 170-01");
  // Since then on the handheld: SIM 1 deleted, "L9" added at 9, Anna
  // grows, the grouped entry is renamed.
  doc_->DeleteEntry(Item(MEMORY_SIM, 1)->m_entry);
  Put(MEMORY_SIM, 9, u"L9", u"+4930090");
  Edit(Item(MEMORY_SIM, 4), u"Anna Maria");
  Edit(grouped, u"Grouped 2");
  Save();

  EXPECT_EQ(FirstRun(cut, MEDIA_PHONE | MEDIA_SIM), cut != Cut::LinkSilent);
  Side phone, local;
  NextRun(MEDIA_PHONE | MEDIA_SIM, &phone, &local);
  // Nothing of the phone was overwritten or lost.
  EXPECT_EQ(phone.count(kSimLocationBit | 9), 1u);
  EXPECT_EQ(phone[kSimLocationBit | 9].first, u"P9");
  EXPECT_EQ(phone[kSimLocationBit | 3].first, u"Carl");
  EXPECT_EQ(phone[kSimLocationBit | 4].first, u"Anna Maria");
  EXPECT_EQ(phone[kSimLocationBit | 250].first, u"Far");
  EXPECT_EQ(phone[kPhoneLocationBit | 1].first, u"Grouped 2");
  EXPECT_EQ(phone[kPhoneLocationBit | 1200].first, u"Beyond");
  EXPECT_EQ(phone[kSimLocationBit | 17].first, u"Junk");  // never written over
  // The handheld's added entry is on both sides once, not at 1 or 9.
  int l9 = 0;
  for (auto& [id, e] : phone)
    if (e.first == u"L9") {
      EXPECT_EQ(l9, 0) << "L9 twice on the phone";
      l9 = id;
    }
  ASSERT_NE(l9, 0);
  EXPECT_NE(l9, kSimLocationBit | 1);
  EXPECT_NE(l9, kSimLocationBit | 9);
  // SIM 1 by the policy; a skipped conflict stays as it was.
  if (policy == CONFLICT_KEEP_HANDHELD) {
    EXPECT_EQ(phone.count(kSimLocationBit | 1), 0u);
  } else {
    EXPECT_EQ(phone[kSimLocationBit | 1].first, u"S1-P");
  }
  // Level: every location the same on both sides, except a skipped
  // conflict and the line that is no entry.
  Side expected = phone;
  expected.erase(kSimLocationBit | 17);
  Side level = local;
  if (policy == CONFLICT_SKIP) {
    expected.erase(kSimLocationBit | 1);
    level.erase(kSimLocationBit | 1);
  }
  EXPECT_EQ(level, expected);
  ExpectQuietRun(MEDIA_PHONE | MEDIA_SIM);
}

// The SIM reports ten locations but holds three entries. Two entries were
// added on the handheld and SIM 1 was changed on both sides: one of the
// added entries finds no room, and is told as such, until the user deletes
// an entry.
void SyncFixture::MemoryFullScenario(int32_t policy, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.phonebookCapacity = 3;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{1, {1, "+4930001", 145, u"A1-P"}}, {8, {8, "+4930008", 145, u"A8"}}};
  StartPhone(state);
  Synced(MEMORY_SIM, 1, u"A1", u"+4930001");
  Synced(MEMORY_SIM, 8, u"A8", u"+4930008");
  Edit(Item(MEMORY_SIM, 1), u"A1-H");
  Put(MEMORY_SIM, 5, u"L5", u"+4930005");
  Put(MEMORY_SIM, 6, u"L6", u"+4930006");
  Save();

  EXPECT_EQ(FirstRun(cut, MEDIA_SIM), cut != Cut::LinkSilent);
  if (cut == Cut::None) {
    EXPECT_EQ(doc_->LastSyncReport().notPlaced, 1);
    EXPECT_TRUE(doc_->LastSyncReport().refused.empty());
  }
  // Both added entries are still on the handheld.
  EXPECT_EQ(Local().count(kSimLocationBit | 5) + Local().count(kSimLocationBit | 6), 2u);
  // Told so, the user makes room.
  doc_->DeleteEntry(Item(MEMORY_SIM, 8)->m_entry);
  Save();

  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(phone.count(kSimLocationBit | 8), 0u);
  EXPECT_EQ(phone[kSimLocationBit | 5].first, u"L5");
  EXPECT_EQ(phone[kSimLocationBit | 6].first, u"L6");
  EXPECT_EQ(phone[kSimLocationBit | 1].first, policy == CONFLICT_KEEP_HANDHELD ? u"A1-H" : u"A1-P");
  Side level = local;
  if (policy == CONFLICT_SKIP) {
    EXPECT_EQ(level[kSimLocationBit | 1].first, u"A1-H");
    level[kSimLocationBit | 1] = phone[kSimLocationBit | 1];
  }
  EXPECT_EQ(level, phone);
  ExpectQuietRun(MEDIA_SIM);
}

// The phone sends every name as plain text while UCS2 is selected: the
// driver cannot decode one of them. Names the handheld has are kept, and
// no name is ever written over with one that was not read.
void SyncFixture::UndecodableNamesScenario(int32_t policy, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.cpbrPlainNames = true;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{1, {1, "+4930011", 145, u"Anna"}},   // number changed on the phone
                {2, {2, "+4930002", 145, u"Bert"}},   // number changed on the handheld
                {3, {3, "+4930033", 145, u"Carl"}},   // number changed on both sides
                {5, {5, "+4930005", 145, u"Eve"}}};   // added on the phone
  StartPhone(state);
  Synced(MEMORY_SIM, 1, u"Anna", u"+4930001");
  Synced(MEMORY_SIM, 2, u"Bert", u"+4930002");
  Synced(MEMORY_SIM, 3, u"Carl", u"+4930003");
  Edit(Item(MEMORY_SIM, 2), nullptr, u"+4930022");
  Edit(Item(MEMORY_SIM, 3), nullptr, u"+4930034");
  Put(MEMORY_SIM, 4, u"Dora", u"+4930004");
  Save();

  EXPECT_EQ(FirstRun(cut, MEDIA_SIM), cut != Cut::LinkSilent);
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  // Every name on the phone is the one it had or the handheld's own.
  EXPECT_EQ(phone[kSimLocationBit | 1], (std::pair<WString, std::string>{u"Anna", "+4930011"}));
  EXPECT_EQ(phone[kSimLocationBit | 2], (std::pair<WString, std::string>{u"Bert", "+4930022"}));
  EXPECT_EQ(phone[kSimLocationBit | 3].first, u"Carl");
  EXPECT_EQ(phone[kSimLocationBit | 3].second, policy == CONFLICT_KEEP_HANDHELD ? "+4930034" : "+4930033");
  EXPECT_EQ(phone[kSimLocationBit | 4], (std::pair<WString, std::string>{u"Dora", "+4930004"}));
  EXPECT_EQ(phone[kSimLocationBit | 5], (std::pair<WString, std::string>{u"Eve", "+4930005"}));
  // Level, but for the name the handheld never could read and a skipped
  // conflict.
  Side expected = phone;
  expected[kSimLocationBit | 5].first = u"?Eve";  // as the phone sent it
  Side level = local;
  if (policy == CONFLICT_SKIP) {
    EXPECT_EQ(level[kSimLocationBit | 3].second, "+4930034");
    level[kSimLocationBit | 3] = expected[kSimLocationBit | 3];
  }
  EXPECT_EQ(level, expected);
  ExpectQuietRun(MEDIA_SIM);
}

// Names the phone holds in forms it sends broken (odd-length UCS2, not hex
// at all), read earlier: the handheld keeps each as the phone sent it. One
// renamed on the handheld is written; one whose number changed here, and
// one the phone lost since, would go out with an empty name: they wait for
// a name and are told.
void SyncFixture::UnreadNamesKeptScenario(int32_t, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{1, {1, "+4930001", 145, u"Anna", "0041006E006E0"}},
                {2, {2, "+4930002", 145, u"Bert", "00420065007G0074"}},
                {3, {3, "+4930003", 145, u"Carl", "0043006"}},
                {4, {4, "+4930004", 145, u"Dora", "00440"}}};
  StartPhone(state);
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EXPECT_EQ(Local()[kSimLocationBit | 1].first, u"?0041006E006E0");
  Edit(Item(MEMORY_SIM, 1), u"Anna K");
  {
    // Read from the phone, its one number is the general one.
    CPhonebookEntryEx e;
    e.CopyFrom(Item(MEMORY_SIM, 2)->m_entry);
    e.SetGeneralNumber(u"+4930022");
    ASSERT_NE(doc_->ReplaceEntry(e), nullptr);
  }
  Put(MEMORY_SIM, 5, u"Eva", u"+4930005");
  sim_->Access([](phonesim::CommandInterpreter& p) { p.State().FindPhonebook("SM")->entries.erase(3); });
  Save();

  bool first = FirstRun(cut, MEDIA_SIM);
  if (cut != Cut::LinkSilent) EXPECT_TRUE(first);
  if (cut == Cut::None) {
    const SyncReport& report = doc_->LastSyncReport();
    ASSERT_EQ(report.unreadNames.size(), 2u);
    EXPECT_EQ(report.unreadNames[0].id, kSimLocationBit | 2);
    EXPECT_EQ(report.unreadNames[0].name, u"00420065007G0074");
    EXPECT_EQ(report.unreadNames[1].id, kSimLocationBit | 3);
    EXPECT_TRUE(report.refused.empty());
  }
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(phone[kSimLocationBit | 1], (std::pair<WString, std::string>{u"Anna K", "+4930001"}));
  EXPECT_EQ(phone[kSimLocationBit | 2], (std::pair<WString, std::string>{u"?00420065007G0074", "+4930002"}));
  EXPECT_EQ(phone.count(kSimLocationBit | 3), 0u);  // never restored without its name
  EXPECT_EQ(phone[kSimLocationBit | 4].first, u"?00440");
  EXPECT_EQ(phone[kSimLocationBit | 5].first, u"Eva");
  // Level but for the two entries that wait for a name.
  Side expected = phone;
  expected[kSimLocationBit | 2].second = "+4930022";
  expected[kSimLocationBit | 3] = {u"?0043006", "+4930003"};
  EXPECT_EQ(local, expected);
  ExpectQuietRun(MEDIA_SIM);
  if (cut != Cut::None) return;

  // Upload All writes the handheld whole, but never an empty name over one
  // it did not read.
  sim_->ClearTranscript();
  doc_->SetSyncOptions(SYNC_MODE_UPLOAD_ALL, MEDIA_SIM);
  ASSERT_TRUE(doc_->SyncMemories() && doc_->CommitMemories());
  const std::string sent = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone);
  EXPECT_EQ(sent.find("\"\"\r"), std::string::npos) << sent;
  EXPECT_EQ(Writes(), 2u);  // Anna K and Eva
  EXPECT_EQ(doc_->LastSyncReport().unreadNames.size(), 3u);
  EXPECT_EQ(Phone(), phone);
}

// The phone answers for SIM 2 with a line that is no entry. Entries added
// on the handheld at 1 (where the phone added one too) and at 2 move, and
// none of them to 2: the phone's entry there is never written over.
void SyncFixture::UnreadableLocationScenario(int32_t, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.cpbrGarbageAt = 2;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 6;
  sm.entries = {{1, {1, "+4930001", 145, u"P1"}}, {2, {2, "+4930002", 145, u"Junk"}}, {5, {5, "+4930005", 145, u"S5"}}};
  StartPhone(state);
  Synced(MEMORY_SIM, 5, u"S5", u"+4930005");
  Put(MEMORY_SIM, 1, u"L1", u"+4930091");
  Put(MEMORY_SIM, 2, u"L2", u"+4930092");
  Save();

  bool first = FirstRun(cut, MEDIA_SIM);
  if (cut != Cut::LinkSilent) EXPECT_TRUE(first);
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(doc_->LastSyncReport().unreadable, (std::vector<int32_t>{kSimLocationBit | 2}));
  EXPECT_EQ(phone[kSimLocationBit | 2].first, u"Junk");
  EXPECT_EQ(phone[kSimLocationBit | 1].first, u"P1");
  std::set<WString> moved;
  for (auto& [id, e] : phone)
    if (e.first == u"L1" || e.first == u"L2") {
      EXPECT_TRUE(moved.insert(e.first).second) << "twice on the phone";
      EXPECT_NE(id, kSimLocationBit | 2);
    }
  EXPECT_EQ(moved.size(), 2u);
  Side expected = phone;
  expected.erase(kSimLocationBit | 2);
  EXPECT_EQ(local, expected);
  ExpectQuietRun(MEDIA_SIM);
}

// Names longer than the SIM's text length (14): the phone keeps them
// shortened, the user is told, and the handheld keeps them whole in step.
void SyncFixture::LongNamesScenario(int32_t, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{1, {1, "+4930001", 145, u"Anna"}}};
  StartPhone(state);
  const WString grown = u"Anna Maria Magdalena";
  WString longest;
  for (int i = 0; i < 20; ++i) longest += u"Bartholomew";  // 220 characters
  longest.resize(200);
  Synced(MEMORY_SIM, 1, u"Anna", u"+4930001");
  Edit(Item(MEMORY_SIM, 1), grown.c_str());
  Put(MEMORY_SIM, 2, longest.c_str(), u"+4930002");
  Save();

  bool first = FirstRun(cut, MEDIA_SIM);
  if (cut != Cut::LinkSilent) EXPECT_TRUE(first);
  if (cut == Cut::None) {
    const SyncReport& report = doc_->LastSyncReport();
    ASSERT_EQ(report.shortened.size(), 2u);
    EXPECT_EQ(report.shortened[0].id, kSimLocationBit | 1);
    EXPECT_EQ(report.shortened[0].name, grown);
    EXPECT_EQ(report.shortened[0].kept, grown.substr(0, 14));
    EXPECT_EQ(report.shortened[1].name, longest);
  }
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(phone[kSimLocationBit | 1].first, grown.substr(0, 14));
  EXPECT_EQ(phone[kSimLocationBit | 2].first, longest.substr(0, 14));
  EXPECT_EQ(local[kSimLocationBit | 1].first, grown);
  EXPECT_EQ(local[kSimLocationBit | 2].first, longest);
  Side cut14 = local;
  for (auto& [id, e] : cut14) e.first = e.first.substr(0, 14);
  EXPECT_EQ(cut14, phone);
  ExpectQuietRun(MEDIA_SIM);
}

// The SIM gave (1-20) when SIM 12-14 were synchronised; now it gives
// (1-10), though it still holds them, and the phone renamed 12. The handheld
// changed 13, deleted 14 and added entries at 6 and, by an older range, at
// 15. Nothing beyond the range is written or taken as gone: 12-14 stay as
// they are on both sides, told once; the entry added at 15 takes a location
// the phone gives.
void SyncFixture::RangeShrinksScenario(int32_t, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.reportedLocations = 10;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 20;
  for (int i = 1; i <= 5; ++i) sm.entries[i] = {i, "+493000" + std::to_string(i), 145, u"S" + platform::Utf8ToUtf16(std::to_string(i))};
  sm.entries[12] = {12, "+4930012", 145, u"P12 renamed"};
  sm.entries[13] = {13, "+4930013", 145, u"S13"};
  sm.entries[14] = {14, "+4930014", 145, u"S14"};
  StartPhone(state);
  for (int i = 1; i <= 5; ++i)
    Synced(MEMORY_SIM, i, (u"S" + platform::Utf8ToUtf16(std::to_string(i))).c_str(),
           platform::Utf8ToUtf16("+493000" + std::to_string(i)).c_str());
  Synced(MEMORY_SIM, 12, u"S12", u"+4930012");
  Synced(MEMORY_SIM, 13, u"S13", u"+4930013");
  Synced(MEMORY_SIM, 14, u"S14", u"+4930014");
  Edit(Item(MEMORY_SIM, 13), u"S13-H");
  doc_->DeleteEntry(Item(MEMORY_SIM, 14)->m_entry);
  Put(MEMORY_SIM, 6, u"L6", u"+4930006");
  Put(MEMORY_SIM, 15, u"L15", u"+4930015");
  Save();
  const Side phoneBefore = Phone();

  EXPECT_EQ(FirstRun(cut, MEDIA_SIM), cut != Cut::LinkSilent);
  std::vector<int32_t> told;
  for (const SyncReport::Refused& r : doc_->LastSyncReport().outsideRange) told.push_back(r.id & 0xFFFF);
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  if (cut == Cut::None) EXPECT_EQ(told, (std::vector<int32_t>{12, 13, 14}));
  EXPECT_TRUE(doc_->LastSyncReport().outsideRange.empty()) << "told again";
  const std::string writes = SentWrites();
  for (const char* beyond : {"=011", "=012", "=013", "=014", "=015"})
    EXPECT_EQ(writes.find(beyond), std::string::npos) << writes;
  for (int32_t location : {12, 13, 14})
    EXPECT_EQ(phone[kSimLocationBit | location], phoneBefore.at(kSimLocationBit | location)) << location;
  EXPECT_EQ(phone[kSimLocationBit | 6].first, u"L6");
  const int32_t l15 = Where(phone, u"L15");
  EXPECT_GE(l15 & 0xFFFF, 7);
  EXPECT_LE(l15 & 0xFFFF, 10);
  // The handheld keeps what it had beyond the range, the changes pending.
  Side all = Local(true);
  EXPECT_EQ(all[kSimLocationBit | 12].first, u"S12");
  EXPECT_EQ(all[kSimLocationBit | 13], (std::pair<WString, std::string>{u"S13-H", "+4930013*"}));
  EXPECT_EQ(all[kSimLocationBit | 14], (std::pair<WString, std::string>{u"S14", "+4930014*"}));
  for (int32_t location : {12, 13, 14}) {
    phone.erase(kSimLocationBit | location);
    local.erase(kSimLocationBit | location);
  }
  EXPECT_EQ(local, phone);
  ExpectQuietRun(MEDIA_SIM);
}

// A SIM of 10 holds 1-9 as synchronised; the phone added P10 at 10 and the
// handheld L10 at 10, the location the page offered. Neither is a version
// of the other: P10 comes to the handheld, L10 waits there, told, until the
// user makes room; then it is written and the memory is level.
void SyncFixture::PhoneFullScenario(int32_t, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  for (int i = 1; i <= 9; ++i) sm.entries[i] = {i, "+493000" + std::to_string(i), 145, u"S" + platform::Utf8ToUtf16(std::to_string(i))};
  sm.entries[10] = {10, "+4930010", 145, u"P10"};
  StartPhone(state);
  for (int i = 1; i <= 9; ++i)
    Synced(MEMORY_SIM, i, (u"S" + platform::Utf8ToUtf16(std::to_string(i))).c_str(),
           platform::Utf8ToUtf16("+493000" + std::to_string(i)).c_str());
  ASSERT_EQ(doc_->GetFreeLocation(MEMORY_SIM), 10);
  Put(MEMORY_SIM, 10, u"L10", u"+4930910");
  Save();

  EXPECT_TRUE(FirstRun(cut, MEDIA_SIM));  // nothing to write, so nothing cut
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  const SyncReport& report = doc_->LastSyncReport();
  EXPECT_EQ(report.notPlaced, 1);
  ASSERT_EQ(report.phoneFull.size(), 1u);
  EXPECT_EQ(report.phoneFull[0].name, u"L10");
  EXPECT_EQ(resolver_.asked, 0);
  EXPECT_EQ(phone[kSimLocationBit | 10].first, u"P10");
  EXPECT_EQ(Where(phone, u"L10"), 0);
  const int32_t waiting = Where(Local(true), u"L10");
  ASSERT_NE(waiting, 0);
  EXPECT_EQ(Local(true)[waiting].second, "+4930910*");
  local.erase(waiting);
  EXPECT_EQ(local, phone);
  ExpectQuietRun(MEDIA_SIM);

  // Told so, the user makes room: the same run writes L10 there.
  doc_->DeleteEntry(Item(MEMORY_SIM, 3)->m_entry);
  Save();
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_TRUE(doc_->LastSyncReport().phoneFull.empty());
  EXPECT_EQ(phone[kSimLocationBit | 3].first, u"L10");
  EXPECT_EQ(phone[kSimLocationBit | 10].first, u"P10");
  EXPECT_EQ(local, phone);
  EXPECT_EQ(resolver_.asked, 0);
  ExpectQuietRun(MEDIA_SIM);
}

// Zoë Smith (SIM 2) and Dora (SIM 4) deleted on the handheld, and at each
// location the page then offered a new entry added; the phone renamed Dora
// meanwhile. Zoë is deleted on the phone and "Short Three" written; Dora's
// deletion against the phone's rename is the conflict, and "Short Four"
// is kept whatever it is settled to.
void SyncFixture::DeleteThenAddScenario(int32_t policy, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{1, {1, "+4930001", 145, u"Anna"}},
                {2, {2, "+4930002", 145, u"Zo\u00EB Smith"}},
                {3, {3, "+4930003", 145, u"Carl"}},
                {4, {4, "+4930004", 145, u"Dora P"}}};
  StartPhone(state);
  Synced(MEMORY_SIM, 1, u"Anna", u"+4930001");
  Synced(MEMORY_SIM, 2, u"Zo\u00EB Smith", u"+4930002");
  Synced(MEMORY_SIM, 3, u"Carl", u"+4930003");
  Synced(MEMORY_SIM, 4, u"Dora", u"+4930004");
  doc_->DeleteEntry(Item(MEMORY_SIM, 2)->m_entry);
  ASSERT_EQ(doc_->GetFreeLocation(MEMORY_SIM), 2);
  ASSERT_TRUE(Put(MEMORY_SIM, 2, u"Short Three", u"+4930033"));
  doc_->DeleteEntry(Item(MEMORY_SIM, 4)->m_entry);
  ASSERT_EQ(doc_->GetFreeLocation(MEMORY_SIM), 4);
  ASSERT_TRUE(Put(MEMORY_SIM, 4, u"Short Four", u"+4930044"));
  Save();

  EXPECT_EQ(FirstRun(cut, MEDIA_SIM), cut != Cut::LinkSilent);
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(Where(phone, u"Zo\u00EB Smith"), 0);
  EXPECT_EQ(Where(Local(true), u"Zo\u00EB Smith"), 0);
  EXPECT_NE(Where(phone, u"Short Three"), 0);
  EXPECT_NE(Where(phone, u"Short Four"), 0);
  EXPECT_EQ(phone[kSimLocationBit | 1].first, u"Anna");
  EXPECT_EQ(phone[kSimLocationBit | 3].first, u"Carl");
  if (policy == CONFLICT_KEEP_HANDHELD) EXPECT_EQ(Where(phone, u"Dora P"), 0);
  if (policy != CONFLICT_KEEP_HANDHELD) EXPECT_EQ(phone[kSimLocationBit | 4].first, u"Dora P");
  Side level = phone;
  if (policy == CONFLICT_SKIP) level.erase(kSimLocationBit | 4);  // the deletion waits on the handheld
  EXPECT_EQ(local, level);
  ExpectQuietRun(MEDIA_SIM);
}

// The phone sent a name in a form the driver cannot decode; the user types
// a whole new name over it: it is written.
void SyncFixture::TypedOverUnreadNameScenario(int32_t, Cut cut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{2, {2, "+4930002", 145, u"Plain Text", "Plain Text"}}};
  StartPhone(state);
  ASSERT_TRUE(Sync(MEDIA_SIM));
  ASSERT_EQ(Local()[kSimLocationBit | 2].first, u"?Plain Text");
  Edit(Item(MEMORY_SIM, 2), u"Neu");
  Save();

  bool first = FirstRun(cut, MEDIA_SIM);
  if (cut != Cut::LinkSilent) EXPECT_TRUE(first);
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(phone[kSimLocationBit | 2], (std::pair<WString, std::string>{u"Neu", "+4930002"}));
  EXPECT_EQ(local, phone);
  ExpectQuietRun(MEDIA_SIM);
}

// Names typed on the handheld go to a SIM of 14 characters in the sets the
// phone offers: each whole where a set holds it, else what the phone can
// hold of it, told as a shortened name, and never an empty one for a name.
// The handheld keeps every name as typed, and what the phone keeps is no
// change made on the phone.
void SyncFixture::CharacterSetsScenario(Scenario form, Cut cut) {
  struct Form {
    Scenario form;
    std::vector<std::string> charsets;
    // What SIM 1-5 hold after the sync; empty: the entry is refused.
    std::u16string held[5];
  };
  static const Form kForms[] = {
      {Scenario::GsmOnly, {"GSM"}, {u"PizzaLuigi", u"éßØ", u"Zo", u"", u"Smil"}},
      {Scenario::GsmIra, {"GSM", "IRA"}, {u"Pizza@Luigi", u"éßØ", u"Zo", u"", u"Smil"}},
      {Scenario::GsmLatin1, {"GSM", "8859-1"}, {u"Pizza@Luigi", u"éßØ", u"Zoë", u"", u"Smilë"}},
      {Scenario::GsmHex, {"GSM", "HEX"}, {u"Pizza@Luigi", u"éßØ", u"Zo", u"", u"Smil"}},
      {Scenario::GsmUcs2, {"GSM", "UCS2"}, {u"PizzaLuigi", u"éßØ", u"Zoë", u"Иван", u"Smilë"}},
  };
  const Form* f = nullptr;
  for (const Form& candidate : kForms)
    if (candidate.form == form) f = &candidate;
  ASSERT_NE(f, nullptr);
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.charsets = f->charsets;
  state.FindPhonebook("SM")->size = 10;
  StartPhone(state);
  const std::u16string typed[5] = {u"Pizza@Luigi", u"éßØ", u"Zoë", u"Иван", u"Smilë😀"};
  for (int i = 0; i < 5; ++i) Put(MEMORY_SIM, i + 1, typed[i].c_str(), platform::Utf8ToUtf16("+493000" + std::to_string(i + 1)).c_str());
  Save();

  bool first = FirstRun(cut, MEDIA_SIM);
  if (cut != Cut::LinkSilent) EXPECT_TRUE(first);
  if (cut == Cut::None) {
    const SyncReport& report = doc_->LastSyncReport();
    std::map<int32_t, std::u16string> shortened, refused;
    for (const auto& n : report.shortened) shortened[n.id] = n.kept;
    for (const auto& r : report.refused) refused[r.id] = r.name;
    for (int i = 0; i < 5; ++i) {
      const int32_t id = kSimLocationBit | (i + 1);
      SCOPED_TRACE(i + 1);
      if (f->held[i].empty()) {
        EXPECT_EQ(refused[id], typed[i]);
      } else if (f->held[i] != typed[i]) {
        EXPECT_EQ(shortened[id], f->held[i]);
      } else {
        EXPECT_EQ(shortened.count(id) + refused.count(id), 0u);
      }
    }
  }
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  for (int i = 0; i < 5; ++i) {
    const int32_t id = kSimLocationBit | (i + 1);
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(local[id].first, typed[i]);
    if (f->held[i].empty()) EXPECT_EQ(phone.count(id), 0u);
    else EXPECT_EQ(phone[id].first, f->held[i]);
  }
  ExpectQuietRun(MEDIA_SIM);
  EXPECT_EQ(Local()[kSimLocationBit | 3].first, u"Zoë");
}

TEST_P(SyncScenarios, EveryScenarioConvergesAfterTheFirstRun) {
  const auto [scenario, policy, cut] = GetParam();
  resolver_ = testsupport::FixedResolver(policy);
  switch (scenario) {
    case Scenario::Mixed: MixedScenario(policy, cut); break;
    case Scenario::MemoryFull: MemoryFullScenario(policy, cut); break;
    case Scenario::UndecodableNames: UndecodableNamesScenario(policy, cut); break;
    case Scenario::UnreadNamesKept: UnreadNamesKeptScenario(policy, cut); break;
    case Scenario::UnreadableLocation: UnreadableLocationScenario(policy, cut); break;
    case Scenario::LongNames: LongNamesScenario(policy, cut); break;
    case Scenario::RangeShrinks: RangeShrinksScenario(policy, cut); break;
    case Scenario::PhoneFull: PhoneFullScenario(policy, cut); break;
    case Scenario::DeleteThenAdd: DeleteThenAddScenario(policy, cut); break;
    case Scenario::TypedOverUnreadName: TypedOverUnreadNameScenario(policy, cut); break;
    default: CharacterSetsScenario(scenario, cut); break;
  }
}

std::string CaseName(const ::testing::TestParamInfo<SyncScenarios::ParamType>& info) {
  static const char* const kScenarios[] = {
      "Mixed",     "MemoryFull", "UndecodableNames", "UnreadNamesKept", "UnreadableLocation", "LongNames",
      "RangeShrinks", "PhoneFull", "DeleteThenAdd", "TypedOverUnreadName", "GsmOnly", "GsmIra", "GsmLatin1",
      "GsmHex", "GsmUcs2"};
  static const char* const kCuts[] = {"Finished", "SecondWriteRefused", "SilentAtTheSecondWrite",
                                      "KilledBeforeTheSave"};
  const int32_t policy = std::get<1>(info.param);
  const char* name = policy == CONFLICT_KEEP_HANDHELD ? "KeepHandheld"
                     : policy == CONFLICT_KEEP_PHONE  ? "KeepPhone"
                                                      : "Skip";
  return std::string(kScenarios[static_cast<int>(std::get<0>(info.param))]) + "_" + name + "_" +
         kCuts[static_cast<int>(std::get<2>(info.param))];
}

// Every scenario under every conflict policy, with a first run that
// finishes, is refused a write, meets a silent phone or is killed before the
// save.
INSTANTIATE_TEST_SUITE_P(
    PoliciesAndCuts, SyncScenarios,
    ::testing::Combine(::testing::Values(Scenario::Mixed, Scenario::MemoryFull, Scenario::UndecodableNames,
                                         Scenario::DeleteThenAdd),
                       ::testing::Values(CONFLICT_KEEP_HANDHELD, CONFLICT_KEEP_PHONE, CONFLICT_SKIP),
                       ::testing::Values(Cut::None, Cut::Refused, Cut::LinkSilent, Cut::KilledBeforeSave)),
    CaseName);

// Scenarios without conflicts: one policy.
INSTANTIATE_TEST_SUITE_P(
    Cuts, SyncScenarios,
    ::testing::Combine(::testing::Values(Scenario::UnreadNamesKept, Scenario::UnreadableLocation, Scenario::LongNames,
                                         Scenario::RangeShrinks, Scenario::PhoneFull,
                                         Scenario::TypedOverUnreadName, Scenario::GsmOnly, Scenario::GsmIra,
                                         Scenario::GsmLatin1, Scenario::GsmHex, Scenario::GsmUcs2),
                       ::testing::Values(CONFLICT_KEEP_HANDHELD),
                       ::testing::Values(Cut::None, Cut::Refused, Cut::LinkSilent, Cut::KilledBeforeSave)),
    CaseName);

}  // namespace

namespace {

// A phone that offers these character sets, and the letters its names may
// hold beside plain ones.
struct CharsetPhone {
  const char* name;
  std::vector<std::string> charsets;
  std::vector<std::u16string> letters;
  // Letters no offered set but UCS2 carries, which the handset's own names
  // may hold: the phone sends them as "?".
  std::vector<std::u16string> lacking = {};
};

void PrintTo(const CharsetPhone& c, std::ostream* os) { *os << c.name; }

class SyncProperty : public SyncFixture, public ::testing::WithParamInterface<CharsetPhone> {};

// Random edits on both sides of a SIM of 8 and a phone memory of 6 (adds at
// the location the page offers, deletes, renames, number changes, the
// memory full, a delete then an add at the same location), a sync after
// each step, checked against what was done: both sides level but for
// entries told to wait, nothing lost that neither side deleted or renamed,
// no entry twice, and the sync after writes nothing. Between the syncs the
// handset also renames an entry while a sync waits between its read and its
// write, another program switches the phone's character set, another SIM
// or another phone visits (the user cancels or merges; nothing of either is
// lost or doubled), the handset names entries with letters the phone's sets
// lack (sent as "?"), and a UCS2 phone sends its names cut inside their hex
// for a sync in which the user renamed one.
// KALUMO_SYNC_SEED=n replays a run.
TEST_P(SyncProperty, RandomEditsOnBothSidesStayLevel) {
  const CharsetPhone& kind = GetParam();
  uint32_t seed = 20261217;
  if (const char* given = std::getenv("KALUMO_SYNC_SEED")) seed = static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  const auto offers = [&](const char* set) {
    return std::find(kind.charsets.begin(), kind.charsets.end(), set) != kind.charsets.end();
  };
  const bool ucs2 = offers("UCS2");
  const bool latin1 = !ucs2 && offers("8859-1");
  // A name as the handheld reads it: what the read's set lacks as "?".
  auto asRead = [&](const WString& name) {
    if (ucs2) return name;
    WString out = name;
    for (char16_t& c : out)
      if (latin1 ? c > 0xFF : !phonesim::IsGsmText(std::u16string_view(&c, 1))) c = u'?';
    return out;
  };
  auto phoneAsRead = [&] {
    Side out = Phone();
    for (auto& [id, e] : out) e.first = asRead(e.first);
    return out;
  };

  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.charsets = kind.charsets;
  state.FindPhonebook("SM")->size = 8;
  state.FindPhonebook("SM")->entries.clear();
  state.FindPhonebook("ME")->size = 6;
  state.FindPhonebook("ME")->entries.clear();
  StartPhone(state);
  g_pProfile->PhoneMemoryLast = 6;
  doc_->OnProfileChanged();
  resolver_ = testsupport::FixedResolver(seed % 2 ? CONFLICT_KEEP_HANDHELD : CONFLICT_KEEP_PHONE);
  constexpr int32_t kBoth = MEDIA_PHONE | MEDIA_SIM;
  struct Memory {
    int32_t memory;
    int32_t media;
    const char* book;
  };
  const Memory kMemories[] = {{MEMORY_SIM, MEDIA_SIM, "SM"}, {MEMORY_PHONE, MEDIA_PHONE, "ME"}};

  int serial = 0;
  auto freshName = [&](bool handset = false) {
    std::u16string base = pick(2) && !kind.letters.empty() ? kind.letters[pick(kind.letters.size())] : u"Ab";
    if (handset && !kind.lacking.empty() && pick(3) == 0) base = kind.lacking[pick(kind.lacking.size())];
    return base + platform::Utf8ToUtf16(std::to_string(++serial));
  };
  // Names added and since left alone by both sides: each must be on both
  // sides once.
  std::set<WString> untouched;
  auto live = [&](int32_t memory) {
    std::vector<CPhonebookItem*> out;
    for (CPhonebookItem* item : doc_->AllItems())
      if (!item->GetFlag(ITEM_DELETED) && item->m_entry.GetMemory() == memory &&
          doc_->IsLocationInRange(memory, item->m_entry.GetLocation()))
        out.push_back(item);
    return out;
  };
  // Local names are as read; the phone's whole names stand for them.
  auto forget = [&](const char16_t* name) {
    for (auto it = untouched.begin(); it != untouched.end();)
      it = name && asRead(*it) == name ? untouched.erase(it) : std::next(it);
  };
  auto addHere = [&](int32_t memory, int location) {
    WString name = freshName();
    if (Put(memory, location, name.c_str(), platform::Utf8ToUtf16("+49301" + std::to_string(serial)).c_str()))
      untouched.insert(name);
  };

  // Every item with its flags: a deletion and the entry added at its
  // location may both wait.
  auto items = [&] {
    std::vector<std::tuple<int32_t, WString, WString, int>> out;
    for (CPhonebookItem* item : doc_->AllItems()) {
      const char16_t* name = item->m_entry.GetName();
      const char16_t* number = item->GetShownNumber();
      out.emplace_back(item->GetId(), name ? name : u"", number ? number : u"",
                       item->GetFlag(ITEM_ADDED) | item->GetFlag(ITEM_MODIFIED) << 1 | item->GetFlag(ITEM_DELETED) << 2);
    }
    std::sort(out.begin(), out.end());
    return out;
  };

  // A handset rename while a sync waits between its read and its write.
  auto renameOnHandset = [&] {
    sim_->Access([&](phonesim::CommandInterpreter& p) {
      auto& book = *p.State().FindPhonebook(kMemories[pick(2)].book);
      if (book.entries.empty()) return;
      auto it = book.entries.begin();
      std::advance(it, static_cast<long>(pick(book.entries.size())));
      untouched.erase(it->second.name);
      it->second.name = freshName(true);
    });
  };
  // Another SIM in the phone, or the same SIM in another phone, for one
  // sync of that memory: cancelled, both stay as they are; merged, each
  // keeps all it had and gains the other's, once.
  auto visitOfAnother = [&](const Memory& m) {
    const phonesim::PhoneState a = sim_->State();
    std::map<int, phonesim::PhonebookEntry> other;
    for (int location = 1; location <= 2; ++location) {
      const WString name = freshName();
      other[location] = {location, "+49303" + std::to_string(serial), 145, name};
    }
    sim_->Access([&](phonesim::CommandInterpreter& p) {
      if (m.memory == MEMORY_SIM)
        p.State().identity.imsi = "26207" + std::to_string(1000000000 + serial);
      else
        p.State().identity.imei = "35" + std::to_string(1000000000000 + serial);
      p.State().FindPhonebook(m.book)->entries = other;
    });
    const auto before = items();
    const bool merge = pick(2) == 0;
    resolver_.merge = merge;
    resolver_.askedOther.clear();
    ASSERT_TRUE(Sync(m.media));
    ASSERT_EQ(resolver_.askedOther.size(), 1u);
    EXPECT_EQ(resolver_.askedOther[0].memory, m.memory);
    Side there = Phone(), here = Local();
    for (auto& [location, e] : other) {
      EXPECT_NE(Where(there, e.name), 0) << platform::Utf16ToUtf8(e.name) << " lost on the other one";
      // A handheld memory whose every location is taken has no room, told.
      if (merge && Where(here, e.name) == 0) {
        EXPECT_GT(doc_->LastSyncReport().notPlaced, 0) << platform::Utf16ToUtf8(e.name) << " not merged here";
      } else if (merge) {
        untouched.insert(e.name);
      }
    }
    if (!merge) EXPECT_EQ(items(), before);
    // Back to the one the data file's locations belong to.
    sim_->Access([&](phonesim::CommandInterpreter& p) {
      p.State().identity = a.identity;
      *p.State().FindPhonebook(m.book) = *a.FindPhonebook(m.book);
    });
  };
  // A sync of a UCS2 phone that sends every name cut inside its hex (so
  // none can be read), with an entry renamed here before it: the name
  // typed is written, and never taken back once names read again.
  auto syncWhileNamesCut = [&] {
    const Memory& m = kMemories[pick(2)];
    std::vector<CPhonebookItem*> mine;
    for (CPhonebookItem* item : live(m.memory))
      if (!item->GetFlag(ITEM_ADDED)) mine.push_back(item);  // one on the phone already
    if (!ucs2 || mine.empty()) return;
    CPhonebookItem* item = mine[pick(mine.size())];
    forget(item->m_entry.GetName());
    const WString name = freshName();
    Edit(item, name.c_str());
    untouched.insert(name);
    Save();
    sim_->Access([](phonesim::CommandInterpreter& p) { p.State().quirks.cpbrNameCut = 6; });
    ASSERT_TRUE(Sync(kBoth));
    sim_->Access([](phonesim::CommandInterpreter& p) { p.State().quirks.cpbrNameCut = 0; });
    EXPECT_NE(Where(Phone(), name), 0) << platform::Utf16ToUtf8(name) << " not written";
  };
  const std::vector<std::string>& offered = kind.charsets;
  for (int step = 0; step < 16; ++step) {
    bool meanwhile = false;
    for (size_t op = 0, ops = 1 + pick(3); op < ops; ++op) {
      const Memory& m = kMemories[pick(2)];
      std::vector<CPhonebookItem*> mine = live(m.memory);
      switch (pick(13)) {
        case 7:
          meanwhile = true;
          break;
        case 8: {  // another program switches the character set
          auto set = phonesim::CharsetByName(offered[pick(offered.size())]);
          if (set) sim_->Access([&](phonesim::CommandInterpreter& p) { p.Settings().charset = *set; });
          break;
        }
        case 9:  // only a memory synchronised before knows its SIM or phone
          if (!doc_->SyncedWith(m.memory).Known()) break;
          Save();
          visitOfAnother(m);
          if (HasFailure()) return;
          break;
        case 10:
          syncWhileNamesCut();
          if (HasFailure()) return;
          break;
        case 11:  // the number only, here
          if (!mine.empty()) {
            CPhonebookItem* item = mine[pick(mine.size())];
            CPhonebookEntryEx e;
            e.CopyFrom(item->m_entry);
            const WString number = platform::Utf8ToUtf16("+49304" + std::to_string(++serial));
            if (e.GetGeneralNumber()) e.SetGeneralNumber(number.c_str());
            else e.SetMobileNumber(number.c_str());
            ASSERT_NE(doc_->ReplaceEntry(e), nullptr);
          }
          break;
        case 0:
        case 1: {  // Add... at the location the page offers
          int location = doc_->GetFreeLocation(m.memory);
          if (location > 0) addHere(m.memory, location);
          break;
        }
        case 2:  // delete here
          if (!mine.empty()) {
            CPhonebookItem* item = mine[pick(mine.size())];
            forget(item->m_entry.GetName());
            doc_->DeleteEntry(item->m_entry);
          }
          break;
        case 3:  // delete, then an add at that location
          if (!mine.empty()) {
            CPhonebookItem* item = mine[pick(mine.size())];
            forget(item->m_entry.GetName());
            int location = item->m_entry.GetLocation();
            doc_->DeleteEntry(item->m_entry);
            addHere(m.memory, location);
          }
          break;
        case 4:  // rename here
          if (!mine.empty()) {
            CPhonebookItem* item = mine[pick(mine.size())];
            forget(item->m_entry.GetName());
            Edit(item, freshName().c_str());
          }
          break;
        default:  // the phone's own add, delete or rename
          sim_->Access([&](phonesim::CommandInterpreter& p) {
            auto& book = *p.State().FindPhonebook(m.book);
            std::vector<int> held;
            for (auto& [location, e] : book.entries) held.push_back(location);
            int what = static_cast<int>(pick(3));
            if (what == 0 || held.empty()) {
              int free = book.FirstFree();
              if (free == 0) return;
              WString name = freshName(true);
              book.entries[free] = {free, "+49302" + std::to_string(serial), 145, name};
              untouched.insert(name);
              return;
            }
            phonesim::PhonebookEntry& e = book.entries[held[pick(held.size())]];
            untouched.erase(e.name);
            if (what == 1)
              book.entries.erase(e.index);
            else
              e.name = freshName(true);
          });
          break;
      }
    }
    // Where the handheld deleted an entry, a location cannot tell the
    // phone's new entry from a change of the deleted one: a conflict, which
    // the policy settles.
    for (auto& [id, e] : Phone())
      for (CPhonebookItem* item : doc_->AllItems())
        if (item->GetId() == id && item->GetFlag(ITEM_DELETED)) untouched.erase(e.first);
    Save();
    if (meanwhile) {
      // The rename is no change the sync read: nothing is written over it,
      // and the sync after takes it in like any other.
      doc_->SetSyncOptions(SYNC_MODE_TWO_WAY, kBoth);
      ASSERT_TRUE(doc_->SyncMemories());
      renameOnHandset();
      ASSERT_TRUE(doc_->CommitMemories());
    }
    ASSERT_TRUE(Sync(kBoth));
    const SyncReport& report = doc_->LastSyncReport();
    EXPECT_TRUE(report.refused.empty());
    // Told to wait: for room, or for a name that does not lose the phone's
    // letters.
    std::set<int32_t> waiting;
    for (const SyncReport::Refused& r : report.phoneFull) waiting.insert(r.id);
    for (const SyncReport::Refused& r : report.notWholeNames) waiting.insert(r.id);

    Side phone = phoneAsRead(), local = Local();
    Side placed = local, there = phone;
    for (int32_t id : waiting) {
      EXPECT_EQ(Local(true)[id].second.back(), '*') << "told waiting, but not pending";
      placed.erase(id);
      there.erase(id);
    }
    // A number change that waits leaves the phone's entry where it was.
    for (const SyncReport::Refused& r : report.notWholeNames) EXPECT_EQ(phone.count(r.id), 1u);
    EXPECT_EQ(placed, there);
    for (const WString& name : untouched) {
      EXPECT_NE(Where(local, asRead(name)), 0) << platform::Utf16ToUtf8(name) << " lost on the handheld";
      bool told = false;
      for (const SyncReport::Refused& r : report.phoneFull) told |= r.name == name;
      if (!told) EXPECT_NE(Where(Phone(), name), 0) << platform::Utf16ToUtf8(name) << " lost on the phone";
    }
    for (auto* side : {&phone, &local}) {
      std::set<WString> names;
      for (auto& [id, e] : *side) EXPECT_TRUE(names.insert(e.first).second) << platform::Utf16ToUtf8(e.first) << " twice";
    }
    ExpectQuietRun(kBoth);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CharacterSets, SyncProperty,
    ::testing::Values(CharsetPhone{"AllSets", {"GSM", "IRA", "UCS2", "UTF-8", "HEX"}, {u"Zo\u00EB", u"\u0418\u0432", u"\u674E"}},
                      CharsetPhone{"GsmAndUcs2", {"GSM", "UCS2"}, {u"\u0141u", u"\u00C9v"}},
                      CharsetPhone{"GsmAndIra", {"GSM", "IRA"}, {u"P@", u"\u00E9v"}, {u"Zo\u00EB"}},
                      CharsetPhone{"GsmAndLatin1", {"GSM", "8859-1"}, {u"P@", u"\u00D8y"}, {u"\u0418\u0432"}},
                      CharsetPhone{"GsmOnly", {"GSM"}, {u"\u00E9v", u"\u00DF", u"\u00D8y"}, {u"Zo\u00EB", u"\u0416"}}),
    [](const ::testing::TestParamInfo<CharsetPhone>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The handset changes a location after the sync read the phone and before
// it writes there (the conflict question may stay open for minutes).
struct HandsetMeanwhile {
  const char* name;
  int32_t policy;
  // The SIM location both change.
  int location;
  // The handheld's change since the last sync (all start with "Anna" at
  // SIM 1 and "Bert" at 2).
  std::function<void(SyncFixture*)> handheld;
  // What the handset does there between the read and the write.
  std::function<void(phonesim::Phonebook&)> handset;
  // That location on the phone after the next run; empty: no entry there.
  std::u16string phoneAfter;
  // Names that must be on both sides after the next run.
  std::vector<std::u16string> kept;
};

void PrintTo(const HandsetMeanwhile& c, std::ostream* os) { *os << c.name; }

class HandsetEditsMeanwhile : public SyncFixture, public ::testing::WithParamInterface<HandsetMeanwhile> {
 public:
  static void Rename(phonesim::Phonebook& book, const char16_t* name) { book.entries[2].name = name; }
};

// No write lands on a location the handset changed since the read: the
// phone keeps its change, the user is told, the handheld's change waits,
// and the next run meets both as any other change (a conflict where both
// changed it), leaving both sides level.
TEST_P(HandsetEditsMeanwhile, NoWriteOverAChangeTheSyncDidNotRead) {
  const HandsetMeanwhile& c = GetParam();
  resolver_ = testsupport::FixedResolver(c.policy);
  StartPhone(SimPhone({{1, {1, "+4930001", 145, u"Anna"}}, {2, {2, "+4930002", 145, u"Bert"}}}));
  Synced(MEMORY_SIM, 1, u"Anna", u"+4930001");
  Synced(MEMORY_SIM, 2, u"Bert", u"+4930002");
  c.handheld(this);
  Save();

  doc_->SetSyncOptions(SYNC_MODE_TWO_WAY, MEDIA_SIM);
  ASSERT_TRUE(doc_->SyncMemories());
  sim_->Access([&](phonesim::CommandInterpreter& p) { c.handset(*p.State().FindPhonebook("SM")); });
  const std::u16string handsetHolds = [&] {
    auto e = sim_->State().FindPhonebook("SM")->entries;
    return e.count(c.location) ? e[c.location].name : std::u16string();
  }();
  ASSERT_TRUE(doc_->CommitMemories());
  auto now = sim_->State().FindPhonebook("SM")->entries;
  EXPECT_EQ(now.count(c.location) ? now[c.location].name : std::u16string(), handsetHolds)
      << "written over the handset's change";
  ASSERT_EQ(doc_->LastSyncReport().changedOnPhone.size(), 1u);
  EXPECT_EQ(doc_->LastSyncReport().changedOnPhone[0].id, kSimLocationBit | c.location);
  Save();
  Restart();

  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  if (c.phoneAfter.empty())
    EXPECT_EQ(phone.count(kSimLocationBit | c.location), 0u);
  else
    EXPECT_EQ(phone[kSimLocationBit | c.location].first, c.phoneAfter);
  for (const std::u16string& name : c.kept) {
    EXPECT_NE(Where(phone, name), 0) << platform::Utf16ToUtf8(name) << " not on the phone";
    EXPECT_NE(Where(local, name), 0) << platform::Utf16ToUtf8(name) << " not on the handheld";
  }
  if (c.policy != CONFLICT_SKIP) EXPECT_EQ(local, phone);
  ExpectQuietRun(MEDIA_SIM);
}

INSTANTIATE_TEST_SUITE_P(
    BetweenReadAndWrite, HandsetEditsMeanwhile,
    ::testing::Values(
        HandsetMeanwhile{"RenamedOnBoth_KeepHandheld", CONFLICT_KEEP_HANDHELD, 2,
                         [](SyncFixture* f) { f->EditAt(MEMORY_SIM, 2, u"Bert H"); },
                         [](phonesim::Phonebook& b) { HandsetEditsMeanwhile::Rename(b, u"Bert P"); }, u"Bert H",
                         {u"Anna", u"Bert H"}},
        HandsetMeanwhile{"RenamedOnBoth_KeepPhone", CONFLICT_KEEP_PHONE, 2,
                         [](SyncFixture* f) { f->EditAt(MEMORY_SIM, 2, u"Bert H"); },
                         [](phonesim::Phonebook& b) { HandsetEditsMeanwhile::Rename(b, u"Bert P"); }, u"Bert P",
                         {u"Anna", u"Bert P"}},
        HandsetMeanwhile{"DeletedHereRenamedThere", CONFLICT_KEEP_PHONE, 2,
                         [](SyncFixture* f) { f->DeleteAt(MEMORY_SIM, 2); },
                         [](phonesim::Phonebook& b) { HandsetEditsMeanwhile::Rename(b, u"Bert P"); }, u"Bert P",
                         {u"Anna", u"Bert P"}},
        HandsetMeanwhile{"DeletedAndReusedThere", CONFLICT_KEEP_PHONE, 2,
                         [](SyncFixture* f) { f->EditAt(MEMORY_SIM, 2, u"Bert H"); },
                         [](phonesim::Phonebook& b) {
                           b.entries[2] = {2, "+4930222", 145, u"Carla"};
                         },
                         u"Carla", {u"Anna", u"Carla"}},
        HandsetMeanwhile{"AddedAtTheSameFreeLocation", CONFLICT_KEEP_HANDHELD, 3,
                         [](SyncFixture* f) { f->PutAt(MEMORY_SIM, 3, u"Dora", u"+4930003"); },
                         [](phonesim::Phonebook& b) { b.entries[3] = {3, "+4930333", 145, u"Emil"}; }, u"Emil",
                         {u"Anna", u"Bert", u"Dora", u"Emil"}}),
    [](const ::testing::TestParamInfo<HandsetMeanwhile>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The data file's SIM entries were synchronised with one phone and SIM;
// the same port now leads to another.
struct OtherPhoneCase {
  const char* name;
  bool swapSim;    // another SIM (+CIMI) in the same phone
  bool swapPhone;  // another phone (+CGSN) with the same SIM
  bool merge;      // the user's answer
  bool named;      // the phone names its answers ("+CGSN: ...")
};

void PrintTo(const OtherPhoneCase& c, std::ostream* os) { *os << c.name; }

class OtherPhone : public SyncFixture, public ::testing::WithParamInterface<OtherPhoneCase> {};

// A and B both hold "Anna" alike; the handheld renamed A's "Bernd" and
// deleted A's "Willi" since the last sync with A. B's "Vera" sits where A
// has "Bernd", B's "Otto" where A has "Willi".
TEST_P(OtherPhone, NoLocationOfOnePhoneIsTakenForAnothers) {
  const OtherPhoneCase& c = GetParam();
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.identityNamed = c.named;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{1, {1, "+4930001", 145, u"Anna"}}, {2, {2, "+4930002", 145, u"Bernd"}},
                {3, {3, "+4930003", 145, u"Willi"}}};
  auto& me = *state.FindPhonebook("ME");
  me.size = 10;
  me.entries = {{1, {1, "+4917001", 145, u"Mia"}}};
  StartPhone(state);
  resolver_.merge = c.merge;
  ASSERT_TRUE(Sync());
  ASSERT_EQ(Local().size(), 4u);
  EditAt(MEMORY_SIM, 2, u"Bernd Neu");
  DeleteAt(MEMORY_SIM, 3);
  Save();
  Restart();
  const phonesim::PhoneState a = sim_->State();

  sim_->Access([&](phonesim::CommandInterpreter& p) {
    if (c.swapSim) p.State().identity.imsi = "262070000000001";
    if (c.swapPhone) p.State().identity.imei = "351111111111112";
    if (c.swapSim) {
      p.State().FindPhonebook("SM")->entries = {{1, {1, "+4930001", 145, u"Anna"}},
                                                {2, {2, "+4930222", 145, u"Vera"}},
                                                {3, {3, "+4930333", 145, u"Otto"}}};
    }
    if (c.swapPhone) p.State().FindPhonebook("ME")->entries = {{1, {1, "+4917999", 145, u"Kai"}}};
  });
  const phonesim::PhoneState b = sim_->State();
  const Side handheldBefore = Local(true);
  sim_->ClearTranscript();
  ASSERT_TRUE(Sync());
  // Asked once for each memory that meets another device, naming both.
  ASSERT_EQ(resolver_.askedOther.size(), (c.swapSim ? 1u : 0u) + (c.swapPhone ? 1u : 0u));
  for (const auto& asked : resolver_.askedOther) {
    const bool sim = asked.memory == MEMORY_SIM;
    EXPECT_EQ(sim ? asked.last.subscriber : asked.last.serial, sim ? a.identity.imsi : a.identity.imei);
    EXPECT_EQ(sim ? asked.now.subscriber : asked.now.serial, sim ? b.identity.imsi : b.identity.imei);
    EXPECT_EQ(asked.memory, c.swapSim ? MEMORY_SIM : MEMORY_PHONE);
  }
  if (!c.merge) {
    // Cancel: that memory is left as it is on both sides.
    const int32_t bit = c.swapSim ? kSimLocationBit : kPhoneLocationBit;
    auto of = [bit](const Side& side) {
      Side out;
      for (auto& [id, e] : side)
        if (id & bit) out[id] = e;
      return out;
    };
    EXPECT_EQ(of(Local(true)), of(handheldBefore));
    const char* memory = c.swapSim ? "SM" : "ME";
    auto held = sim_->State().FindPhonebook(memory)->entries;
    auto was = b.FindPhonebook(memory)->entries;
    ASSERT_EQ(held.size(), was.size());
    for (auto& [location, e] : was) EXPECT_EQ(held[location].name, e.name);
    return;
  }
  // Merged: nothing of B overwritten or deleted, nothing doubled.
  Side phone = Phone(), local = Local();
  if (c.swapSim) {
    EXPECT_EQ(phone[kSimLocationBit | 1].first, u"Anna");
    EXPECT_EQ(phone[kSimLocationBit | 2].first, u"Vera");
    EXPECT_EQ(phone[kSimLocationBit | 3].first, u"Otto");
    for (const char16_t* name : {u"Anna", u"Vera", u"Otto", u"Bernd Neu"}) {
      EXPECT_NE(Where(phone, name), 0) << platform::Utf16ToUtf8(name);
      EXPECT_NE(Where(local, name), 0) << platform::Utf16ToUtf8(name);
    }
    EXPECT_EQ(Where(phone, u"Willi"), 0);
  }
  if (c.swapPhone) {
    EXPECT_EQ(phone[kPhoneLocationBit | 1].first, u"Kai");
    for (const char16_t* name : {u"Kai", u"Mia"}) {
      EXPECT_NE(Where(phone, name), 0) << platform::Utf16ToUtf8(name);
      EXPECT_NE(Where(local, name), 0) << platform::Utf16ToUtf8(name);
    }
  }
  Save();
  Restart();
  // With B again: merged already, nothing to do.
  ExpectQuietRun(MEDIA_PHONE | MEDIA_SIM);

  // Back with A: the edits made for A reach A, and what came from B too.
  sim_->Access([&](phonesim::CommandInterpreter& p) {
    p.State().identity = a.identity;
    // The SIM's entries travel with the SIM, the phone memory's stay.
    if (c.swapSim) *p.State().FindPhonebook("SM") = *a.FindPhonebook("SM");
    if (c.swapPhone) *p.State().FindPhonebook("ME") = *a.FindPhonebook("ME");
  });
  resolver_.askedOther.clear();
  ASSERT_TRUE(Sync());
  EXPECT_TRUE(resolver_.askedOther.empty());
  phone = Phone();
  local = Local();
  if (c.swapSim) {
    EXPECT_EQ(phone[kSimLocationBit | 2].first, u"Bernd Neu");
    EXPECT_EQ(Where(phone, u"Willi"), 0);
    EXPECT_NE(Where(phone, u"Vera"), 0);
  }
  EXPECT_EQ(local, phone);
  Save();
  Restart();
  ExpectQuietRun(MEDIA_PHONE | MEDIA_SIM);
}

INSTANTIATE_TEST_SUITE_P(
    SwappedOnTheSamePort, OtherPhone,
    ::testing::Values(OtherPhoneCase{"AnotherSim_Cancelled", true, false, false, false},
                      OtherPhoneCase{"AnotherSim_Merged", true, false, true, false},
                      OtherPhoneCase{"AnotherPhone_Merged_NamedAnswers", false, true, true, true},
                      OtherPhoneCase{"AnotherPhone_Cancelled_NamedAnswers", false, true, false, true}),
    [](const ::testing::TestParamInfo<OtherPhoneCase>& info) { return std::string(info.param.name); });

// A phone that tells neither its serial number nor a SIM identity is
// synchronised by location as before, never refused or asked about.
TEST_F(SyncFixture, APhoneThatTellsNoIdentityIsSynchronisedAsBefore) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.identity.imei.clear();
  state.identity.imsi.clear();
  state.FindPhonebook("SM")->size = 10;
  state.FindPhonebook("SM")->entries = {{1, {1, "+4930001", 145, u"Anna"}}};
  StartPhone(state);
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EditAt(MEMORY_SIM, 1, u"Anna B");
  Save();
  Restart();
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EXPECT_TRUE(resolver_.askedOther.empty());
  EXPECT_EQ(Phone()[kSimLocationBit | 1].first, u"Anna B");
}

}  // namespace

namespace {

// A phone whose long range reads end after a few entries sends less than
// the used count it gives: no run takes that for the whole memory. Nothing
// is deleted on the handheld or written to the phone (a handset rename
// stays), and the user is told the phonebook could not be read whole.
TEST_F(SyncFixture, AReadShortOfThePhonesUsedCountIsAFailedRead) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.cpbrRangeLimit = 3;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 40;
  for (int i = 1; i <= 30; ++i)
    sm.entries[i] = {i, "+49300" + std::to_string(100 + i), 145, platform::Utf8ToUtf16("P" + std::to_string(i))};
  StartPhone(state);
  for (int i = 1; i <= 30; ++i)
    Synced(MEMORY_SIM, i, platform::Utf8ToUtf16("P" + std::to_string(i)).c_str(),
           platform::Utf8ToUtf16("+49300" + std::to_string(100 + i)).c_str());
  sim_->Access([](phonesim::CommandInterpreter& p) { p.State().FindPhonebook("SM")->entries[20].name = u"P20 handset"; });
  const Side before = Local(true);
  for (int32_t mode : {SYNC_MODE_DOWNLOAD, SYNC_MODE_TWO_WAY}) {
    SCOPED_TRACE(mode);
    sim_->ClearTranscript();
    doc_->SetSyncOptions(mode, MEDIA_SIM);
    EXPECT_FALSE(doc_->SyncMemories() && doc_->CommitMemories());
    EXPECT_TRUE(doc_->LastSyncReport().readCut);
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(Local(true), before);
    EXPECT_EQ(Phone()[kSimLocationBit | 20].first, u"P20 handset");
  }
}

}  // namespace

namespace {

class NumberForms : public SyncFixture, public ::testing::WithParamInterface<bool> {};

// Numbers with a leading supplementary-service code go through as they
// are, in both forms of 27.007 ("*31#+49..." and "*31#49...",145), and a
// national number keeps the phone's type 161 when its entry is written.
TEST_P(NumberForms, ServiceCodesAndTypesGoThroughUnchanged) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.quirks.cpbrPlusByType = GetParam();
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{5, {5, "*31#+4917012345", 145, u"Hidden"}},
                {6, {6, "0301234567", 161, u"Local"}},
                {8, {8, "**21*+4917099#", 145, u"Divert"}}};
  StartPhone(state);
  ASSERT_TRUE(Sync(MEDIA_SIM));
  Side local = Local();
  EXPECT_EQ(local[kSimLocationBit | 5].second, "*31#+4917012345");
  EXPECT_EQ(local[kSimLocationBit | 6].second, "0301234567");
  EXPECT_EQ(local[kSimLocationBit | 8].second, "**21*+4917099#");
  EditAt(MEMORY_SIM, 5, u"Hidden 2");
  EditAt(MEMORY_SIM, 6, u"Local 2");
  PutAt(MEMORY_SIM, 7, u"Anon", u"*31#+4930009");
  Save();
  Restart();
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EXPECT_TRUE(doc_->LastSyncReport().refused.empty());
  auto held = sim_->State().FindPhonebook("SM")->entries;
  EXPECT_EQ(held[5].number, "*31#+4917012345");
  EXPECT_EQ(held[5].type, 145);
  EXPECT_EQ(held[6].number, "0301234567");
  EXPECT_EQ(held[6].type, 161);
  EXPECT_EQ(held[7].number, "*31#+4930009");
  EXPECT_EQ(held[7].type, 145);
  EXPECT_EQ(Local(), Phone());
  ExpectQuietRun(MEDIA_SIM);
}

INSTANTIATE_TEST_SUITE_P(BothForms, NumberForms, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PlusByType" : "PlusInTheNumber");
                         });

// A number longer than a memory's number length is never cut: that entry
// is not written to that memory and the user is told which and why; the
// handheld keeps it whole, and the phone memory, which takes it, gets it.
TEST_F(SyncFixture, ANumberTooLongForAMemoryIsRefusedWholeNotCut) {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.numberLength = 20;
  sm.entries = {{1, {1, "+4930001", 145, u"Anna"}}};
  state.FindPhonebook("ME")->numberLength = 40;
  StartPhone(state);
  ASSERT_TRUE(Sync(MEDIA_PHONE | MEDIA_SIM));
  const char16_t* conference = u"+496912345678p123456789012";  // 25 digits
  {
    // Read from the phone, its one number is the general one.
    CPhonebookEntryEx e;
    e.CopyFrom(Item(MEMORY_SIM, 1)->m_entry);
    e.SetGeneralNumber(conference);
    ASSERT_NE(doc_->ReplaceEntry(e), nullptr);
  }
  PutAt(MEMORY_SIM, 2, u"Call", conference);
  PutAt(MEMORY_PHONE, 1, u"Call", conference);
  Save();
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    sim_->ClearTranscript();
    ASSERT_TRUE(Sync(MEDIA_PHONE | MEDIA_SIM));
    std::set<int32_t> told;
    for (const SyncReport::Refused& r : doc_->LastSyncReport().refused) {
      EXPECT_EQ(r.notSent, SyncReport::kNotSentNumberTooLong);
      told.insert(r.id);
    }
    EXPECT_EQ(told, (std::set<int32_t>{kSimLocationBit | 1, kSimLocationBit | 2}));
    EXPECT_EQ(SentWrites().find("p123456789012\",145,\"Anna") , std::string::npos);
    auto held = sim_->State().FindPhonebook("SM")->entries;
    EXPECT_EQ(held[1].number, "+4930001");
    EXPECT_EQ(held.count(2), 0u);
    EXPECT_EQ(sim_->State().FindPhonebook("ME")->entries[1].number, "+496912345678p123456789012");
    Side local = Local();
    EXPECT_EQ(local[kSimLocationBit | 1].second, "+496912345678p123456789012");
    EXPECT_EQ(local[kSimLocationBit | 2].second, "+496912345678p123456789012");
    Save();
    Restart();
  }
}

}  // namespace

namespace {

// The handset deleted an entry the handheld keeps unchanged: it is written
// back (the level-3 rule), and the user is told which, once.
TEST_F(SyncFixture, AnEntryTheHandsetDeletedIsWrittenBackAndTold) {
  StartPhone(SimPhone({{1, {1, "+4930001", 145, u"Anna"}}, {3, {3, "+4930003", 145, u"Carl"}}}));
  Synced(MEMORY_SIM, 1, u"Anna", u"+4930001");
  Synced(MEMORY_SIM, 2, u"Bert", u"+4930002");
  Synced(MEMORY_SIM, 3, u"Carl", u"+4930003");
  ASSERT_TRUE(Sync(MEDIA_SIM));
  const auto& restored = doc_->LastSyncReport().restored;
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].id, kSimLocationBit | 2);
  EXPECT_EQ(restored[0].name, u"Bert");
  EXPECT_EQ(Phone()[kSimLocationBit | 2].first, u"Bert");
  ExpectQuietRun(MEDIA_SIM);
  EXPECT_TRUE(doc_->LastSyncReport().restored.empty());
}

// The SIM keeps a name cut (to its 14 characters, or without the letter
// its sets lack); the handset then changes only the number while the
// handheld renames the entry. Under "keep the phone's version" the cut name
// is no change of the phone's: the handheld keeps the whole name and takes
// the phone's number.
TEST_F(SyncFixture, KeepingThePhonesVersionKeepsTheWholeNameItsCutStandsFor) {
  struct Case {
    const char* what;
    std::vector<std::string> charsets;  // empty: the default phone's
    WString whole, kept;
  };
  const Case cases[] = {
      {"longer than the text length", {}, u"Anna Maria Magdalena", u"Anna Maria Mag"},
      {"a letter no set holds", {"GSM"}, u"Zo\u00EB Brandt", u"Zo Brandt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    resolver_ = testsupport::FixedResolver(CONFLICT_KEEP_PHONE);
    phonesim::PhoneState state = SimPhone({});
    if (!c.charsets.empty()) state.charsets = c.charsets;
    StartPhone(state);
    Put(MEMORY_SIM, 1, c.whole.c_str(), u"+4930001");
    ASSERT_TRUE(Sync(MEDIA_SIM));
    ASSERT_EQ(Phone()[kSimLocationBit | 1].first, c.kept);
    sim_->Access([](phonesim::CommandInterpreter& p) { p.State().FindPhonebook("SM")->entries.at(1).number = "+4930009"; });
    EditAt(MEMORY_SIM, 1, u"Anna Neu");
    ASSERT_TRUE(Sync(MEDIA_SIM));
    EXPECT_EQ(Local()[kSimLocationBit | 1], (std::pair<WString, std::string>{c.whole, "+4930009"}));
    EXPECT_EQ(Phone()[kSimLocationBit | 1], (std::pair<WString, std::string>{c.kept, "+4930009"}));
    ExpectQuietRun(MEDIA_SIM);
  }
}

class FullPhoneConflict : public SyncFixture, public ::testing::WithParamInterface<int32_t> {};

// A full SIM, an entry the handheld deleted that the handset changed (a
// conflict), and an entry added here: when the conflict ends in the
// deletion the new entry takes the freed location in the same run, and
// "full" is told only when the phone stays full.
TEST_P(FullPhoneConflict, ALocationFreedByAConflictIsUsedInTheSameRun) {
  const int32_t policy = GetParam();
  resolver_ = testsupport::FixedResolver(policy);
  StartPhone(SimPhone({{1, {1, "+4930001", 145, u"Anna"}}, {2, {2, "+4930002", 145, u"Bert P"}},
                {3, {3, "+4930003", 145, u"Carl"}}}, 3));
  g_pProfile->SimMemoryLast = 3;
  doc_->OnProfileChanged();
  Synced(MEMORY_SIM, 1, u"Anna", u"+4930001");
  Synced(MEMORY_SIM, 2, u"Bert", u"+4930002");
  Synced(MEMORY_SIM, 3, u"Carl", u"+4930003");
  DeleteAt(MEMORY_SIM, 2);
  PutAt(MEMORY_SIM, 2, u"Dora", u"+4930004");
  Save();
  ASSERT_TRUE(Sync(MEDIA_SIM));
  Side phone = Phone();
  if (policy == CONFLICT_KEEP_HANDHELD) {
    EXPECT_TRUE(doc_->LastSyncReport().phoneFull.empty());
    EXPECT_EQ(phone[kSimLocationBit | 2].first, u"Dora");
    EXPECT_EQ(Local(), phone);
  } else {
    ASSERT_EQ(doc_->LastSyncReport().phoneFull.size(), 1u);
    EXPECT_EQ(doc_->LastSyncReport().phoneFull[0].name, u"Dora");
    EXPECT_EQ(phone[kSimLocationBit | 2].first, u"Bert P");
  }
  ExpectQuietRun(MEDIA_SIM);
}

INSTANTIATE_TEST_SUITE_P(Policies, FullPhoneConflict, ::testing::Values(CONFLICT_KEEP_HANDHELD, CONFLICT_KEEP_PHONE),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return std::string(info.param == CONFLICT_KEEP_HANDHELD ? "KeepHandheld" : "KeepPhone");
                         });

}  // namespace

namespace {

struct CharsetChange {
  const char* name;
  std::vector<std::string> offered;
  phonesim::Charset changedTo;
};

void PrintTo(const CharsetChange& c, std::ostream* os) { *os << c.name; }

class CharsetChangedMeanwhile : public SyncFixture, public ::testing::WithParamInterface<CharsetChange> {};

// Another program on the line switches the phone's character set while
// the link stays up: the next sync reads every name as it is and the
// rename reaches the phone as typed.
TEST_P(CharsetChangedMeanwhile, NamesAreReadAndWrittenInTheSetTheDriverSelected) {
  const CharsetChange& c = GetParam();
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.charsets = c.offered;
  auto& sm = *state.FindPhonebook("SM");
  sm.size = 10;
  sm.entries = {{1, {1, "+4930001", 145, u"Café"}}, {2, {2, "+4930002", 145, u"Jürgen"}},
                {3, {3, "+4930003", 145, u"$5 Taxi"}}};
  StartPhone(state);
  ASSERT_TRUE(Sync(MEDIA_SIM));
  const Side first = Local();
  ASSERT_EQ(first.at(kSimLocationBit | 2).first, u"Jürgen");
  EditAt(MEMORY_SIM, 2, u"Jürgen K");
  sim_->Access([&](phonesim::CommandInterpreter& p) { p.Settings().charset = c.changedTo; });
  ASSERT_TRUE(Sync(MEDIA_SIM));
  auto held = sim_->State().FindPhonebook("SM")->entries;
  EXPECT_EQ(held[1].name, u"Café");
  EXPECT_EQ(held[2].name, u"Jürgen K");
  EXPECT_EQ(held[3].name, u"$5 Taxi");
  Side local = Local();
  EXPECT_EQ(local[kSimLocationBit | 1].first, u"Café");
  EXPECT_EQ(local[kSimLocationBit | 3].first, u"$5 Taxi");
  EXPECT_EQ(local, Phone());
  ExpectQuietRun(MEDIA_SIM);
}

INSTANTIATE_TEST_SUITE_P(
    ByAnotherProgram, CharsetChangedMeanwhile,
    ::testing::Values(CharsetChange{"Ucs2PhoneSetToGsm", {"GSM", "IRA", "UCS2", "UTF-8", "HEX"}, phonesim::Charset::Gsm},
                      CharsetChange{"Ucs2PhoneSetToHex", {"GSM", "UCS2", "HEX"}, phonesim::Charset::Hex},
                      CharsetChange{"Latin1PhoneSetToIra", {"GSM", "IRA", "8859-1"}, phonesim::Charset::Ira},
                      CharsetChange{"Latin1PhoneSetToHex", {"GSM", "8859-1", "HEX"}, phonesim::Charset::Hex}),
    [](const ::testing::TestParamInfo<CharsetChange>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class OlderDataFile : public SyncFixture, public ::testing::WithParamInterface<bool> {};

// A copy of the data file from before the last sync comes back (restored
// from a backup) with a rename and a deletion waiting in it, while the
// handset since renamed one entry and put a new one where the deleted
// one was: the user is asked before anything is written; Cancel leaves
// both sides as they are, OK synchronises as asked.
TEST_P(OlderDataFile, IsToldAndAskedBeforeAnythingIsWritten) {
  const bool goOn = GetParam();
  StartPhone(SimPhone({{5, {5, "+4930005", 145, u"S5"}}, {6, {6, "+4930006", 145, u"S6"}}}));
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EditAt(MEMORY_SIM, 5, u"S5 Stale");
  DeleteAt(MEMORY_SIM, 6);
  Save();
  const std::string backup = [] {
    auto host = platform::ResolveDevicePath(kFile);
    std::ifstream in(*host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_TRUE(Sync(MEDIA_SIM));
  Save();
  sim_->Access([](phonesim::CommandInterpreter& p) {
    auto& book = *p.State().FindPhonebook("SM");
    book.entries[5].name = u"S5 Phone";
    book.entries[6] = {6, "+49300066", 145, u"New 6"};
  });
  {
    auto host = platform::ResolveDevicePath(kFile);
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out << backup;
  }
  Restart();
  resolver_.syncOlder = goOn;
  sim_->ClearTranscript();
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EXPECT_EQ(resolver_.askedOlder, std::vector<int32_t>{MEMORY_SIM});
  auto held = sim_->State().FindPhonebook("SM")->entries;
  if (!goOn) {
    EXPECT_EQ(Writes(), 0u);
    EXPECT_EQ(held[5].name, u"S5 Phone");
    EXPECT_EQ(held[6].name, u"New 6");
    return;
  }
  // Went on: the stale changes meet the handset's as conflicts, settled
  // by the policy (the handheld's here), and both sides are level.
  EXPECT_EQ(Local(), Phone());
}

INSTANTIATE_TEST_SUITE_P(Answers, OlderDataFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SynchronisedAnyway" : "Cancelled");
                         });

}  // namespace

namespace {

// A phone in UCS2 that sends SIM 2's name unreadably: as plain text where
// the hex belongs, or cut inside it ("Sam" as "005300").
struct UnreadForm {
  const char* name;
  bool cut;          // the name cut inside its hex; else plain text
  bool readBefore;   // the handheld had the name whole from an earlier sync
};

void PrintTo(const UnreadForm& c, std::ostream* os) { *os << c.name; }

class NameTypedOverUnread : public SyncFixture, public ::testing::WithParamInterface<UnreadForm> {};

// The user renames the entry "Neu": it is written, and once the phone
// sends its names readably again the handheld keeps "Neu" and takes
// nothing back.
TEST_P(NameTypedOverUnread, IsWrittenAndNeverTakenBack) {
  const UnreadForm& c = GetParam();
  phonesim::PhoneState state = SimPhone({{2, {2, "+4917012345", 145, u"Sam"}}});
  if (c.cut) state.quirks.cpbrNameCut = 6;
  else state.quirks.cpbrPlainNames = true;
  StartPhone(state);
  if (c.readBefore) {
    Synced(MEMORY_SIM, 2, u"Sam", u"+4917012345");
  } else {
    ASSERT_TRUE(Sync(MEDIA_SIM));
    ASSERT_EQ(Local()[kSimLocationBit | 2].first, c.cut ? u"?005300" : u"?Sam");
  }
  EditAt(MEMORY_SIM, 2, u"Neu");
  Save();

  sim_->ClearTranscript();
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EXPECT_NE(SentWrites().find("AT+CPBW=002,"), std::string::npos) << SentWrites();
  EXPECT_EQ(sim_->State().FindPhonebook("SM")->entries.at(2).name, u"Neu");
  Save();
  Restart();
  ExpectQuietRun(MEDIA_SIM);

  sim_->Access([](phonesim::CommandInterpreter& p) {
    p.State().quirks.cpbrNameCut = 0;
    p.State().quirks.cpbrPlainNames = false;
  });
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(phone[kSimLocationBit | 2], (std::pair<WString, std::string>{u"Neu", "+4917012345"}));
  EXPECT_EQ(local, phone);
  ExpectQuietRun(MEDIA_SIM);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NameTypedOverUnread,
    ::testing::Values(UnreadForm{"PlainText_NeverRead", false, false}, UnreadForm{"PlainText_ReadBefore", false, true},
                      UnreadForm{"CutHex_NeverRead", true, false}, UnreadForm{"CutHex_ReadBefore", true, true}),
    [](const ::testing::TestParamInfo<UnreadForm>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A phone whose only set is GSM holds names with letters GSM lacks and
// sends them with "?" for those. The handheld's whole "Zoë Brandt" stays as
// it is; a number-only edit writes no "?" and no less of a name over the
// phone's, and says which entries wait; a name without such letters is
// written.
TEST_F(SyncFixture, ANameReadWithThePhonesQuestionMarksIsNeverWrittenBackAsRead) {
  phonesim::PhoneState state = SimPhone({{3, {3, "+4930003", 145, u"Zo\u00EB"}},
                                         {4, {4, "+4930004", 145, u"\u0418\u0432\u0430\u043D"}},
                                         {5, {5, "+4930005", 145, u"Zo\u00EB Brandt"}},
                                         {6, {6, "+4930006", 145, u"Wer"}}});
  state.charsets = {"GSM"};
  StartPhone(state);
  Synced(MEMORY_SIM, 5, u"Zo\u00EB Brandt", u"+4930005");
  ASSERT_TRUE(Sync(MEDIA_SIM));
  Side local = Local();
  EXPECT_EQ(local[kSimLocationBit | 3].first, u"Zo?");
  EXPECT_EQ(local[kSimLocationBit | 4].first, u"????");
  EXPECT_EQ(local[kSimLocationBit | 5].first, u"Zo\u00EB Brandt");
  for (int location : {3, 4, 5, 6}) {
    // The number only, in the field it came in.
    CPhonebookEntryEx e;
    e.CopyFrom(Item(MEMORY_SIM, location)->m_entry);
    const WString number = platform::Utf8ToUtf16("+493000" + std::to_string(location * 11));
    if (e.GetGeneralNumber()) e.SetGeneralNumber(number.c_str());
    else e.SetMobileNumber(number.c_str());
    ASSERT_NE(doc_->ReplaceEntry(e), nullptr);
  }
  Save();
  const Side before = Phone();

  sim_->ClearTranscript();
  ASSERT_TRUE(Sync(MEDIA_SIM));
  std::set<int32_t> told;
  for (const SyncReport::Refused& r : doc_->LastSyncReport().notWholeNames) told.insert(r.id);
  EXPECT_EQ(told, (std::set<int32_t>{kSimLocationBit | 3, kSimLocationBit | 4, kSimLocationBit | 5}));
  EXPECT_EQ(Writes(), 1u) << SentWrites();  // "Wer" only
  Side phone = Phone();
  EXPECT_EQ(phone[kSimLocationBit | 6].second, "+49300066");
  phone.erase(kSimLocationBit | 6);
  Side unchanged = before;
  unchanged.erase(kSimLocationBit | 6);
  EXPECT_EQ(phone, unchanged);
  Save();
  Restart();
  // They wait, told at each run, and nothing is written meanwhile.
  ExpectQuietRun(MEDIA_SIM);
  EXPECT_EQ(doc_->LastSyncReport().notWholeNames.size(), 3u);

  // Named without the letters the phone lacks, the entry is written.
  EditAt(MEMORY_SIM, 3, u"Zoe");
  ASSERT_TRUE(Sync(MEDIA_SIM));
  EXPECT_EQ(doc_->LastSyncReport().notWholeNames.size(), 2u);
  EXPECT_EQ(Phone()[kSimLocationBit | 3], (std::pair<WString, std::string>{u"Zoe", "+49300033"}));
  EXPECT_EQ(Local()[kSimLocationBit | 3], Phone()[kSimLocationBit | 3]);
  ExpectQuietRun(MEDIA_SIM);
}

}  // namespace
namespace {

// The user deletes the phone's "Anna", adds "Bert" at her location and
// changes Bert's number before the sync: the phone's Anna is unchanged, so
// Bert takes her place on both sides, under either policy.
class AddedOverADeletedEntry : public SyncFixture, public ::testing::WithParamInterface<int32_t> {};

TEST_P(AddedOverADeletedEntry, AndEditedSinceTakesItsPlace) {
  resolver_ = testsupport::FixedResolver(GetParam());
  StartPhone(SimPhone({{1, {1, "+4930001", 145, u"Anna"}}}));
  Synced(MEMORY_SIM, 1, u"Anna", u"+4930001");
  DeleteAt(MEMORY_SIM, 1);
  CPhonebookItem* bert = Put(MEMORY_SIM, 1, u"Bert", u"+4930002");
  ASSERT_NE(bert, nullptr);
  Edit(bert, nullptr, u"+4930022");
  Save();
  Side phone, local;
  NextRun(MEDIA_SIM, &phone, &local);
  EXPECT_EQ(phone[kSimLocationBit | 1], (std::pair<WString, std::string>{u"Bert", "+4930022"}));
  EXPECT_EQ(local, phone);
  ExpectQuietRun(MEDIA_SIM);
}

INSTANTIATE_TEST_SUITE_P(Policies, AddedOverADeletedEntry, ::testing::Values(CONFLICT_KEEP_HANDHELD, CONFLICT_KEEP_PHONE),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           return std::string(info.param == CONFLICT_KEEP_HANDHELD ? "KeepHandheld" : "KeepPhone");
                         });

}  // namespace
