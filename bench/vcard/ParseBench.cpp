// Parsing throughput of Parse_MIME on 10,000 mixed cards (plain, UTF-8 in
// quoted-printable with soft line breaks, LF-only with folded lines, photos
// in BASE64), beside python3-vobject reading the same file.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "vcard/VObject.h"
#include "vcard/VersitParser.h"

namespace {

constexpr int kCards = 10000;

// A fixed sequence, so every run parses the same text.
struct Lcg {
  uint32_t state = 12345;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

std::string Digits(Lcg& r, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r.below(10));
  return s;
}

std::string Base64Lines(Lcg& r, int groups, const char* eol) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (int g = 0; g < groups; ++g) {
    if (g % 16 == 0) s += "    ";
    for (int i = 0; i < 4; ++i) s += kAlphabet[r.below(64)];
    if (g % 16 == 15 || g + 1 == groups) s += eol;
  }
  return s;
}

std::string MixedCards() {
  static const char* const kFamilies[] = {"Smith", "M=C3=BCller", "Garc=C3=ADa", "=D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2",
                                          "O'Brien", "Nguyen", "=E5=BC=A0", "Kowalski"};
  static const char* const kGiven[] = {"Anna", "J=C3=BCrgen", "Jos=C3=A9", "=D0=98=D0=B2=D0=B0=D0=BD", "Sean", "Linh",
                                       "=E4=B8=89", "Piotr"};
  Lcg r;
  std::string out;
  for (int i = 0; i < kCards; ++i) {
    int kind = r.below(10);
    const char* eol = kind >= 6 && kind < 9 ? "\n" : "\r\n";
    auto line = [&](const std::string& text) { out += text + eol; };
    int name = r.below(8);
    line("BEGIN:VCARD");
    line("VERSION:2.1");
    if (kind < 4) {
      line(std::string("N:") + (name % 2 ? "Smith" : "Jones") + ";John");
      line("TEL;CELL:+4917" + Digits(r, 8));
      line("TEL;HOME;VOICE:030" + Digits(r, 7));
      line("EMAIL;INTERNET:user" + Digits(r, 4) + "@example.com");
    } else if (kind < 6) {
      line(std::string("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:") + kFamilies[name] + ";" + kGiven[name]);
      line("TEL;CELL;PREF:+4917" + Digits(r, 8));
      line("TEL;WORK:+4930" + Digits(r, 7));
      line("ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe " + Digits(r, 2) +
           ";Berlin;;1" + Digits(r, 4) + ";Deutschland");
      line("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Erste Zeile=0D=0A=");
      line("Zweite Zeile mit =C3=BCmlaut");
    } else if (kind < 9) {
      line("N:Doe;Jane;Q.;Dr.;PhD");
      line("TEL;FAX:0" + Digits(r, 9));
      line("TEL:0" + Digits(r, 9));
      line("ORG:Acme Corp.;Research");
      line("TITLE:Principal Investigator");
      line("NOTE:A longer note that a phone");
      line(" folded onto a second line");
    } else {
      line("N:Photo;Pat");
      line("TEL;CELL:+4415" + Digits(r, 8));
      line("PHOTO;ENCODING=BASE64;TYPE=JPEG:");
      out += Base64Lines(r, 200 + r.below(400), eol);
      line("");
    }
    line("X-IRMC-LUID:" + Digits(r, 8));
    line("END:VCARD");
  }
  return out;
}

double ParseSeconds(const std::string& text, int* cards) {
  auto start = std::chrono::steady_clock::now();
  VObject* list = Parse_MIME(text.data(), text.size());
  int n = 0;
  for (VObject* o = list; o; o = o->next) ++n;
  freeObjectList(list);
  clearNameTable();
  *cards = n;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool PeerSeconds(const std::string& path, double* seconds, int* cards) {
  std::string cmd = std::string("/usr/bin/python3 '") + VCARD_BENCH_PEER_SCRIPT + "' '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[256] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, p);
  buf[n] = 0;
  if (pclose(p) != 0) return false;
  return std::sscanf(buf, "{\"seconds\": %lf, \"cards\": %d}", seconds, cards) == 2;
}

}  // namespace

int main() {
  std::string text = MixedCards();
  double mb = static_cast<double>(text.size()) / 1e6;

  int cards = 0;
  double best = 1e9;
  for (int run = 0; run < 5; ++run) best = std::min(best, ParseSeconds(text, &cards));
  std::printf("input: %d cards, %.2f MB\n", kCards, mb);
  std::printf("Parse_MIME:      %d cards in %.4f s: %8.1f MB/s, %10.0f cards/s (target >= 30 MB/s)\n", cards, best,
              mb / best, cards / best);

  char path[] = "/tmp/vcard-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 1;
  close(fd);
  std::ofstream(path, std::ios::binary) << text;
  double peerSeconds = 0;
  int peerCards = 0;
  if (PeerSeconds(path, &peerSeconds, &peerCards)) {
    std::printf("python3-vobject: %d cards in %.4f s: %8.2f MB/s, %10.0f cards/s\n", peerCards, peerSeconds,
                mb / peerSeconds, peerCards / peerSeconds);
    std::printf("ratio: Parse_MIME is %.0f times as fast as python3-vobject\n", peerSeconds / best);
  } else {
    std::printf("python3-vobject: not run (python3 or vobject missing)\n");
  }
  unlink(path);
  return 0;
}
