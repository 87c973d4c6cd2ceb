// Encoding smart messages of each kind through the phone interface, beside
// python-gammu's encoder on the same pictures and melody (messages a
// second; a multi-part message counts once).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "platform/melody/CNoteList.h"

namespace {

// Also handed to the Python script as its argument, so a change here reaches both sides.
constexpr int kCount = 10000;

// The pixel data comes from malloc and belongs to the caller, who must free it. Width and height
// are stored in a byte each, so neither may exceed 255.
LogoRecord Logo(int w, int h, int32_t type) {
  LogoRecord r{};
  r.width = static_cast<uint8_t>(w);
  r.height = static_cast<uint8_t>(h);
  r.logoType = type;
  std::strcpy(r.networkCode, "262 01");
  // Rows are padded to whole 32-bit words: widths 72 and 78 both need three words, 12 bytes, so
  // 72x14 takes 168 bytes.
  const size_t stride = (static_cast<size_t>(w) + 31) / 32 * 4;
  r.dataLength = static_cast<int32_t>(stride * h);
  r.data = static_cast<uint8_t*>(std::malloc(stride * h));
  // The row pattern repeats every three rows as 0xB6, 0x5B and 0x2D, so neighbouring rows differ.
  for (int y = 0; y < h; ++y)
    for (size_t b = 0; b < stride; ++b) r.data[y * stride + b] = static_cast<uint8_t>(0xB6 >> (y % 3));
  return r;
}

// The cost of the call through std::function is part of the time; 10000 calls in 0.5 s give 20000
// a second.
double Rate(const std::function<void()>& once) {
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < kCount; ++i) once();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  return kCount / s;
}

}  // namespace

int main() {
  PhoneProfile profile = DefaultPhoneProfile();
  CPhoneInterfaceImpl phone(&profile);
  auto logo = [&](int kind, int w, int h, int32_t type) {
    // The settings are captured by value because the outer lambda's parameters are gone when Rate
    // runs this one. Making and freeing the picture is inside the timed call.
    return [&phone, kind, w, h, type] {
      LogoRecord r = Logo(w, h, type);
      SmsRecord m{};
      PhoneRequest req{};
      req.index = kind;
      req.logo = &r;
      req.message = &m;
      phone.EncodeSmartMessage(&req, 0);
      // The first call is already made, so a partCounter of 3 means two more with the same
      // request, and 0 or 1 means none.
      for (int p = 1; p < req.partCounter; ++p) phone.EncodeSmartMessage(&req, 0);
      std::free(r.data);
    };
  };
  CNoteList list;
  list.SetName(u"Bench");
  list.tempo = 125;
  for (int i = 0; i < 24; ++i) {
    MelodyNote n;
    // Two of the arguments vary: i = 7 gives 3 and 7.
    n.Set(1 + (i * 2) % 12, static_cast<uint8_t>(4 + i % 4), 16, 0);
    list.AddNote(n);
  }
  auto ringtone = [&](int variant) {
    return [&phone, &list, variant] {
      SmsRecord m{};
      PhoneRequest req{};
      req.index = 1;
      req.noteList = &list;
      req.message = &m;
      phone.EncodeSmartMessage(&req, variant);
    };
  };
  // The entries of a braced list are evaluated in order, so the measurements run one after
  // another; the map then sorts the table by name.
  std::map<std::string, double> ours = {
      {"operator-logo", Rate(logo(2, 72, 14, LOGO_OPERATOR))},
      {"caller-logo", Rate(logo(2, 72, 14, LOGO_CALLER_GROUP))},
      {"logo-78x21", Rate(logo(2, 78, 21, LOGO_OPERATOR))},
      {"picture", Rate(logo(3, 72, 28, LOGO_CALLER_GROUP))},
      {"ringtone", Rate(ringtone(0))},
      {"text-ringtone", Rate(ringtone(1))},
  };
  // Filled by name from the script's output, so its names must match the keys above. If the script
  // prints nothing, the map stays empty and the table shows dashes.
  std::map<std::string, double> peer;
  const std::string script = KALUMO_BENCH_SOURCE_DIR "/bench/phone/smart_bench_peer.py";
  if (FILE* p = popen(("/usr/bin/python3 '" + script + "' " + std::to_string(kCount) + " 2>/dev/null").c_str(), "r")) {
    char name[64];
    double rate;
    while (std::fscanf(p, "%63s %lf", name, &rate) == 2) peer[name] = rate;
    pclose(p);
  }
  std::printf("%-15s %14s %14s %8s\n", "kind", "ours msg/s", "gammu msg/s", "ratio");
  for (const auto& [name, rate] : ours) {
    // A ratio above 1 means this encoder is faster: 20000 against 5000 prints 4.0x.
    auto it = peer.find(name);
    if (it == peer.end())
      std::printf("%-15s %14.0f %14s %8s\n", name.c_str(), rate, "-", "-");
    else
      std::printf("%-15s %14.0f %14.0f %7.1fx\n", name.c_str(), rate, it->second, rate / it->second);
  }
  return 0;
}
