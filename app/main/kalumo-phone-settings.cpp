// kalumo-phone-settings --port DEVICE [--data NAME]: points a data file's
// settings at a phone (a cable link with the generic AT model) and makes it
// the data file Kalumo opens at its next start.
#include <cstdio>
#include <cstring>
#include <string>

#include "phone/PhoneProfile.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kalumo-phone-settings --port DEVICE [--data \"\\My Documents\\Phone\"]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string port, data = "\\My Documents\\Phone";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = argv[++i];
    else if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
    else return Usage();
  }
  if (port.empty()) return Usage();
  PhoneProfile settings = DefaultPhoneProfile();
  constexpr size_t kPortChars = sizeof(settings.PortName) / sizeof(settings.PortName[0]);
  if (port.size() >= kPortChars) {
    std::fprintf(stderr, "kalumo-phone-settings: the port name is longer than %zu characters\n", kPortChars - 1);
    return 1;
  }
  settings.ProfileID = 201;
  settings.ConnectionType = CONNECTION_CABLE;
  settings.BaudIndex = 6;
  platform::CopyText(settings.PortName, kPortChars, platform::Utf8ToUtf16(port));
  platform::WString base = platform::Utf8ToUtf16(data);
  size_t cut = base.find_last_of(u'\\');
  if (cut != platform::WString::npos && cut > 0) platform::CreateDeviceFolders(base.substr(0, cut));
  auto path = platform::ResolveDevicePath(base + u".kld");
  if (!path || !SaveSettingsFile(*path, settings)) {
    std::fprintf(stderr, "kalumo-phone-settings: cannot write the settings file\n");
    return 1;
  }
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(u"SOFTWARE\\Kelto\\Kalumo");
  if (!key || reg.SetString(*key, u"TheLastFile", base + u".klf") != platform::RegResult::Ok) {
    std::fprintf(stderr, "kalumo-phone-settings: cannot write the registry\n");
    return 1;
  }
  std::printf("Kalumo will use %s (settings in %s)\n", port.c_str(), path->c_str());
  return 0;
}
