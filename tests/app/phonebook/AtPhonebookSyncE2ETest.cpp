// Synchronising the phone memory and the SIM of the simulated phone through
// the real Dorsan and Dorsan02: every pairing of local and phone states
// under every conflict policy, a second run that writes nothing, and the
// faults of a real link (a failing write, a link drop while reading and
// writing, cancel at every step) after which nothing is lost or doubled
// and the next run repairs the rest.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/phonebook/CAtPhonebookStore.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CSyncEngine.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "tests/app/phonebook/SyncFakes.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using platform::WString;
using testsupport::FixedResolver;
using testsupport::RunSyncChain;

constexpr char16_t kBase[] = u"\\My Documents\\AtSync";

WString W(const std::string& s) { return platform::Utf8ToUtf16(s); }
WString Str(const char16_t* s) { return s ? WString(s) : WString(u"<null>"); }

class AtSyncE2E : public ::testing::Test {
 protected:
  void TearDown() override {
    if (link_) link_->Disconnect();
    link_.reset();
    if (sim_) sim_->Stop();
  }

  // port: a link to the phone's pty that outlives link drops, or empty.
  void StartPhone(const phonesim::PhoneState& state, const std::string& port = {}) {
    phonesim::PhoneSim::Options options;
    options.linkPath = port;
    sim_ = std::make_unique<phonesim::PhoneSim>(state, options);
    std::string error;
    ASSERT_TRUE(sim_->Start(&error)) << error;
    ASSERT_TRUE(testsupport::WriteSettingsForPhone(*sim_, kBase, 201, port));
    link_ = std::make_unique<CPhoneLink>();
    ASSERT_TRUE(link_->LoadAccessLibrary());
    ASSERT_TRUE(link_->OpenProfile(kBase));
    ASSERT_NE(g_pPhone, nullptr);
  }

  // Both memories in one run, as the document chains them. False and the
  // failing step's name when a step failed.
  using StepHook = std::function<void(const char*, CAtPhonebookStore&)>;
  testsupport::ChainResult Sync(CSyncEngine& engine, IConflictResolver& resolver, int32_t mode = SYNC_MODE_TWO_WAY,
                                int32_t mediaBits = 3, const StepHook& onStep = {}) {
    CAtPhonebookStore store;
    store.SetPhone(g_pPhone);
    store.SetMemories(mediaBits);
    store.SetProgress(&g_phoneStatus);
    testsupport::ChainResult out;
    if (!store.Open()) {
      out.ok = false;
      out.failed = "open";
      return out;
    }
    for (int32_t memory : {MEMORY_PHONE, MEMORY_SIM}) {
      if (!(mediaBits & (memory == MEMORY_PHONE ? 1 : 2))) continue;
      store.SetCurrentMemory(memory);
      auto hook = [&](const char* step) {
        if (onStep) onStep(step, store);
      };
      testsupport::ChainResult r = RunSyncChain(engine, local_, store, STORE_INDEXED, mode, memory, resolver, hook);
      out.written += r.written;
      if (!r.ok) {
        out.ok = false;
        out.failed = r.failed;
        break;
      }
    }
    store.Close();
    return out;
  }
  testsupport::ChainResult Sync(int32_t choice = CONFLICT_KEEP_HANDHELD) {
    CSyncEngine engine;
    FixedResolver resolver(choice);
    return Sync(engine, resolver);
  }

  // The phone's names by location.
  std::map<int, WString> PhoneNames(const char* memory) const {
    std::map<int, WString> out;
    auto state = sim_->State();
    for (auto& [location, e] : state.FindPhonebook(memory)->entries) out[location] = e.name;
    return out;
  }
  std::string PhoneNumber(const char* memory, int location) const {
    auto state = sim_->State();
    auto* book = state.FindPhonebook(memory);
    auto it = book->entries.find(location);
    return it == book->entries.end() ? "" : it->second.number;
  }
  // The live local names by location id, and every item (deleted too).
  std::multimap<int32_t, WString> LocalNames(bool withDeleted = false) {
    std::multimap<int32_t, WString> out;
    CLocalPhonebook::Position pos;
    for (local_.First(pos); !local_.AtEndAll(pos);) {
      CPhonebookItem* item = local_.NextAll(pos);
      if (!withDeleted && item->GetFlag(ITEM_DELETED)) continue;
      out.emplace(item->GetId(), Str(item->m_entry.GetName()));
    }
    return out;
  }
  size_t CpbwSent() const {
    std::string bytes = sim_->GetTranscript().Bytes(phonesim::Direction::ToPhone);
    size_t n = 0;
    for (size_t at = bytes.find("AT+CPBW="); at != std::string::npos; at = bytes.find("AT+CPBW=", at + 1)) ++n;
    return n;
  }

