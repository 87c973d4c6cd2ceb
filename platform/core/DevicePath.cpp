#include "platform/core/DevicePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/core/Debug.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/FileIO.h"

namespace fs = std::filesystem;

namespace platform {

std::optional<std::string> ChooseKalumoHome() {
  if (const char* h = std::getenv("KALUMO_HOME"); h && *h) return std::string(h);
  // XDG asks that a relative value be ignored.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/') return std::string(x) + "/kalumo";
  if (const char* user = std::getenv("HOME"); user && user[0] == '/') return std::string(user) + "/.local/share/kalumo";
  return std::nullopt;
}

const char* const kNoHomeMessage =
    "Kalumo: no folder for its data: set KALUMO_HOME, XDG_DATA_HOME or HOME.\n";

std::string KalumoHome() {
  auto home = ChooseKalumoHome();
  if (!home) {
    // Never a shared folder such as /tmp that other users could write to.
    std::fputs(kNoHomeMessage, stderr);
    std::_Exit(1);
  }
  // It holds the phonebook, the messages, the contacts and the driver log:
  // a folder made here is the user's alone (whatever the umask), one the
  // user made stays as it is.
  bool made = mkdir(home->c_str(), 0700) == 0;
  if (!made && errno == ENOENT) {
    fs::path folder(*home);
    if (!folder.has_filename()) folder = folder.parent_path();  // a trailing slash
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    made = mkdir(home->c_str(), 0700) == 0;
  }
  if (made) chmod(home->c_str(), 0700);
  return *home;
}

std::string DeviceRoot() {
  std::string root = KalumoHome() + "/root";
  (void)CreatePrivateFolders(root);
  return root;
}

namespace {

// Splits a device path into components; nullopt when a component would climb
// above the root or the text holds a NUL.
std::optional<std::vector<std::string>> Components(WStringView path) {
  std::vector<std::string> parts;
  std::u16string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == u".") { cur.clear(); return true; }
    if (cur == u"..") {
      if (parts.empty()) return false;
      parts.pop_back();
      cur.clear();
      return true;
    }
    parts.push_back(DeviceNameToHost(cur));
    cur.clear();
    return true;
  };
  for (char16_t c : path) {
    if (c == 0) return std::nullopt;
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else {
      cur.push_back(c);
    }
  }
  if (!flush()) return std::nullopt;
  return parts;
}

// The physical path open() would reach: every symbolic link followed, also a
// dangling one (its target is taken as written). nullopt on a loop.
std::optional<fs::path> FollowLinks(const fs::path& start) {
  std::error_code ec;
  fs::path abs = fs::absolute(start, ec);
  if (ec) return std::nullopt;
  std::vector<fs::path> todo;  // components still to walk, last first
  auto push = [&](const fs::path& p) {
    fs::path rel = p.relative_path();
    std::vector<fs::path> comps(rel.begin(), rel.end());
    todo.insert(todo.end(), comps.rbegin(), comps.rend());
  };
  push(abs);
  fs::path done = "/";
  int links = 0;
  while (!todo.empty()) {
    fs::path comp = todo.back();
    todo.pop_back();
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      done = done.parent_path();
      continue;
    }
    fs::path next = done / comp;
    if (!fs::is_symlink(fs::symlink_status(next, ec))) {
      done = next;
      continue;
    }
    if (++links > 40) return std::nullopt;  // as the kernel's ELOOP
    fs::path target = fs::read_symlink(next, ec);
    if (ec) return std::nullopt;
    if (target.is_absolute()) done = "/";
    push(target);
  }
  return done;
}

}  // namespace

namespace {

constexpr char16_t kEscapedByte = 0xDC00;

bool IsEscapedByte(char16_t c) { return c >= kEscapedByte + 0x80 && c <= kEscapedByte + 0xFF; }

// The length of the valid UTF-8 sequence at s[i], or 0.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  return IsValidUtf8(s.substr(i, len)) ? len : 0;
}

}  // namespace

WString HostNameToDevice(std::string_view hostName) {
  WString out;
  for (size_t i = 0; i < hostName.size();) {
    const size_t len = Utf8SequenceAt(hostName, i);
    if (len == 0) {
      out.push_back(static_cast<char16_t>(kEscapedByte + static_cast<unsigned char>(hostName[i])));
      ++i;
      continue;
    }
    out += Utf8ToUtf16(hostName.substr(i, len));
    i += len;
  }
  return out;
}

std::string DeviceNameToHost(WStringView deviceName) {
  std::string out;
  size_t run = 0;  // start of the text since the last escaped byte
  for (size_t i = 0; i <= deviceName.size(); ++i) {
    if (i < deviceName.size() && !IsEscapedByte(deviceName[i])) continue;
    out += Utf16ToUtf8(deviceName.substr(run, i - run));
    if (i < deviceName.size()) out.push_back(static_cast<char>(deviceName[i] - kEscapedByte));
    run = i + 1;
  }
  return out;
}

WString ShownFileName(WStringView deviceName) {
  WString out;
  for (char16_t c : deviceName) {
    if (!IsEscapedByte(c)) {
      out.push_back(c);
      continue;
    }
    static const char16_t kHex[] = u"0123456789ABCDEF";
    const unsigned byte = c - kEscapedByte;
    out += u"\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 15]);
  }
  return out;
}

