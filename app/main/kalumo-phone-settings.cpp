// kalumo-phone-settings --port DEVICE [--data NAME]: points a data file's
// settings at a phone on the cable link and makes it the data file Kalumo
// opens at its next start. Without --data it is the data file Kalumo opened
// last, else "\My Documents\Phone". Settings that exist keep everything but
// the link; new ones get the generic AT model at 115200 baud. A data file
// that does not exist yet is created empty, so the next start opens it. It
// refuses while Kalumo runs on the same data folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/phonebook/PhonebookDataFile.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"

namespace {

constexpr char16_t kKalumoKey[] = u"SOFTWARE\\Kelto\\Kalumo";
constexpr char16_t kTheLastFile[] = u"TheLastFile";
constexpr char16_t kDefaultData[] = u"\\My Documents\\Phone";  // the frame's first data file, less ".klf"

int Usage() {
  std::fprintf(stderr, "usage: kalumo-phone-settings --port DEVICE [--data \"\\My Documents\\Phone\"]\n");
  return 2;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "kalumo-phone-settings: %s\n", what.c_str());
  return 1;
}

// The data file Kalumo opened last, less its extension.
platform::WString LastDataFile() {
  auto& reg = platform::Registry::Instance();
  platform::WString last;
  auto key = reg.OpenKey(kKalumoKey);
  if (!key || reg.GetString(*key, kTheLastFile, &last) != platform::RegResult::Ok || last.size() <= 4) return {};
  return last.substr(0, last.size() - 4);
}

// Why a path cannot be a phone's port; empty when it can: a device, a
// socket (an IrMC link), or a path where nothing is yet (a USB phone
// plugged in later).
std::string NotAPort(const std::string& port) {
  struct stat link {}, target {};
  if (lstat(port.c_str(), &link) != 0) return {};
  if (stat(port.c_str(), &target) != 0) return "it is a link to nothing";
  if (S_ISDIR(target.st_mode)) return "it is a folder";
  if (S_ISREG(target.st_mode)) return "it is a regular file, not a device";
  if (S_ISFIFO(target.st_mode)) return "it is a named pipe (FIFO), not a device";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string port;
  platform::WString base;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--port") && i + 1 < argc) port = argv[++i];
    else if (!std::strcmp(argv[i], "--data") && i + 1 < argc) base = platform::Utf8ToUtf16(argv[++i]);
    else return Usage();
  }
  if (port.empty()) return Usage();
  if (std::string why = NotAPort(port); !why.empty()) return Fail(port + " is no phone's port: " + why + ".");
  if (!platform::ChooseKalumoHome()) {
    std::fputs(platform::kNoHomeMessage, stderr);
    return 1;
  }
  // A running Kalumo would write its own settings over these at exit.
  const std::string home = platform::KalumoHome();
  platform::DataFolderLock lock(home);
  if (lock.GetState() == platform::DataFolderLock::State::Busy)
    return Fail("Kalumo is running with the data in " + home + "; close it first.");
  if (lock.GetState() == platform::DataFolderLock::State::ReadOnly)
    return Fail("the data folder " + home + " is read-only.");
  // A damaged settings store is the program's to set aside and tell of, at
  // its start: nothing is read from it or written to it here.
  const bool damaged = platform::Registry::IsDamaged();
  if (damaged) platform::Registry::Reset();
  if (base.empty() && !damaged) base = LastDataFile();
  if (base.empty()) base = kDefaultData;

  size_t cut = base.find_last_of(u'\\');
  if (cut != platform::WString::npos && cut > 0 && !platform::CreateDeviceFolders(base.substr(0, cut)))
    return Fail("cannot create the folder of " + platform::Utf16ToUtf8(base));
  auto settingsPath = platform::ResolveDevicePath(base + u".kld");
  auto dataPath = platform::ResolveDevicePath(base + u".klf");
  if (!settingsPath || !dataPath) return Fail("no such data file name: " + platform::Utf16ToUtf8(base));

  PhoneProfile settings = DefaultPhoneProfile();
  if (LoadSettingsFile(*settingsPath, settings) != SettingsLoad::Loaded) {
    settings = DefaultPhoneProfile();
    settings.BaudIndex = 6;
  }
  if (!SetProfilePort(settings, platform::Utf8ToUtf16(port)))
    return Fail("the port name is longer than the system allows: " + port);
  settings.ConnectionType = CONNECTION_CABLE;
  if (!SaveSettingsFile(*settingsPath, settings)) return Fail("cannot write " + *settingsPath);

  if (!platform::DeviceFileExists(base + u".klf") &&
      WriteDataFile(base + u".klf", {}, false, u"") != DataFileError::None)
    return Fail("cannot write " + *dataPath);

  if (damaged) {
    std::printf("Kalumo will use %s (data file %s); its settings store %s/registry.db is damaged, and Kalumo "
                "sets it aside at its start\n",
                port.c_str(), dataPath->c_str(), home.c_str());
    return 0;
  }
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kKalumoKey);
  if (!key || reg.SetString(*key, kTheLastFile, base + u".klf") != platform::RegResult::Ok)
    return Fail("cannot write the registry");
  std::printf("Kalumo will use %s (data file %s)\n", port.c_str(), dataPath->c_str());
  return 0;
}
