#include "platform/core/FileIO.h"
#include "platform/core/DeviceFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace platform {

namespace {

constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempDigits = 8;

// "<name>.tmp" and eight lowercase hex digits: the names Open gives.
bool IsTemporaryName(std::string_view name) {
  const size_t tail = sizeof kTempMark - 1 + kTempDigits;
  if (name.size() <= tail || name.substr(name.size() - tail, sizeof kTempMark - 1) != kTempMark) return false;
  for (char c : name.substr(name.size() - kTempDigits))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// A writer holds a lock on its temporary file for as long as it lives, so a
// file whose lock can be taken has no writer any more.
void RemoveStaleTemporaries(const std::string& folder) {
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  DIR* dir = ::fdopendir(dfd);
  if (!dir) {
    ::close(dfd);
    return;
  }
  while (dirent* e = ::readdir(dir)) {
    if (!IsTemporaryName(e->d_name)) continue;
    int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev)
      ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(dir);
}

bool CreatePrivateFolders(const std::string& hostFolder) {
  struct stat st {};
  if (hostFolder.empty() || ::stat(hostFolder.c_str(), &st) == 0) return !hostFolder.empty() && S_ISDIR(st.st_mode);
  const std::string parent = FolderOf(hostFolder);
  if (parent != hostFolder && !CreatePrivateFolders(parent)) return false;
  if (::mkdir(hostFolder.c_str(), kPrivateFolderMode) == 0) {
    ::chmod(hostFolder.c_str(), kPrivateFolderMode);
    return true;
  }
  return errno == EEXIST && ::stat(hostFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PrepareStoreFile(const std::string& hostPath, std::string* why) {
  struct stat st {};
  if (::lstat(hostPath.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) return true;
    if (why) *why = kStoreIsLinkReason;
    return false;
  }
  const int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPrivateFileMode);
  if (fd >= 0) {
    ::fchmod(fd, kPrivateFileMode);
    ::close(fd);
  }
  // Another process that made it meanwhile made it as we would.
  return true;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::string& hostPath, int mode) {
  Discard();
  target_ = hostPath;
  RemoveStaleTemporaries(FolderOf(hostPath));
  static std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%s%08x", kTempMark, static_cast<unsigned>(rd()));
    temp_ = hostPath + suffix;
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    // The umask may take bits away, never the caller's mode.
    ::fchmod(fd_, static_cast<mode_t>(mode));
    // Held until the file is renamed or removed. A cleaner that took the
    // file between its creation and this lock has unlinked it: start over.
    // Where the file system has no locks, cleaners cannot lock either and
    // leave every temporary alone.
    ::flock(fd_, LOCK_EX);
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || st.st_nlink > 0) break;
    ::close(fd_);
    fd_ = -1;
  }
  failed_ = fd_ < 0;
  if (fd_ < 0) {
    NoteDeviceFileFailure(errno);
    temp_.clear();
  }
  return fd_ >= 0;
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      NoteDeviceFileFailure(errno);
      failed_ = true;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

bool AtomicFile::Commit(bool replace) {
  if (fd_ < 0) return false;
  // Renamed while still open and locked, so no cleaner takes it meanwhile.
  bool ok = !failed_ && ::fsync(fd_) == 0;
  if (ok) ok = replace ? ::rename(temp_.c_str(), target_.c_str()) == 0 : RenameNoReplace(temp_, target_);
  if (!ok && !failed_) NoteDeviceFileFailure(errno);
  if (!ok) ::unlink(temp_.c_str());
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  temp_.clear();
  if (!ok) return false;
  int dfd = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void AtomicFile::Discard() {
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  failed_ = false;
}

bool WriteFileAtomically(const std::string& hostPath, const void* data, size_t size, int mode) {
  AtomicFile f;
  return f.Open(hostPath, mode) && f.Write(data, size) && f.Commit();
}

namespace {

thread_local std::string t_readOpenFailure;

}  // namespace

int OpenFileToRead(const std::string& hostPath) {
  t_readOpenFailure.clear();
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    t_readOpenFailure = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    t_readOpenFailure = std::strerror(error);
    errno = error;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    t_readOpenFailure = "not a file";
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  // A regular file reads the same either way; blocking again keeps a slow
  // disk's read from coming back as EAGAIN.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string ReadOpenFailure() { return t_readOpenFailure; }

namespace {

// Up to limit bytes; *rest tells whether the file holds more.
bool ReadUpTo(const std::string& hostPath, std::vector<uint8_t>& out, size_t limit, bool* rest) {
  out.clear();
  *rest = false;
  int fd = OpenFileToRead(hostPath);
  if (fd < 0) return false;
  // Room for the whole file at once: growing by doubling touches twice its
  // size in fresh pages, which a large file pays in page faults.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0)
    out.reserve(std::min(static_cast<size_t>(st.st_size), limit));
  uint8_t buf[65536];
  for (;;) {
    const size_t want = out.size() < limit ? std::min(sizeof buf, limit - out.size()) : 1;
    ssize_t n = ::read(fd, buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    if (out.size() >= limit) {
      *rest = true;
      break;
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

}  // namespace

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileReader::Open(const std::string& hostPath) {
  if (fd_ >= 0) ::close(fd_);
  size_ = 0;
  fd_ = OpenFileToRead(hostPath);
  if (fd_ < 0) return false;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

bool FileReader::Seek(uint64_t offset) {
  return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool FileReader::Read(void* out, size_t size) {
  auto* at = static_cast<uint8_t*>(out);
  while (fd_ >= 0 && size > 0) {
    ssize_t n = ::read(fd_, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return fd_ >= 0;
}

FileVersion VersionOfFile(const std::string& hostPath) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return {};
  auto ns = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
          ns(st.st_mtim), ns(st.st_ctim)};
}

bool ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& out, size_t maxSize) {
  bool rest = false;
  if (!ReadUpTo(hostPath, out, maxSize, &rest)) return false;
  if (rest) out.clear();
  return !rest;
}

bool ReadFileHead(const std::string& hostPath, std::vector<uint8_t>& out, size_t maxSize, bool* whole) {
  bool rest = false;
  if (!ReadUpTo(hostPath, out, maxSize, &rest)) return false;
  if (whole) *whole = !rest;
  return true;
}

}  // namespace platform
