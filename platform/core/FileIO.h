#pragma once
// Whole-file and atomic writes: data is written to a temporary file in the
// same folder, synced, then renamed over the target, so a failed or
// interrupted write leaves the old file in place.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Files and folders the program makes: readable by the user alone.
constexpr int kPrivateFileMode = 0600;
constexpr int kPrivateFolderMode = 0700;

// Makes a host folder and the folders above it that are missing, each with
// kPrivateFolderMode whatever the umask; folders that exist stay as they are.
bool CreatePrivateFolders(const std::string& hostFolder);

// Before an SQLite store is opened (with SQLITE_OPEN_NOFOLLOW): a store
// that is a symbolic link is refused, so that no other program's database
// is written through it (*why says so in plain words), and a missing one is
// made with kPrivateFileMode, which SQLite gives its journal and log too.
bool PrepareStoreFile(const std::string& hostPath, std::string* why = nullptr);
// The words PrepareStoreFile gives for a store that is a link.
inline constexpr char kStoreIsLinkReason[] = "it is a link to another file, so Kalumo did not open it";

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // discards an uncommitted file
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file beside hostPath with the mode given,
  // whatever the umask: the user's data is the user's alone by default.
  [[nodiscard]] bool Open(const std::string& hostPath, int mode = kPrivateFileMode);
  [[nodiscard]] bool Write(const void* data, size_t size);
  // fsync, rename over the target, fsync the folder. False on any failure,
  // after which the target is untouched. Without replace an existing target
  // fails the commit (checked by the rename itself, so no other writer's
  // file that appeared meanwhile is replaced).
  [[nodiscard]] bool Commit(bool replace = true);
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  std::string target_, temp_;
};

// Removes the temporary files that writers killed mid-write left in a host
// folder (a file of a writer still at work is left alone), so a crash during
// a save does not leave its copy on the disk until the next save there.
void RemoveStaleTemporaries(const std::string& hostFolder);

// A file read front to back in pieces the caller sizes, so that a large file
// is parsed as it comes instead of held whole: a fresh buffer of its size
// costs a page fault for every 4 KB of it.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  [[nodiscard]] bool Open(const std::string& hostPath);
  // The size the file had when opened.
  uint64_t Size() const { return size_; }
  [[nodiscard]] bool Seek(uint64_t offset);
  // Exactly size bytes from the current place: false at a read error or
  // when the file ends first.
  [[nodiscard]] bool Read(void* out, size_t size);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Opens a file the program reads without ever waiting on what is not one:
// open() of a FIFO waits for a writer for ever and a terminal would become
// the controlling one, so the open does not block, a FIFO, device or folder
// is refused after fstat and only a regular file is read, blocking again.
// -1 on failure, with errno set and ReadOpenFailure() saying why.
[[nodiscard]] int OpenFileToRead(const std::string& hostPath);
// Why the last OpenFileToRead of this thread failed, in plain words: "not a
// file" for anything but a regular file, else the system's reason.
std::string ReadOpenFailure();

[[nodiscard]] bool WriteFileAtomically(const std::string& hostPath, const void* data, size_t size,
                                       int mode = kPrivateFileMode);
[[nodiscard]] bool ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& out, size_t maxSize = SIZE_MAX);
// At most maxSize bytes from the start; *whole tells whether that was all.
[[nodiscard]] bool ReadFileHead(const std::string& hostPath, std::vector<uint8_t>& out, size_t maxSize, bool* whole);

// What tells one version of a file from another: which file it is, its size
// and its last changes. All zero for a path where no file is.
struct FileVersion {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileVersion&) const = default;
};
FileVersion VersionOfFile(const std::string& hostPath);

}  // namespace platform
