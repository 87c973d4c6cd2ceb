#include "app/dialer/SkinFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <utility>

#include "app/dialer/DialerRegistry.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

using platform::WString;
using platform::WStringView;

WString ReadDialerFilePath() {
  dRegKey key(kFilePathKey);
  WString path;
  if (!ReadRegString(key, u"path", path)) {
    path = kDefaultFilePath;
    key.setString(u"path", path.c_str());
  }
  if (path.empty() || path.back() != u'\\') path += u'\\';
  return path;
}

bool CanReadDeviceFile(WStringView devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  if (!host) return false;
  const int fd = platform::OpenFileToRead(*host);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

namespace {

// A folder by its device and inode: the same folder however it is reached.
std::optional<std::pair<dev_t, ino_t>> FolderIdentity(WStringView deviceFolder) {
  auto host = platform::ResolveDevicePath(deviceFolder);
  struct stat st {};
  if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

}  // namespace

std::vector<SkinFileEntry> FindSkins(WStringView folder) {
  std::vector<SkinFileEntry> found;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::function<void(const WString&)> search = [&](const WString& f) {
    auto id = FolderIdentity(f.empty() ? WStringView(u"\\") : WStringView(f));
    if (!id || !seen.insert(*id).second) return;
    auto entries = platform::ListDeviceFolder(f);
    if (!entries) return;
    for (const platform::DeviceFolderEntry& e : *entries) {
      if (e.folder) {
        search(f + e.name + u"\\");
        continue;
      }
      if (e.name.size() < 4 || WStringView(e.name).substr(e.name.size() - 4) != u".skn") continue;
      const WString base = e.name.substr(0, e.name.size() - 4);
      if (CanReadDeviceFile(f + base + u"_Mask.bmp") && CanReadDeviceFile(f + base + u".bmp"))
        found.push_back({f + e.name, base});
    }
  };
  WString start(folder);
  if (!start.empty() && start.back() != u'\\') start += u'\\';
  search(start);
  return found;
}
