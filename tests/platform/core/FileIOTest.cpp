#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/core/FileIO.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace platform;

TEST(FileIO, AtomicWriteReplacesWholeOrNothing) {
  auto dir = testsupport::MakeTempDir();
  std::string path = (dir / "data.kld").string();
  ASSERT_TRUE(WriteFileAtomically(path, "old", 3));
  {
    AtomicFile f;
    ASSERT_TRUE(f.Open(path));
    ASSERT_TRUE(f.Write("new-but-abandoned", 17));
    // Destroyed without Commit: the old file stays, no temporary is left.
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  ASSERT_TRUE(WriteFileAtomically(path, "newer", 5));
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "newer");
}

TEST(FileIO, FailuresAreReported) {
  EXPECT_FALSE(WriteFileAtomically("/nonexistent-dir/x", "a", 1));
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(ReadWholeFile("/nonexistent-dir/x", bytes));
  auto dir = testsupport::MakeTempDir();
  ASSERT_TRUE(WriteFileAtomically((dir / "big").string(), "0123456789", 10));
  EXPECT_FALSE(ReadWholeFile((dir / "big").string(), bytes, 5));
}

TEST(FileIO, AReaderGivesExactPiecesAndFailsPastTheEnd) {
  auto dir = testsupport::MakeTempDir();
  std::string path = (dir / "pieces").string();
  ASSERT_TRUE(WriteFileAtomically(path, "0123456789", 10));
  FileReader file;
  ASSERT_TRUE(file.Open(path));
  EXPECT_EQ(file.Size(), 10u);
  char piece[8] = {};
  ASSERT_TRUE(file.Read(piece, 4));
  EXPECT_EQ(std::string(piece, 4), "0123");
  ASSERT_TRUE(file.Seek(7));
  ASSERT_TRUE(file.Read(piece, 2));
  EXPECT_EQ(std::string(piece, 2), "78");
  EXPECT_FALSE(file.Read(piece, 2));  // one byte left
  FileReader none;
  EXPECT_FALSE(none.Open((dir / "missing").string()));
  EXPECT_FALSE(none.Read(piece, 1));
  EXPECT_FALSE(none.Open(dir.string()));  // a folder is no file
}

// A FIFO with no writer (open() would wait for one for ever), a folder and
// a terminal are refused at once by every reader, each with "not a file";
// the regular file beside them reads.
TEST(FileIO, EveryReaderRefusesWhatIsNotAFileWithoutWaiting) {
  auto dir = testsupport::MakeTempDir();
  const std::string fifo = (dir / "fifo").string(), plain = (dir / "plain").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(WriteFileAtomically(plain, "abc", 3));
  for (const std::string& path : {fifo, dir.string(), std::string("/dev/tty"), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> bytes;
    bool whole = false;
    FileReader reader;
    EXPECT_FALSE(ReadWholeFile(path, bytes));
    EXPECT_FALSE(ReadFileHead(path, bytes, 8, &whole));
    EXPECT_FALSE(reader.Open(path));
    const int fd = OpenFileToRead(path);
    EXPECT_EQ(fd, -1);
    if (fd >= 0) ::close(fd);
    // A terminal we may not open at all (no controlling one) says so instead.
    if (path != "/dev/tty") EXPECT_EQ(ReadOpenFailure(), "not a file");
  }
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(plain, bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_FALSE(ReadWholeFile((dir / "missing").string(), bytes));
  EXPECT_EQ(ReadOpenFailure(), std::strerror(ENOENT));
  // Reads of a regular file block again: its descriptor has no O_NONBLOCK left.
  const int fd = OpenFileToRead(plain);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
}

namespace {

std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool IsTemporary(const std::string& name) { return name.find(".tmp") != std::string::npos; }

// A child that stops forever halfway through an atomic write; killed with
// SIGKILL once it said so, it leaves its temporary file behind.
void KillAWriterMidWrite(const std::string& path) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile f;
    std::vector<char> half(250 * 1024, 'h');
    bool ok = f.Open(path) && f.Write(half.data(), half.size());
    (void)!write(ready[1], ok ? "w" : "x", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char said = 0;
  EXPECT_EQ(read(ready[0], &said, 1), 1);
  close(ready[0]);
  EXPECT_EQ(said, 'w');
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
}

}  // namespace

TEST(FileIO, TemporariesOfKilledWritersGoWhenTheFolderIsNextWritten) {
  auto dir = testsupport::MakeTempDir();
  std::string path = (dir / "messages.txt").string();
  std::vector<char> text(500 * 1024, 't');
  ASSERT_TRUE(WriteFileAtomically(path, text.data(), text.size()));
  for (int round = 0; round < 5; ++round) {
    KillAWriterMidWrite(path);
    auto names = FolderNames(dir);
    EXPECT_EQ(std::count_if(names.begin(), names.end(), IsTemporary), 1) << "round " << round;
    // Another file of the folder is written: the stale temporary goes.
    text[0] = static_cast<char>('0' + round);
    ASSERT_TRUE(WriteFileAtomically(round % 2 ? path : (dir / "other.txt").string(), text.data(), text.size()));
    for (const auto& name : FolderNames(dir)) EXPECT_FALSE(IsTemporary(name)) << name << " in round " << round;
  }
  EXPECT_EQ(FolderNames(dir), (std::vector<std::string>{"messages.txt", "other.txt"}));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes.size(), text.size());
  EXPECT_EQ(bytes[0], '3');
}

TEST(FileIO, AWriteInProgressKeepsItsTemporary) {
  auto dir = testsupport::MakeTempDir();
  std::string path = (dir / "a.kld").string();
  AtomicFile slow;
  ASSERT_TRUE(slow.Open(path));
  ASSERT_TRUE(slow.Write("first", 5));
  ASSERT_TRUE(WriteFileAtomically((dir / "b.kld").string(), "second", 6));
  ASSERT_TRUE(slow.Write("+", 1));
  ASSERT_TRUE(slow.Commit());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first+");
}

TEST(FileIO, AFailedCommitLeavesNoTemporary) {
  auto dir = testsupport::MakeTempDir();
  fs::create_directory(dir / "taken");  // a folder where the file should go: the rename fails
  // Names like ours that are not temporaries are left alone.
  for (const char* name : {"keep.tmp", "keep.tmp1234", "keep.tmpABCDEF12", "keep.tmp0123456z"})
    testsupport::WriteFileBytes(dir / name, {1});
  EXPECT_FALSE(WriteFileAtomically((dir / "taken").string(), "x", 1));
  AtomicFile f;
  ASSERT_TRUE(f.Open((dir / "taken").string()));
  EXPECT_TRUE(f.Write("x", 1));
  EXPECT_FALSE(f.Commit());
  EXPECT_EQ(FolderNames(dir),
            (std::vector<std::string>{"keep.tmp", "keep.tmp0123456z", "keep.tmp1234", "keep.tmpABCDEF12", "taken"}));
}
