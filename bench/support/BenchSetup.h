#pragma once
// What the benches of the program's windows set up around them: a private
// home for the run, the simulated phone, and the settings file that points
// the program at that phone.
#include <memory>
#include <string>

#include "platform/core/Text.h"

namespace phonesim {
class PhoneSim;
}  // namespace phonesim

namespace bench {

// A private, empty KALUMO_HOME under /tmp with the headless toolkit, the
// shipped files seeded and "\My Documents" made; removed when the bench
// ends.
class Home {
 public:
  // audio: KALUMO_AUDIO for the run; nullptr leaves it as it is.
  explicit Home(const char* audio = "null");
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
  ~Home();

  bool ok() const { return !m_path.empty(); }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

// Starts sim; false, and why on stderr, when it does not start.
bool StartPhone(phonesim::PhoneSim& sim);
// The example phone of tools/phonesim, started; null (and why on stderr)
// when it does not start.
std::unique_ptr<phonesim::PhoneSim> StartExamplePhone();
// Writes the settings file base + ".kld" (a device path): the default
// profile on a cable at 115200 baud to the phone's port.
bool WriteCableSettings(platform::WStringView base, const phonesim::PhoneSim& sim);

}  // namespace bench