  // A local entry as the last synchronisation left it: the phone holds
  // its name and preferred (mobile) number; the rest lives only here.
  CPhonebookItem* Synced(int32_t id, const WString& name, const WString& number) {
    auto* item = static_cast<CPhonebookItem*>(local_.Create(id));
    item->m_entry.SetName(name.c_str());
    item->m_entry.SetMobileNumber(number.c_str());
    item->m_entry.m_nPreferredKind = NUMBER_MOBILE;
    item->m_entry.SetNote((u"Note " + name).c_str());
    item->m_entry.SetEmail(u"x@example.org");
    item->m_entry.m_nOutlookOid = 4000 + (id & 0xFFFF);
    return item;
  }
  static void Modify(CPhonebookItem* item, const WString& name, const WString& number) {
    item->SaveBackup();
    item->m_entry.SetName(name.c_str());
    item->m_entry.SetMobileNumber(number.c_str());
    item->SetFlag(ITEM_MODIFIED, 1);
  }
  static void Delete(CPhonebookItem* item) {
    item->SaveBackup();
    item->SetFlag(ITEM_DELETED, 1);
  }
  CPhonebookItem* Added(int32_t id, const WString& name, const WString& number) {
    auto* item = static_cast<CPhonebookItem*>(local_.Create(id));
    item->m_entry.SetName(name.c_str());
    item->m_entry.SetMobileNumber(number.c_str());
    item->m_entry.m_nPreferredKind = NUMBER_MOBILE;
    item->SetFlag(ITEM_ADDED, 1);
    return item;
  }

  CLocalPhonebook local_;
  ui::Application app_;
  std::unique_ptr<phonesim::PhoneSim> sim_;
  std::unique_ptr<CPhoneLink> link_;
};

enum class Side { None, New, Unchanged, Changed, Deleted };
// What a location holds after the run.
enum class Outcome { Base, Local, Phone, Empty, Both, Kept };

struct Pairing {
  Side local, phone;
  bool conflict;
  Outcome outcome;  // without conflict, or by choice 1, 2, 4
  Outcome byPhone, bySkip;
  // The handheld's new entry moves to a free location on both sides.
  bool mineMoves = false;
};

// Phone "new" beside an existing entry is the phone replacing it; local
// "new" beside one is the handheld deleting it and adding another there: when
// the phone changed the deleted one, the deletion is the conflict and the
// new entry, no version of it, moves.
const Pairing kPairings[] = {
    {Side::Unchanged, Side::Unchanged, false, Outcome::Base, {}, {}},
    {Side::None, Side::New, false, Outcome::Phone, {}, {}},
    {Side::Unchanged, Side::Changed, false, Outcome::Phone, {}, {}},
    {Side::Unchanged, Side::Deleted, false, Outcome::Base, {}, {}},  // the phone lost it: restored
    {Side::New, Side::None, false, Outcome::Local, {}, {}},
    {Side::New, Side::New, false, Outcome::Both, {}, {}},
    {Side::New, Side::Changed, true, Outcome::Empty, Outcome::Phone, Outcome::Kept, true},
    {Side::New, Side::Deleted, false, Outcome::Local, {}, {}},
    {Side::Changed, Side::Unchanged, false, Outcome::Local, {}, {}},
    {Side::Changed, Side::New, true, Outcome::Local, Outcome::Phone, Outcome::Kept},
    {Side::Changed, Side::Changed, true, Outcome::Local, Outcome::Phone, Outcome::Kept},
    {Side::Changed, Side::Deleted, false, Outcome::Local, {}, {}},
    {Side::Deleted, Side::Unchanged, false, Outcome::Empty, {}, {}},
    {Side::Deleted, Side::New, true, Outcome::Empty, Outcome::Phone, Outcome::Kept},
    {Side::Deleted, Side::Changed, true, Outcome::Empty, Outcome::Phone, Outcome::Kept},
    {Side::Deleted, Side::Deleted, false, Outcome::Empty, {}, {}},
};

