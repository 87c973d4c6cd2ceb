// A 500-card phonebook read over OBEX ("telecom/pb.vcf", IrMC target) from
// the simulated phone paced at 115200 baud (8N1): our dObex, and obexftp's
// cable transport on the same phone in the same run. Prints each elapsed
// time divided by the line time of the bytes it exchanged.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "drivers/core/dObex.h"
#include "tests/drivers/core/ObexSerialLink.h"
#include "tools/phonesim/PhoneSim.h"

using namespace phonesim;

namespace {

constexpr int kBaud = 115200;
// Sets the size of the phone's book and is also the count ReadWithObexftp must reach to be
// reported as ok.
constexpr int kCards = 500;

PhoneState FullPhone() {
  PhoneState state = PhoneState::Default();
  // A reference into the state: changes to a copy would not reach the phone that is returned.
  Phonebook& me = state.phonebooks["ME"];
  me.size = 1000;
  me.textLength = 30;
  for (int i = 1; i <= kCards; ++i) {
    char number[32], name[32];
    std::snprintf(number, sizeof number, "+49170%07d", 1000000 + i);
    std::snprintf(name, sizeof name, "Kontakt Nummer %03d", i);
    PhonebookEntry e{i, number, 145, {}};
    // Widening char by char is right only for ASCII, which these names are. At 18 characters they
    // also fit the text length of 30.
    for (const char* p = name; *p; ++p) e.name += static_cast<char16_t>(*p);
    me.entries[i] = e;
  }
  // obexftp's cable transport takes a response packet from one read of at
  // most 500 bytes: the phone keeps its packets within that.
  state.irmc.packetSize = 500;
  return state;
}

// 8N1 sends ten bits for each byte, so 11,520 bytes take one second at kBaud.
double LineSeconds(uint64_t bytes) { return static_cast<double>(bytes) * 10.0 / kBaud; }

size_t TranscriptBytes(const PhoneSim& phone) {
  size_t total = 0;
  for (const auto& r : phone.GetTranscript().Records()) total += r.bytes.size();
  return total;
}

// The two readers fill this differently: for dObex, ok comes from its calls and cards from the
// link's list; for obexftp, both come from counting cards in the file it wrote.
struct Run {
  bool ok = false;
  size_t cards = 0;
  size_t bytes = 0;
  double seconds = 0;
};

// The port is opened before the clock starts, and the link closes on return, which frees the line
// for obexftp.
Run ReadWithDobex(PhoneSim& phone) {
  Run run;
  dObex client;
  ObexSerialLink link(client);
  if (!link.Open(phone.SlavePath())) return run;
  phone.ClearTranscript();
  auto start = std::chrono::steady_clock::now();
  int connected = client.connect(1);
  client.setMode(OBEX_MODE_STREAM, nullptr);
  uint8_t* reply = nullptr;
  int32_t length = 0;
  // A failed connect skips the read, but disconnect still runs and the time and bytes are still
  // recorded.
  run.ok = connected && client.getNarrow("telecom/pb.vcf", &reply, &length);
  client.disconnect();
  // Lets the line fall quiet before the bytes are counted. The wait lies inside the timed span in
  // both readers, so they are measured alike.
  phone.WaitForIdle(10000);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cards = link.cards.size();
  run.bytes = TranscriptBytes(phone);
  return run;
}

Run ReadWithObexftp(PhoneSim& phone, const std::string& dir) {
  Run run;
  std::string out = dir + "/pb.vcf";
  // The same path serves both baud rounds. Without this, a failed second run would count the cards
  // left by the first and pass as ok.
  std::remove(out.c_str());
  phone.ClearTranscript();
  auto start = std::chrono::steady_clock::now();
  // The time includes starting the shell and the obexftp process, whereas dObex runs inside this
  // one.
  std::system(("obexftp -t " + phone.SlavePath() + " -U IRMC -S -o " + out + " -g telecom/pb.vcf > " + dir +
               "/log 2>&1")
                  .c_str());
  phone.WaitForIdle(10000);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.bytes = TranscriptBytes(phone);
  std::string text;
  if (FILE* f = std::fopen(out.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  // Each card ends with one END:VCARD, so the markers found give the number of complete cards.
  for (size_t at = text.find("END:VCARD"); at != std::string::npos; at = text.find("END:VCARD", at + 1)) ++run.cards;
  run.ok = run.cards == kCards;
  return run;
}

void Print(const char* who, const Run& run, bool paced) {
  std::printf("  %-8s %s, %zu cards, %zu bytes, %.3f s", who, run.ok ? "ok" : "FAILED", run.cards, run.bytes,
              run.seconds);
  // Without pacing the bytes have no line time to compare with, so the ratio is left out.
  if (paced)
    std::printf(", line time %.3f s, ratio %.3f", LineSeconds(run.bytes), run.seconds / LineSeconds(run.bytes));
  std::printf("\n");
}

}  // namespace

int main() {
  PhoneSim phone(FullPhone());
  std::string error;
  if (!phone.Start(&error)) {
    std::printf("obex_phonebook_bench: %s\n", error.c_str());
    return 1;
  }
  bool haveObexftp = std::system("command -v obexftp >/dev/null 2>&1") == 0;
  char dir[] = "/tmp/obex-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::printf("phonebook read over OBEX (telecom/pb.vcf, IrMC target), %d cards, phone packets of %d bytes\n", kCards,
              FullPhone().irmc.packetSize);
  // Zero stands for no pacing. One running phone serves both rounds, and only its speed changes.
  for (int baud : {0, kBaud}) {
    phone.SetBaud(baud);
    if (baud)
      std::printf(" line paced at %d baud 8N1 (%.0f bytes/s); target ratio <= 1.3\n", baud, baud / 10.0);
    else
      std::printf(" line not paced (the pty's own speed)\n");
    // The readers run one after the other, as they share one serial device. The target ratio
    // printed above is for the person reading: a miss doesn't change the exit code.
    Print("dObex", ReadWithDobex(phone), baud != 0);
    if (haveObexftp)
      Print("obexftp", ReadWithObexftp(phone, dir), baud != 0);
    else
      std::printf("  obexftp  not installed\n");
  }
  std::string cleanup = std::string("rm -rf ") + dir;
  std::system(cleanup.c_str());
  phone.Stop();
  return 0;
}
