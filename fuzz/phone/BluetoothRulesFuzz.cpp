// Arbitrary bytes as the Bluetooth port rules "\Windows\BTPorts.cfg", read
// against a few active drivers: every rule line's fields and the bounds of
// what discovery keeps.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/support/FuzzHome.h"
#include "phone/PortDiscovery.h"
#include "platform/core/Registry.h"

namespace {
std::string g_hostPath;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_hostPath = fuzzsupport::PrepareFuzzHome(u"\\Windows", kBluetoothRulesFile);
  platform::Registry& reg = platform::Registry::Instance();
  const struct {
    const char16_t* key;
    const char16_t* dll;
    const char16_t* name;
  } active[] = {
      {u"Drivers\\Active\\01", u"BtSerial.dll", u"BTS1:"},
      {u"Drivers\\Active\\02", u"Other.dll", u"COM3:"},
      {u"Drivers\\Active\\03", u"", u"A name longer than the fifty units a port name may have"},
  };
  for (const auto& a : active) {
    auto key = reg.CreateKey(a.key);
    if (!key) std::abort();
    (void)reg.SetString(*key, u"Dll", a.dll);  // a bench's set-up: a failure shows in its figures
    (void)reg.SetString(*key, u"Name", a.name);  // a bench's set-up: a failure shows in its figures
    (void)reg.SetString(*key, u"Key", u"Drivers\\BuiltIn\\X");  // a bench's set-up: a failure shows in its figures
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(g_hostPath.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  DiscoveredPorts out;
  PortDiscovery::ReadRegistry(out);
  if (out.portCount > DiscoveredPorts::kMaxEntries) std::abort();
  for (int i = 0; i < out.portCount; ++i)
    if (platform::TextLength(out.ports[i], DiscoveredPorts::kPortNameUnits) >= DiscoveredPorts::kPortNameUnits)
      std::abort();
  return 0;
}