// The policies: ImpactMode 0 (handheld wins), 1 (phone wins), and the
// user's three answers.
const int32_t kChoices[] = {CONFLICT_KEEP_HANDHELD, CONFLICT_KEEP_PHONE, CONFLICT_KEEP_HANDHELD, CONFLICT_KEEP_PHONE,
                            CONFLICT_SKIP};

TEST_F(AtSyncE2E, EveryPairingUnderEveryPolicyAndThenNothingToWrite) {
  // Each policy gets a block of SIM locations, one per pairing; the pairing
  // of two new entries runs in the phone memory, whose free locations are
  // known.
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto* sm = state.FindPhonebook("SM");
  auto* me = state.FindPhonebook("ME");
  struct Planned {
    int32_t id;
    const Pairing* p;
    int32_t choice;
    WString base, mine, theirs;
  };
  std::vector<Planned> plan;
  const size_t count = std::size(kPairings);
  for (size_t b = 0; b < std::size(kChoices); ++b) {
    for (size_t i = 0; i < count; ++i) {
      const Pairing& p = kPairings[i];
      bool inPhoneMemory = p.local == Side::New && p.phone == Side::New;
      int location = inPhoneMemory ? int(b) + 1 : int(b * count + i) + 1;
      int32_t id = MakeLocationId(location, inPhoneMemory ? MEMORY_PHONE : MEMORY_SIM);
      auto tag = platform::FormatText(u"%02d", location);
      Planned pl{id, &p, kChoices[b], u"Base" + tag, u"Mine" + tag, u"Theirs" + tag};
      auto& book = inPhoneMemory ? *me : *sm;
      std::string num = "+4917" + std::to_string(100 + location);
      bool base = p.local != Side::None && p.phone != Side::None &&
                  !(p.local == Side::New && (p.phone == Side::New || p.phone == Side::None));
      if (base) {
        CPhonebookItem* item = Synced(id, pl.base, W(num));
        if (p.local == Side::Changed) Modify(item, pl.mine, W(num + "1"));
        if (p.local == Side::Deleted) Delete(item);
        if (p.local == Side::New) {
          Delete(item);
          Added(id, pl.mine, W(num + "1"));
        }
      } else if (p.local == Side::New) {
        Added(id, pl.mine, W(num + "1"));
      }
      if (p.phone == Side::Unchanged && base) book.entries[location] = {location, num, 145, pl.base};
      if (p.phone == Side::Changed || p.phone == Side::New)
        book.entries[location] = {location, num + "2", 145, pl.theirs};
      plan.push_back(pl);
    }
  }
  StartPhone(state);

  CSyncEngine engine;
  FixedResolver resolver;
  resolver.byItem = [&](CLocalItem* l) {
    for (const Planned& pl : plan)
      if (pl.id == l->GetId()) return pl.choice;
    return int32_t(CONFLICT_SKIP);
  };
  auto result = Sync(engine, resolver);
  ASSERT_TRUE(result.ok) << result.failed;

  auto sim = PhoneNames("SM"), mem = PhoneNames("ME");
  auto localNames = LocalNames(), everything = LocalNames(true);
  int conflicts = 0;
  for (const Planned& pl : plan) {
    const Pairing& p = *pl.p;
    int location = pl.id & 0xFFFF;
    bool inPhoneMemory = (pl.id & kPhoneLocationBit) != 0;
    SCOPED_TRACE(testing::Message() << "location " << location << " pairing " << (&p - kPairings) << " choice "
                                    << pl.choice);
    conflicts += p.conflict;
    Outcome want = !p.conflict ? p.outcome
                   : pl.choice == CONFLICT_KEEP_HANDHELD ? p.outcome
                   : pl.choice == CONFLICT_KEEP_PHONE    ? p.byPhone
                                                         : p.bySkip;
    auto& phone = inPhoneMemory ? mem : sim;
    WString onPhone = phone.count(location) ? phone[location] : u"";
    auto range = localNames.equal_range(pl.id);
    std::vector<WString> here;
    for (auto it = range.first; it != range.second; ++it) here.push_back(it->second);
    auto* item = static_cast<CPhonebookItem*>(local_.FindById(pl.id));
    switch (want) {
      case Outcome::Base:
        EXPECT_EQ(onPhone, pl.base);
        EXPECT_EQ(here, std::vector<WString>{pl.base});
        break;
      case Outcome::Local:
        EXPECT_EQ(onPhone, pl.mine);
        EXPECT_EQ(here, std::vector<WString>{pl.mine});
        EXPECT_EQ(everything.count(pl.id), 1u);  // a replaced entry is gone
        break;
      case Outcome::Phone:
        EXPECT_EQ(onPhone, pl.theirs);
        EXPECT_EQ(here, std::vector<WString>{pl.theirs});
        EXPECT_EQ(everything.count(pl.id), 1u);
        break;
      case Outcome::Empty:
        EXPECT_EQ(onPhone, u"");
        EXPECT_TRUE(here.empty());
        EXPECT_EQ(everything.count(pl.id), 0u);
        break;
      case Outcome::Both: {
        EXPECT_EQ(onPhone, pl.theirs);
        EXPECT_EQ(here, std::vector<WString>{pl.theirs});
        // The handheld's entry moved to a free location on both sides.
        int moved = 0;
        for (auto& [loc, name] : mem)
          if (name == pl.mine) moved = loc;
        ASSERT_GT(moved, 0);
        EXPECT_EQ(localNames.count(MakeLocationId(moved, MEMORY_PHONE)), 1u);
        break;
      }
      case Outcome::Kept:
        // Skipped: both sides as they were, the local change still pending.
        EXPECT_EQ(onPhone, pl.theirs);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->GetFlag(ITEM_ADDED) || item->GetFlag(ITEM_MODIFIED) || item->GetFlag(ITEM_DELETED));
        break;
    }
    if (p.mineMoves) {
      int moved = 0;
      for (auto& [loc, name] : sim)
        if (name == pl.mine) moved = loc;
      ASSERT_GT(moved, 0);
      EXPECT_NE(moved, location);
      EXPECT_EQ(localNames.count(MakeLocationId(moved, MEMORY_SIM)), 1u);
    }
    // Field by field: what the phone cannot hold survives on the handheld,
    // the numbers keep their kind, and the phone has the winner's number.
    if (want == Outcome::Base || want == Outcome::Local || want == Outcome::Phone) {
      ASSERT_NE(item, nullptr);
      const CPhonebookEntryEx& e = item->m_entry;
      std::string number = PhoneNumber(inPhoneMemory ? "ME" : "SM", location);
      if (p.local == Side::None) {
        EXPECT_EQ(Str(e.GetGeneralNumber()), W(number));  // new from the phone
      } else {
        EXPECT_EQ(e.m_nPreferredKind, NUMBER_MOBILE);
        EXPECT_EQ(e.GetGeneralNumber(), nullptr);
        EXPECT_EQ(Str(e.GetMobileNumber()), W(number));
      }
      bool wasSynced = p.local == Side::Unchanged || p.local == Side::Changed;
      if (wasSynced || (p.local == Side::Deleted && want == Outcome::Phone)) {
        EXPECT_EQ(Str(e.GetNote()), u"Note " + pl.base);
        EXPECT_EQ(Str(e.GetEmail()), u"x@example.org");
        EXPECT_EQ(e.m_nOutlookOid, 4000 + location);
      }
      EXPECT_FALSE(item->GetFlag(ITEM_ADDED) || item->GetFlag(ITEM_MODIFIED) || item->GetFlag(ITEM_DELETED));
      EXPECT_EQ(item->GetBackup(), nullptr);
    }
  }
  EXPECT_EQ(resolver.asked, conflicts);

  // A second run right after writes nothing; only the skipped conflicts
  // are asked again.
  sim_->ClearTranscript();
  CSyncEngine again;
  FixedResolver skip(CONFLICT_SKIP);
  auto second = Sync(again, skip);
  ASSERT_TRUE(second.ok) << second.failed;
  EXPECT_EQ(second.written, 0);
  EXPECT_EQ(CpbwSent(), 0u);
  EXPECT_EQ(skip.asked, conflicts / int(std::size(kChoices)));
  EXPECT_EQ(LocalNames(true), everything);
}