namespace {

// The host path of a device path; *outside: a link on the way leads out of
// the root, which is why there is none.
std::optional<std::string> Resolve(WStringView devicePath, bool* outside) {
  *outside = false;
  if (devicePath.empty()) return std::nullopt;
  auto parts = Components(devicePath);
  if (!parts) return std::nullopt;
  fs::path cur = DeviceRoot();
  fs::path confine = cur;
  size_t first = 0;
  // A storage card is the root's folder of its name, unless the root has one.
  if (!parts->empty()) {
    std::error_code ec;
    bool inRoot = false;
    WString want = HostNameToDevice(parts->front());
    for (fs::directory_iterator it(cur, ec), end; !ec && it != end && !inRoot; it.increment(ec))
      inRoot = EqualsNoCase(HostNameToDevice(it->path().filename().string()), want);
    if (!inRoot) {
      if (auto card = StorageCardOf(devicePath)) {
        cur = confine = card->hostPath;
        first = 1;
      }
    }
  }
  bool exists = true;
  for (size_t i = first; i < parts->size(); ++i) {
    const auto& part = (*parts)[i];
    if (exists) {
      std::error_code ec;
      fs::path exact = cur / part;
      if (fs::exists(fs::symlink_status(exact, ec))) {
        cur = exact;
        continue;
      }
      WString want = HostNameToDevice(part);
      fs::path found;
      for (fs::directory_iterator it(cur, ec), end; !ec && it != end; it.increment(ec)) {
        if (EqualsNoCase(HostNameToDevice(it->path().filename().string()), want)) {
          found = it->path();
          break;
        }
      }
      if (!found.empty()) {
        cur = found;
        continue;
      }
      exists = false;
    }
    cur /= part;
  }
  // A symbolic link inside the root must not lead out of it, also one whose
  // target does not exist yet (creating the file would follow it).
  auto physicalRoot = FollowLinks(confine);
  auto physical = FollowLinks(cur);
  if (!physicalRoot || !physical) return std::nullopt;
  auto rootStr = physicalRoot->string();
  auto s = physical->string();
  if (s != rootStr && s.compare(0, rootStr.size() + 1, rootStr + "/") != 0) {
    *outside = true;
    return std::nullopt;
  }
  return cur.string();
}

}  // namespace

std::optional<std::string> ResolveDevicePath(WStringView devicePath) {
  bool outside = false;
  return Resolve(devicePath, &outside);
}

bool LeadsOutOfTheRoot(WStringView devicePath) {
  bool outside = false;
  return !Resolve(devicePath, &outside) && outside;
}

int OpenDeviceFileForWriting(const std::string& hostPath, int mode) {
  const std::string root = DeviceRoot();
  if (hostPath.size() <= root.size() + 1 || hostPath.compare(0, root.size() + 1, root + "/") != 0) {
    errno = EINVAL;
    return -1;
  }
  std::vector<std::string> parts;
  for (const auto& comp : fs::path(hostPath.substr(root.size() + 1))) {
    if (comp == "..") {
      errno = EINVAL;
      return -1;
    }
    if (!comp.empty() && comp != ".") parts.push_back(comp.string());
  }
  if (parts.empty()) {
    errno = EINVAL;
    return -1;
  }
  // Below the root no link is followed, so one planted after the path was
  // checked cannot redirect the file.
  int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = 0; dir >= 0 && i + 1 < parts.size(); ++i) {
    int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    ::close(dir);
    errno = saved;
    dir = next;
  }
  if (dir < 0) return -1;
  // Non-blocking, so that a FIFO planted there does not hang the open.
  int fd = ::openat(dir, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    static_cast<mode_t>(mode));
  int saved = errno;
  ::close(dir);
  if (fd < 0) {
    errno = saved;
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<WString> ToDevicePath(const std::string& hostPath) {
  std::error_code ec;
  fs::path root = fs::weakly_canonical(DeviceRoot(), ec);
  fs::path p = fs::weakly_canonical(hostPath, ec);
  if (ec) return std::nullopt;
  auto rs = root.string(), ps = p.string();
  if (ps == rs) return WString(u"\\");
  if (ps.compare(0, rs.size() + 1, rs + "/") != 0) return std::nullopt;
  WString out;
  for (char16_t c : HostNameToDevice(ps.substr(rs.size()))) out.push_back(c == '/' ? u'\\' : c);
  return out;
}

bool CreateDeviceFolders(WStringView deviceFolder) {
  auto host = ResolveDevicePath(deviceFolder);
  return host && CreatePrivateFolders(*host);
}

std::string ShippedDataDir() {
  if (const char* d = std::getenv("KALUMO_DATA_DIR"); d && *d) return d;
  std::error_code ec;
#ifdef KALUMO_BUILD_DATA_DIR
  if (fs::is_directory(KALUMO_BUILD_DATA_DIR, ec)) return KALUMO_BUILD_DATA_DIR;
#endif
#ifdef KALUMO_INSTALL_DATA_DIR
  return KALUMO_INSTALL_DATA_DIR;
#else
  return {};
#endif
}

bool SeedShippedFiles(const std::string& srcDir, WStringView destFolder) {
  std::error_code ec;
  if (!fs::is_directory(srcDir, ec)) return true;
  bool ok = true;
  for (fs::recursive_directory_iterator it(srcDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    WString rel = destFolder.empty() ? WString() : WString(destFolder);
    for (const auto& comp : fs::relative(it->path(), srcDir, ec)) rel += u"\\" + Utf8ToUtf16(comp.string());
    auto target = ResolveDevicePath(rel);
    if (!target) { ok = false; continue; }
    if (fs::exists(*target, ec)) continue;
    (void)CreatePrivateFolders(fs::path(*target).parent_path().string());
    if (!fs::copy_file(it->path(), *target, fs::copy_options::skip_existing, ec) || ec) {
      DebugOutput("seed: cannot copy " + it->path().string() + "\n");
      ok = false;
      continue;
    }
    fs::permissions(*target, fs::perms::owner_read | fs::perms::owner_write, ec);
  }
  return ok;
}

}  // namespace platform
