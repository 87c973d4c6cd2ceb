#include <gtest/gtest.h>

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