// A small phonebook with every kind of pending change on the SIM.
class AtSyncFaults : public AtSyncE2E {
 protected:
  void Stock() {
    for (int location = 1; location <= 6; ++location) {
      auto tag = platform::FormatText(u"%d", location);
      std::string num = "+4930" + std::to_string(location);
      CPhonebookItem* item = Synced(MakeLocationId(location, MEMORY_SIM), u"Base" + tag, W(num));
      if (location <= 2) Modify(item, u"Mine" + tag, W(num + "1"));
      if (location == 3) Delete(item);
      phone_.entries[location] = {location, location == 5 ? num + "2" : num, 145,
                                  location == 5 ? WString(u"Theirs5") : u"Base" + tag};
    }
    Added(MakeLocationId(7, MEMORY_SIM), u"Mine7", u"+49307");
  }
  // What a finished synchronisation leaves on both sides.
  const std::map<int, WString> kFinal{{1, u"Mine1"}, {2, u"Mine2"}, {4, u"Base4"},
                                     {5, u"Theirs5"}, {6, u"Base6"}, {7, u"Mine7"}};

  // Nothing lost or doubled: each side holds, per location, one of the
  // versions that location may have, each name once.
  void ExpectNothingLostOrDoubled() {
    std::map<int, std::vector<WString>> allowed{{1, {u"Base1", u"Mine1"}}, {2, {u"Base2", u"Mine2"}},
                                                {3, {u"Base3"}},           {4, {u"Base4"}},
                                                {5, {u"Base5", u"Theirs5"}}, {6, {u"Base6"}},
                                                {7, {u"Mine7"}}};
    auto phone = PhoneNames("SM");
    for (auto& [location, name] : phone) {
      auto& ok = allowed[location];
      EXPECT_NE(std::find(ok.begin(), ok.end(), name), ok.end()) << "phone " << location;
    }
    for (int location : {1, 2, 4, 5, 6}) EXPECT_EQ(phone.count(location), 1u) << "phone " << location;
    std::multimap<int32_t, WString> local = LocalNames();
    std::set<WString> seen;
    for (auto& [id, name] : local) {
      EXPECT_TRUE(seen.insert(name).second) << "twice on the handheld: " << platform::Utf16ToUtf8(name);
      auto& ok = allowed[id & 0xFFFF];
      EXPECT_NE(std::find(ok.begin(), ok.end(), name), ok.end()) << "handheld " << (id & 0xFFFF);
    }
    // The handheld's own changes are kept until they reach the phone.
    for (int location : {1, 2, 7}) {
      auto it = local.find(MakeLocationId(location, MEMORY_SIM));
      ASSERT_NE(it, local.end()) << location;
      EXPECT_EQ(it->second, kFinal.at(location));
    }
    // A pending deletion stays pending until the phone's entry is gone.
    auto* three = local_.FindById(MakeLocationId(3, MEMORY_SIM));
    if (phone.count(3)) {
      EXPECT_TRUE(three && three->GetFlag(ITEM_DELETED));
    }
  }
  void ExpectFinal() {
    EXPECT_EQ(PhoneNames("SM"), kFinal);
    std::map<int, WString> local;
    for (auto& [id, name] : LocalNames(true)) local[id & 0xFFFF] = name;
    EXPECT_EQ(local, kFinal);
    EXPECT_EQ(LocalNames(true).size(), kFinal.size());
  }

