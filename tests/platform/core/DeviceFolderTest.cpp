#include "platform/core/DeviceFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(DeviceFolder, ListsAndCopiesWithoutCase) {
  ASSERT_TRUE(CreateDeviceFolders(u"\\Lists\\Sub"));
  testsupport::WriteFileBytes(*ResolveDevicePath(u"\\Lists\\a.txt"), {1, 2});
  auto entries = ListDeviceFolder(u"\\lists");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_FALSE(ListDeviceFolder(u"\\Lists\\a.txt"));
  EXPECT_TRUE(CopyDeviceFile(u"\\Lists\\A.TXT", u"\\Lists\\b.txt", false));
  EXPECT_FALSE(CopyDeviceFile(u"\\Lists\\a.txt", u"\\Lists\\b.txt", false));
  EXPECT_FALSE(CopyDeviceFile(u"\\Lists\\a.txt", u"\\Lists\\A.txt", true));  // onto itself
  EXPECT_TRUE(MoveDeviceFile(u"\\Lists\\b.txt", u"\\Lists\\B.txt"));
  EXPECT_TRUE(DeviceFileExists(u"\\Lists\\B.txt"));
  EXPECT_FALSE(MoveDeviceFile(u"\\Lists\\a.txt", u"\\Lists\\B.txt"));
  EXPECT_TRUE(DeviceFileExists(u"\\Lists\\a.txt"));
}

// A copy goes through a synced temporary file: the target is whole, keeps
// the source's mode, and nothing else is left in the folder.
TEST(DeviceFolder, ACopyIsWholeAndLeavesNoTemporary) {
  ASSERT_TRUE(CreateDeviceFolders(u"\\Copies"));
  std::vector<uint8_t> bytes(200000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  const auto from = *ResolveDevicePath(u"\\Copies\\book.klf");
  testsupport::WriteFileBytes(from, bytes);
  fs::permissions(from, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(CopyDeviceFile(u"\\Copies\\book.klf", u"\\Copies\\copy.klf", false));
  ASSERT_TRUE(CopyDeviceFile(u"\\Copies\\book.klf", u"\\Copies\\copy.klf", true));
  const auto to = *ResolveDevicePath(u"\\Copies\\copy.klf");
  EXPECT_EQ(testsupport::ReadFileBytes(to), bytes);
  EXPECT_EQ(fs::status(to).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(from).parent_path()), fs::directory_iterator()), 2);
}

TEST(DeviceFolder, StorageCards) {
  auto dir = testsupport::MakeTempDir("cards");
  std::vector<std::string> folders;
  for (int i = 1; i <= 8; ++i) {
    fs::create_directories(dir / ("Card" + std::to_string(i)));
    folders.push_back((dir / ("Card" + std::to_string(i))).string());
  }
  fs::create_directories(dir / "Windows");  // shadowed by the root's folder
  folders.insert(folders.begin(), (dir / "Windows").string());
  CreateDeviceFolders(u"\\Windows");
  SetStorageCardFolders(folders);
  auto cards = StorageCards();
  ASSERT_EQ(cards.size(), kMaxStorageCards);
  EXPECT_EQ(cards[0].name, u"Card1");
  EXPECT_EQ(cards[5].name, u"Card6");
  // A card is a device folder; nothing resolves outside it.
  ASSERT_TRUE(CreateDeviceFolders(u"\\card2\\My Documents"));
  EXPECT_TRUE(fs::is_directory(dir / "Card2" / "My Documents"));
  fs::create_symlink("/etc", dir / "Card1" / "out");
  EXPECT_FALSE(ResolveDevicePath(u"\\Card1\\out\\passwd"));
  EXPECT_FALSE(StorageCardOf(u"\\Card7\\x"));
  SetStorageCardFolders(std::nullopt);
}
