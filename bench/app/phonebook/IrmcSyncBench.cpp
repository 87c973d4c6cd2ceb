// Two-way synchronisation of 1,000 local entries with a 1,000-entry IrMC
// phone (the simulated phone, its line paced at 115200 baud 8N1, through the
// driver's OBEX session) after 10 entries changed on each side. Prints the
// phone time over the line time of the bytes exchanged, the time the
// handheld spent outside the phone's requests (engine, cards, stores), and
// the whole run over that line time.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "app/phonebook/CIrmcPhonebookStore.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/CPhoneSyncSession.h"
#include "driverapi/PhoneProfile.h"
#include "drivers/core/dObex.h"
#include "phone/CDriverIrmcSync.h"
#include "tests/app/phonebook/ForwardingIrmcSync.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/drivers/core/ObexSerialLink.h"
#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/PhoneSim.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBaud = 115200;
constexpr int kEntries = 1000;
constexpr int kChanged = 10;

// The phone interface the driver's IrMC object asks for its OBEX session.
class SessionPhone : public RecordingPhone {
 public:
  explicit SessionPhone(dObex* session) : session_(session) {}
  dObex* GetObexSession() override { return session_; }

 private:
  dObex* session_;
};

phonesim::PhoneState FullPhone() {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  phonesim::Phonebook& me = state.phonebooks["ME"];
  me.memory = "ME";
  me.size = kEntries + 100;
  me.textLength = 40;
  for (int i = 1; i <= kEntries; ++i) {
    char number[32], name[48];
    std::snprintf(number, sizeof number, "+49170%07d", 1000000 + i);
    std::snprintf(name, sizeof name, "Vorname%04d Kontakt%04d", i, i);
    phonesim::PhonebookEntry e{i, number, 145, {}};
    for (const char* p = name; *p; ++p) e.name += static_cast<char16_t>(*p);
    me.entries[i] = e;
  }
  state.irmc.splitNames = true;
  return state;
}

double LineSeconds(uint64_t bytes) { return static_cast<double>(bytes) * 10.0 / kBaud; }

// The simulated phone paces what it sends; the client's bytes go at the
// pty's own speed. Both counted, as on a real half-duplex exchange.
size_t TranscriptBytes(const phonesim::PhoneSim& phone, bool fromPhoneOnly = false) {
  size_t total = 0;
  for (const auto& r : phone.GetTranscript().Records())
    if (!fromPhoneOnly || r.direction == phonesim::Direction::FromPhone) total += r.bytes.size();
  return total;
}

struct Figures {
  bool ok = false;
  double total = 0, phone = 0;
  int32_t pending = 0;
};

Figures Sync(phonesim::PhoneSim& sim, CLocalPhonebook& local, PhoneProfile& anchor) {
  Figures f;
  dObex session;
  ObexSerialLink link(session);
  if (!link.Open(sim.SlavePath())) return f;
  SessionPhone phone(&session);
  auto* driverSync = new CDriverIrmcSync();
  driverSync->Init(&phone);
  Clock::time_point began;
  double inPhone = 0;
  CIrmcPhonebookStore store;
  store.SetIrmcSync(new testsupport::ForwardingIrmcSync(driverSync, [&](bool before) {
    if (before) began = Clock::now();
    else inPhone += std::chrono::duration<double>(Clock::now() - began).count();
  }));
  CPhoneSyncSession sync;
  sync.SetLocalStore(&local);
  sync.SetPhoneStore(&store);
  sync.LoadAnchor(&anchor);
  sim.ClearTranscript();
  auto start = Clock::now();
  bool ok = sync.Open() && sync.Run(SYNC_MODE_TWO_WAY);
  f.pending = sync.GetPendingCount();
  if (ok && f.pending) ok = sync.Commit(MEMORY_CONTACT_LIST);
  ok = sync.Close() && ok;
  sim.WaitForIdle(10000);
  f.total = std::chrono::duration<double>(Clock::now() - start).count();
  f.phone = inPhone;
  f.ok = ok;
  return f;
}

void Print(const char* what, const Figures& f, const phonesim::PhoneSim& sim) {
  size_t bytes = TranscriptBytes(sim), fromPhone = TranscriptBytes(sim, true);
  std::printf("  %s: %s, %d written, %zu bytes (%zu from the phone), %.3f s\n", what, f.ok ? "ok" : "FAILED",
              f.pending, bytes, fromPhone, f.total);
  std::printf("    phone time %.3f s; line time of all bytes %.3f s (ratio %.2f), of the phone's %.3f s (ratio %.2f)\n",
              f.phone, LineSeconds(bytes), f.phone / LineSeconds(bytes), LineSeconds(fromPhone),
              f.phone / LineSeconds(fromPhone));
  std::printf("    handheld outside the phone's requests (engine, cards, stores) %.1f ms\n", (f.total - f.phone) * 1000);
  std::printf("    whole run over the line time of all bytes: ratio %.2f\n", f.total / LineSeconds(bytes));
}

}  // namespace

int main() {
  platform::Clock::SetScale(1);
  phonesim::PhoneSim sim(FullPhone());
  std::string error;
  if (!sim.Start(&error)) {
    std::printf("irmc_sync_bench: %s\n", error.c_str());
    return 1;
  }
  CLocalPhonebook local;
  local.SetMemory(MEMORY_CONTACT_LIST);
  PhoneProfile anchor{};
  std::printf("two-way sync of the contact list over IrMC, %d entries on each side\n", kEntries);

  // The first run (full read) with the line paced, so both sides hold the
  // same entries with LUIDs and the anchor is kept.
  sim.SetBaud(kBaud);
  Figures first = Sync(sim, local, anchor);
  Print("first run (full read)", first, sim);

  // 10 entries changed on the phone (its log notes each), 10 on the handheld.
  sim.Access([](phonesim::CommandInterpreter& p) {
    phonesim::PhoneState& s = p.State();
    for (int i = 1; i <= kChanged; ++i) {
      s.phonebooks.at("ME").entries.at(i * 7).number = "+4930" + std::to_string(5000 + i);
      s.irmc.log.push_back({'H', ++s.irmc.changeCounter, s.irmc.luids.at(i * 7)});
    }
  });
  int changed = 0;
  for (local.BeginEnum(); !local.AtEnd() && changed < kChanged;) {
    auto* item = static_cast<CPhonebookItem*>(local.Next());
    if (item->m_entry.GetLocation() % 50 != 3) continue;
    item->SaveBackup();
    item->m_entry.SetGeneralNumber((u"+4940" + platform::Utf8ToUtf16(std::to_string(7000 + changed))).c_str());
    item->SetFlag(ITEM_MODIFIED, 1);
    ++changed;
  }
  Figures second = Sync(sim, local, anchor);
  Print("10 changed on each side (change log)", second, sim);
  sim.Stop();
  return first.ok && second.ok ? 0 : 1;
}