  phonesim::Phonebook phone_{"SM", 250, 40, 14, {}};
};

TEST_F(AtSyncFaults, FailuresAndCancelsLoseNothingAndTheNextRunRepairs) {
  testsupport::ScaledTimeouts scaled;
  using phonesim::Fault;
  using phonesim::FaultKind;
  struct Case {
    const char* what;
    std::vector<Fault> faults;
    const char* cancelAt;  // step name, or null
    int cancelAfterWrites;
    bool linkDrop;
  } cases[] = {
      // A write the phone refuses does not stop the others.
      {"phone refuses the first write", {{FaultKind::Error, "+CPBW", 0, 1}}, nullptr, 0, false},
      {"phone refuses the third write", {{FaultKind::Error, "+CPBW", 2, 1}}, nullptr, 0, false},
      // The entries come in one range read, after the range query; the
      // line drops with the first entry through and the second cut.
      {"link drop mid-read", {{FaultKind::LinkDrop, "+CPBR", 1, 1, 100, {}, 60}}, nullptr, 0, true},
      {"link drop mid-write", {{FaultKind::LinkDrop, "+CPBW", 1, 1, 100, {}, 2}}, nullptr, 0, true},
      {"cancel before the read", {}, "read", 0, false},
      {"cancel before the comparison", {}, "start", 0, false},
      {"cancel before the conflicts", {}, "resolve", 0, false},
      {"cancel before the push", {}, "push", 0, false},
      {"cancel before the first write", {}, "write", 0, false},
      {"cancel after two writes", {}, "write", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (link_) link_->Disconnect();
    link_.reset();
    sim_.reset();
    local_.DeleteAll();
    phone_.entries.clear();
    Stock();
    phonesim::PhoneState state = phonesim::PhoneState::Default();
    *state.FindPhonebook("SM") = phone_;
    std::string port;
    if (c.linkDrop) {
      char link[] = "/tmp/kbXXXXXX";
      int fd = mkstemp(link);
      ASSERT_GE(fd, 0);
      close(fd);
      unlink(link);
      port = link;
    }
    StartPhone(state, port);
    for (const Fault& f : c.faults) sim_->AddFault(f);

    CSyncEngine engine;
    FixedResolver resolver;
    int writes = 0;
    auto hook = [&](const char* step, CAtPhonebookStore& store) {
      if (!c.cancelAt || std::string(step) != c.cancelAt) return;
      if (std::string(step) == "write" && writes++ < c.cancelAfterWrites) return;
      // As the session's Cancel: the engine's flag, then the store's.
      engine.Cancel();
      store.Cancel();
    };
    auto first = Sync(engine, resolver, SYNC_MODE_TWO_WAY, 2, hook);
    bool refusal = !c.faults.empty() && c.faults[0].kind == FaultKind::Error;
    EXPECT_EQ(first.ok, refusal);
    sim_->ClearFaults();
    if (c.linkDrop) {
      ASSERT_TRUE(testsupport::WaitUntil(
          [&] { return sim_->LinkDrops() >= 1 && sim_->LinkUp() && access(port.c_str(), F_OK) == 0; }));
    }
    ExpectNothingLostOrDoubled();

    auto second = Sync(CONFLICT_KEEP_HANDHELD);
    EXPECT_TRUE(second.ok) << second.failed;
    ExpectFinal();
    if (!port.empty()) unlink(port.c_str());
  }
}

TEST_F(AtSyncE2E, AReadThatStopsAtAGapWritesNothingStaleBeyondIt) {
  // A phone whose read of its memory ends at the first empty location: the
  // entry at 5 lies beyond the gap at 3 and was changed on the phone.
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  auto* me = state.FindPhonebook("ME");
  me->entries[1] = {1, "+491", 145, u"One"};
  me->entries[2] = {2, "+492", 145, u"Two"};
  me->entries[5] = {5, "+495", 145, u"Five new"};
  StartPhone(state);
  g_pProfile->StopAtFirstEmpty = 1;
  Synced(0x10001, u"One", u"+491");
  Synced(0x10002, u"Two", u"+492");
  CPhonebookItem* five = Synced(0x10005, u"Five old", u"+495");
  CPhonebookItem* six = Added(0x10006, u"Six", u"+496");

  auto result = [&] {
    CSyncEngine engine;
    FixedResolver resolver;
    return Sync(engine, resolver, SYNC_MODE_TWO_WAY, 1);
  }();
  ASSERT_TRUE(result.ok) << result.failed;
  auto phone = PhoneNames("ME");
  EXPECT_EQ(phone[5], u"Five new");  // not overwritten with the stale copy
  EXPECT_EQ(phone[6], u"Six");       // a new entry still goes out
  EXPECT_EQ(Str(five->m_entry.GetName()), u"Five old");
  EXPECT_EQ(six->GetFlag(ITEM_ADDED), 0);
  EXPECT_EQ(LocalNames().size(), 4u);
}

}  // namespace
