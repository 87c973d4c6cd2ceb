// The message store's figures: load and save of 1,000 and 10,000 messages,
// joining 300 and 3,000 long-message parts, a search by sender over 1,000
// and 10,000 messages (each printed for both sizes so the growth shows),
// and reading 100 messages from the simulated phone paced at 115200 baud
// through Dorsan and Dorsan02, against the line time and gammu's
// "getallsms" on the same phone.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneGlobals.h"
#include "app/sms/CSmsStore.h"
#include "bench/support/BenchSetup.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Text.h"
#include "tools/phonesim/GsmText.h"
#include "tools/phonesim/PhoneSim.h"
#include "tools/phonesim/SmsPdu.h"

namespace {

using Clock = std::chrono::steady_clock;
// Save writes this path and Load reads it back, so each load in FilesAndSearch measures the file
// that its own run has just saved.
constexpr char16_t kFile[] = u"\\My Documents\\smsdata.smf";
// WriteSettings writes the cable settings under this key and OpenProfile reads them from it, so
// both must be given the same one.
constexpr char16_t kBase[] = u"\\My Documents\\Bench";

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Numbers keep one length while i stays below 9,000,000: Sender(0) is +491701000000 and
// Sender(999) is +491701000999.
std::string Sender(int i) { return "+49170" + std::to_string(1000000 + i); }

// Spreads the messages over count / 10 senders, ten messages each: 1,000 messages come from 100
// senders. A count below 10 would make the modulus zero.
void FillStore(CSmsStore& store, int count) {
  for (int i = 0; i < count; ++i) {
    SmsRecord r{};
    std::snprintf(r.otherParty, sizeof r.otherParty, "%s", Sender(i % (count / 10)).c_str());
    // snprintf returns the length the text would need, which equals the stored length only while
    // the text fits kSmsTextMax. The longest one here, for message 9999, has 27 characters.
    r.textLength = std::snprintf(reinterpret_cast<char*>(r.text), kSmsTextMax, "Message %d with some text", i);
    r.received = SMS_RECEIVED;
    r.messageClass = -1;
    // The day stops at 28, so the date exists in every month.
    r.timeStamp = {0, 24, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, 0};
    auto* m = new CSmsMessage(r);
    m->m_nFolder = SMS_FOLDER_INBOX;
    store.Insert(m);
  }
}

// Best of five runs each: the machine is shared.
void FilesAndSearch(int count) {
  CSmsStore store;
  FillStore(store, count);
  // Start values far above any real run, so the first run replaces them. Each minimum is taken on
  // its own, and the four printed figures may come from different runs.
  double serialise = 1e9, save = 1e9, load = 1e9, search = 1e9;
  size_t bytesWritten = 0, loadedCount = 0, found = 0;
  for (int run = 0; run < 5; ++run) {
    // The clock starts before the vector exists, so growing the buffer from empty counts as part
    // of serialising.
    auto s0 = Clock::now();
    std::vector<uint8_t> bytes;
    store.Serialize(bytes);
    auto s1 = Clock::now();
    store.Save(kFile, true);  // serialise, write, sync and rename
    auto t1 = Clock::now();
    // A new store for each run, so that Load begins empty and loadedCount isn't the sum of several
    // loads.
    CSmsStore loaded;
    loaded.Load(kFile);
    auto t2 = Clock::now();
    // 100 searches by sender, each over every message.
    found = 0;
    for (int s = 0; s < 100; ++s) {
      // The step of 7 gives 100 different senders at both sizes: with 100 senders it visits each
      // once, with 1,000 it takes 0, 7, 14 up to 693. At ten messages a sender, 1,000 hits are
      // expected either way, while the comparisons grow from 100,000 to 1,000,000.
      std::string who = Sender(s * 7 % (count / 10));
      for (const auto& m : loaded.Messages())
        if (std::strncmp(m->m_record.otherParty, who.c_str(), kSmsNumberBytes) == 0) ++found;
    }
    auto t3 = Clock::now();
    serialise = std::min(serialise, Ms(s0, s1));
    save = std::min(save, Ms(s1, t1));
    load = std::min(load, Ms(t1, t2));
    search = std::min(search, Ms(t2, t3));
    bytesWritten = bytes.size();
    loadedCount = loaded.Count();
  }
  std::printf("%6d messages (%zu bytes): serialise %7.2f ms, save %8.2f ms, load %8.2f ms (%zu loaded), "
              "100 searches by sender %7.2f ms (%zu found)\n",
              count, bytesWritten, serialise, save, load, loadedCount, search, found);
}

// Builds parts / 3 groups of three pieces, so parts should be a multiple of three for the printed
// figure to match what was inserted.
void Joining(int parts) {
  std::vector<CSmsMessage*> pieces;
  for (int g = 0; g < parts / 3; ++g)
    for (int seq = 1; seq <= 3; ++seq) {
      SmsRecord r{};
      std::snprintf(r.otherParty, sizeof r.otherParty, "%s", Sender(g % 97).c_str());
      r.textLength = std::snprintf(reinterpret_cast<char*>(r.text), kSmsTextMax, "part %d of group %d", seq, g);
      r.received = SMS_RECEIVED;
      r.messageClass = -1;
      auto* m = new CSmsMessage(r);
      m->m_nFolder = SMS_FOLDER_INBOX;
      // The reference repeats after 256 groups, but the sender repeats after 97, so the pair stays
      // unique for 24,832 groups. Groups 0 and 256 share reference 0, yet their senders are 0 and
      // 62.
      m->SetConcatHeader(g % 256, 3, seq);
      pieces.push_back(m);
    }
  // The fixed seed gives the same order on every start, so figures from different runs can be
  // compared.
  std::shuffle(pieces.begin(), pieces.end(), std::mt19937(7));
  double best = 1e9;
  int listed = 0;
  for (int run = 0; run < 5; ++run) {
    CSmsStore store;
    std::vector<CSmsMessage*> copies;
    for (CSmsMessage* m : pieces) {
      // Every run inserts fresh copies, made before the clock starts. The pieces themselves never
      // enter a store and stay unchanged for the next run, which is why they are deleted
      // separately at the end.
      auto* c = new CSmsMessage(m->m_record);
      c->m_nFolder = m->m_nFolder;
      copies.push_back(c);
    }
    auto t0 = Clock::now();
    for (CSmsMessage* m : copies) store.Insert(m);
    best = std::min(best, Ms(t0, Clock::now()));
    listed = 0;
    // Counted after the timing. With every group joined, 300 parts list as 100 messages and 3,000
    // as 1,000.
    store.BeginFolder(SMS_FOLDER_INBOX);
    while (store.NextInFolder()) ++listed;
  }
  for (CSmsMessage* m : pieces) delete m;
  std::printf("%6d parts in random order: joined in %8.2f ms (best of 5) into %d messages\n", parts, best, listed);
}

// Adds both directions since the last ClearTranscript, so the transcript must be cleared just
// before the span to be measured.
size_t LineBytes(const phonesim::PhoneSim& sim) {
  return sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size() +
         sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
}

// 115200 baud at ten bits a byte is 11,520 bytes a second: 23,040 bytes take 2 s. The divisor must
// follow options.baud if that changes.
double LineSeconds(size_t bytes) { return static_cast<double>(bytes) / 11520.0; }

bool WriteSettings(const phonesim::PhoneSim& sim) {
  return platform::SeedShippedFiles(platform::ShippedDataDir()) && bench::WriteCableSettings(kBase, sim);
}

void PhoneReading() {
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  // Room for exactly the 100 messages added below.
  state.messageCapacity["SM"] = 100;
  for (int i = 1; i <= 100; ++i) {
    phonesim::MessageTime t{2024, 5, 1 + i % 28, i % 24, i % 60, 0, 4};
    std::u16string text = platform::Utf8ToUtf16("Nachricht " + std::to_string(i) + ": Treffen wir uns heute um acht?");
    state.AddMessage({"SM", i, i % 2, phonesim::ToHex(phonesim::BuildDeliver("+491710760000", Sender(i), text, t))});
  }
  phonesim::PhoneSim::Options options;
  options.baud = 115200;
  phonesim::PhoneSim sim(state, options);
  std::string error;
  if (!sim.Start(&error) || !WriteSettings(sim)) {
    std::printf("phone reading: cannot start the phone: %s\n", error.c_str());
    return;
  }
  CSmsStore store;
  double elapsed = 0;
  size_t bytes = 0;
  {
    // The link lives only in this block, so it is gone before gammu opens the same device. The
    // store is declared outside and outlives the link it is registered with.
    CPhoneLink link;
    if (!link.LoadAccessLibrary() || !link.OpenProfile(kBase)) {
      std::printf("phone reading: cannot load the phone-access library\n");
      return;
    }
    link.AddClient(&store);
    store.OpenService();  // the link's set-up is not part of the reading
    // Cleared after the set-up and right before the clock starts, so that bytes and seconds cover
    // the same exchange.
    sim.ClearTranscript();
    auto t0 = Clock::now();
    bool ok = store.ReadPhoneMessages(SMS_FOLDER_INBOX, SMS_FOLDER_SENT_PHONE, true);
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    // Taken before CloseService, so closing traffic doesn't enter the line time.
    bytes = LineBytes(sim);
    store.CloseService();
    link.Disconnect();
    std::printf("Kalumo, 100 messages at 115200 baud: %s, %zu filed, %.2f s, %zu bytes, line time %.2f s, ratio %.2f\n",
                ok ? "read" : "FAILED", store.Count(), elapsed, bytes, LineSeconds(bytes), elapsed / LineSeconds(bytes));
  }
  if (std::system("command -v gammu >/dev/null 2>&1") != 0) {
    std::printf("gammu is not installed: no peer figure\n");
    return;
  }
  // mkdtemp writes the final name into this array, so it can't be a pointer to a literal.
  char dir[] = "/tmp/kalumo-sms-bench-XXXXXX";
  if (!mkdtemp(dir)) return;
  std::string rc = std::string(dir) + "/gammurc";
  // The temporary stream closes at the end of this statement, so the settings are on file before
  // gammu starts.
  std::ofstream(rc) << "[gammu]\ndevice = " << sim.SlavePath() << "\nconnection = at115200\n";
  sim.ClearTranscript();
  auto g0 = Clock::now();
  int status = std::system(("gammu -c " + rc + " getallsms > " + dir + "/out.txt 2>&1").c_str());
  double gammu = std::chrono::duration<double>(Clock::now() - g0).count();
  size_t gammuBytes = LineBytes(sim);
  int messages = 0;
  std::ifstream out(std::string(dir) + "/out.txt");
  for (std::string line; std::getline(out, line);)
    if (line.rfind("Location ", 0) == 0) ++messages;
  std::printf("gammu getallsms (whole run): exit %d, %d messages, %.2f s, %zu bytes, line time %.2f s, ratio %.2f\n",
              WEXITSTATUS(status), messages, gammu, gammuBytes, LineSeconds(gammuBytes), gammu / LineSeconds(gammuBytes));
  std::printf("Kalumo's reading against gammu's whole run: %.2f s vs %.2f s (%.2f)\n", elapsed, gammu, elapsed / gammu);
  std::remove((std::string(dir) + "/out.txt").c_str());
  std::remove(rc.c_str());
  // rmdir removes only an empty directory, so both files have to go first.
  rmdir(dir);
  sim.Stop();
}

}  // namespace

int main() {
  char home[] = "/tmp/kalumo-sms-home-XXXXXX";
  if (!mkdtemp(home)) return 1;
  // Set before the first platform call below, so that no device path is used under another home.
  setenv("KALUMO_HOME", home, 1);
  (void)platform::CreateDeviceFolders(u"\\My Documents");  // a bench's set-up: a failure shows in its figures
  // Both sizes are multiples of ten, as FillStore's senders need, and those for Joining are
  // multiples of three.
  for (int n : {1000, 10000}) FilesAndSearch(n);
  for (int n : {300, 3000}) Joining(n);
  PhoneReading();
  std::system((std::string("rm -rf '") + home + "'").c_str());
  return 0;
}
