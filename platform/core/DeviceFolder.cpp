#include "platform/core/DeviceFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::mutex g_cardMutex;
thread_local std::string t_failure;

// Notes why an operation failed and returns false.
bool Failed(std::errc why) {
  t_failure = std::make_error_code(why).message();
  return false;
}
bool Failed(const std::error_code& ec) {
  t_failure = ec ? ec.message() : std::make_error_code(std::errc::io_error).message();
  return false;
}
std::optional<std::vector<std::string>> g_cardOverride;

// The mount table escapes blanks and a few other bytes as \ooo.
std::string UnescapeMountField(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && s.size() - i >= 4 && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::vector<std::string> MountedCardFolders() {
  std::vector<std::string> out;
  const char* user = std::getenv("USER");
  if (!user || !*user) return out;
  const std::string prefixes[] = {std::string("/media/") + user + "/", std::string("/run/media/") + user + "/"};
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, where;
    if (!(fields >> device >> where)) continue;
    where = UnescapeMountField(where);
    for (const std::string& p : prefixes) {
      if (where.size() > p.size() && where.compare(0, p.size(), p) == 0 &&
          where.find('/', p.size()) == std::string::npos)
        out.push_back(where);
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<DeviceFolderEntry>> ListDeviceFolder(WStringView deviceFolder) {
  auto host = ResolveDevicePath(deviceFolder.empty() ? WStringView(u"\\") : deviceFolder);
  std::error_code ec;
  if (!host || !fs::is_directory(*host, ec)) return std::nullopt;
  std::vector<DeviceFolderEntry> out;
  for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    out.push_back({HostNameToDevice(it->path().filename().string()), it->is_directory(e2)});
  }
  return out;
}

bool DeviceFileExists(WStringView devicePath) {
  auto host = ResolveDevicePath(devicePath);
  std::error_code ec;
  return host && fs::is_regular_file(*host, ec);
}

bool DeviceFolderExists(WStringView devicePath) {
  auto host = ResolveDevicePath(devicePath);
  std::error_code ec;
  return host && fs::is_directory(*host, ec);
}

bool CopyDeviceFile(WStringView from, WStringView to, bool overwrite) {
  auto src = ResolveDevicePath(from);
  auto dst = ResolveDevicePath(to);
  std::error_code ec;
  if (!src || !dst) return Failed(std::errc::no_such_file_or_directory);
  if (!fs::is_regular_file(*src, ec)) return Failed(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
  if (fs::exists(*dst, ec)) {
    if (!overwrite || fs::equivalent(*src, *dst, ec)) return Failed(std::errc::file_exists);
  }
  int in = OpenFileToRead(*src);
  if (in < 0) return Failed(std::error_code(errno, std::generic_category()));
  struct stat st {};
  // As every writer does: a synced temporary file renamed over the target,
  // so neither a failed copy nor a crash after it leaves half a target.
  AtomicFile out;
  bool ok = ::fstat(in, &st) == 0 && out.Open(*dst);
  char buf[65536];
  while (ok) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = out.Write(buf, static_cast<size_t>(n));
  }
  if (ok) ok = out.Commit(overwrite);
  const int error = errno;
  ::close(in);
  return ok || Failed(std::error_code(error ? error : EIO, std::generic_category()));
}

bool DeleteDeviceFile(WStringView devicePath) {
  auto host = ResolveDevicePath(devicePath);
  std::error_code ec;
  if (!host) return Failed(std::errc::no_such_file_or_directory);
  if (!fs::is_regular_file(*host, ec)) return Failed(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
  return fs::remove(*host, ec) || Failed(ec);
}

bool MoveDeviceFile(WStringView from, WStringView to) {
  auto src = ResolveDevicePath(from);
  auto dst = ResolveDevicePath(to);
  std::error_code ec;
  if (!src || !dst) return Failed(std::errc::no_such_file_or_directory);
  if (!fs::exists(*src, ec)) return Failed(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory));
  if (fs::exists(*dst, ec)) {
    // Names are matched without case: the target is the source itself when
    // only the case changes; give it the new spelling.
    if (!fs::equivalent(*src, *dst, ec)) return Failed(std::errc::file_exists);
    std::string name = DeviceNameToHost(to);
    size_t cut = name.find_last_of("\\/");
    fs::path spelled = fs::path(*src).parent_path() / (cut == std::string::npos ? name : name.substr(cut + 1));
    if (spelled == fs::path(*src)) return true;
    fs::rename(*src, spelled, ec);
    return !ec || Failed(ec);
  }
  fs::rename(*src, *dst, ec);
  return !ec || Failed(ec);
}

bool CreateDeviceFolder(WStringView devicePath) {
  auto host = ResolveDevicePath(devicePath);
  if (!host) return Failed(std::errc::no_such_file_or_directory);
  std::error_code ec;
  if (fs::is_directory(*host, ec)) return true;
  if (::mkdir(host->c_str(), kPrivateFolderMode) != 0) return Failed(std::error_code(errno, std::generic_category()));
  ::chmod(host->c_str(), kPrivateFolderMode);
  return true;
}

std::string DeviceFileFailure() { return t_failure; }

void SetStorageCardFolders(std::optional<std::vector<std::string>> hostFolders) {
  std::lock_guard lock(g_cardMutex);
  g_cardOverride = std::move(hostFolders);
}

std::vector<StorageCard> StorageCards() {
  std::vector<std::string> folders;
  {
    std::lock_guard lock(g_cardMutex);
    folders = g_cardOverride ? *g_cardOverride : MountedCardFolders();
  }
  std::vector<StorageCard> out;
  std::error_code ec;
  fs::path root = DeviceRoot();
  for (const std::string& f : folders) {
    if (out.size() >= kMaxStorageCards) break;
    if (!fs::is_directory(f, ec)) continue;
    WString name = HostNameToDevice(fs::path(f).filename().string());
    if (name.empty()) continue;
    bool taken = false;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (EqualsNoCase(HostNameToDevice(it->path().filename().string()), name)) taken = true;
    for (const StorageCard& c : out)
      if (EqualsNoCase(c.name, name)) taken = true;
    if (!taken) out.push_back({name, f});
  }
  return out;
}

std::optional<StorageCard> StorageCardOf(WStringView devicePath) {
  size_t start = 0;
  while (start < devicePath.size() && (devicePath[start] == u'\\' || devicePath[start] == u'/')) ++start;
  size_t end = start;
  while (end < devicePath.size() && devicePath[end] != u'\\' && devicePath[end] != u'/') ++end;
  if (end == start) return std::nullopt;
  WStringView first = devicePath.substr(start, end - start);
  for (const StorageCard& c : StorageCards())
    if (EqualsNoCase(c.name, first)) return c;
  return std::nullopt;
}

}  // namespace platform
