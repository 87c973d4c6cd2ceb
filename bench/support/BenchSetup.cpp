#include "bench/support/BenchSetup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "driverapi/PhoneProfile.h"
#include "platform/core/DevicePath.h"
#include "tools/phonesim/PhoneSim.h"

namespace bench {

Home::Home(const char* audio) {
  char path[] = "/tmp/kalumo-bench-XXXXXX";
  if (!mkdtemp(path)) return;
  m_path = path;
  setenv("KALUMO_HOME", path, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (audio) setenv("KALUMO_AUDIO", audio, 1);
  (void)platform::SeedShippedFiles(platform::ShippedDataDir());  // a bench's set-up: a failure shows in its figures
  (void)platform::CreateDeviceFolders(u"\\My Documents");  // a bench's set-up: a failure shows in its figures
}

Home::~Home() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

bool StartPhone(phonesim::PhoneSim& sim) {
  std::string error;
  if (sim.Start(&error)) return true;
  std::fprintf(stderr, "simulated phone: %s\n", error.c_str());
  return false;
}

std::unique_ptr<phonesim::PhoneSim> StartExamplePhone() {
  std::string error;
  auto sim = phonesim::PhoneSim::FromFile(std::string(KALUMO_SOURCE_DIR) + "/tools/phonesim/examples/phone.json", &error);
  if (!sim) {
    std::fprintf(stderr, "simulated phone: %s\n", error.c_str());
    return nullptr;
  }
  return StartPhone(*sim) ? std::move(sim) : nullptr;
}

bool WriteCableSettings(platform::WStringView base, const phonesim::PhoneSim& sim) {
  PhoneProfile settings = DefaultPhoneProfile();
  settings.ProfileID = 201;
  settings.ConnectionType = CONNECTION_CABLE;
  settings.BaudIndex = 6;
  platform::CopyText(settings.PortName, 16, platform::Utf8ToUtf16(sim.SlavePath()));
  auto host = platform::ResolveDevicePath(platform::WString(base) + u".kld");
  return host && SaveSettingsFile(*host, settings);
}

}  // namespace bench
