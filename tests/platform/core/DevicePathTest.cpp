#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace platform;

TEST(DevicePath, RootIsBelowKalumoHome) {
  EXPECT_EQ(DeviceRoot(), (testsupport::Home() / "root").string());
  EXPECT_EQ(*ResolveDevicePath(u"\\"), DeviceRoot());
}

TEST(DevicePath, ComponentsMatchWithoutCase) {
  fs::create_directories(fs::path(DeviceRoot()) / "Windows");
  std::ofstream(fs::path(DeviceRoot()) / "Windows" / "kal2Res.txt") << "x";
  EXPECT_EQ(*ResolveDevicePath(u"\\windows\\KAL2RES.TXT"), DeviceRoot() + "/Windows/kal2Res.txt");
  EXPECT_EQ(*ResolveDevicePath(u"/WINDOWS/new file.txt"), DeviceRoot() + "/Windows/new file.txt");
  EXPECT_EQ(*ResolveDevicePath(u"\\My Documents\\x.klf"), DeviceRoot() + "/My Documents/x.klf");
  EXPECT_EQ(*ToDevicePath(DeviceRoot() + "/Windows/kal2Res.txt"), u"\\Windows\\kal2Res.txt");
}

TEST(DevicePath, NothingResolvesOutsideTheRoot) {
  for (const char16_t* bad : {u"\\..\\etc\\passwd", u"..", u"\\a\\..\\..\\x", u""}) {
    EXPECT_FALSE(ResolveDevicePath(bad).has_value()) << testsupport::HexDump({});
  }
  EXPECT_TRUE(ResolveDevicePath(u"\\a\\..\\b").has_value());
  EXPECT_FALSE(ResolveDevicePath(std::u16string(u"a\0b", 3)).has_value());
  // A link inside the root that points outside it is refused.
  fs::create_directory_symlink("/etc", fs::path(DeviceRoot()) / "escape");
  EXPECT_FALSE(ResolveDevicePath(u"\\escape\\passwd").has_value());
  EXPECT_FALSE(ToDevicePath("/etc/passwd").has_value());
}

TEST(DevicePath, SeedingKeepsExistingFiles) {
  auto src = testsupport::MakeTempDir("shipped");
  std::ofstream(src / "GSM_country.txt") << "shipped";
  std::ofstream(src / "kalumo.klp") << "shipped";
  ASSERT_TRUE(CreateDeviceFolders(u"\\Windows"));
  std::ofstream(fs::path(*ResolveDevicePath(u"\\Windows")) / "KALUMO.KLP") << "user";
  ASSERT_TRUE(SeedShippedFiles(src.string()));
  std::ifstream a(*ResolveDevicePath(u"\\Windows\\GSM_country.txt")), b(*ResolveDevicePath(u"\\Windows\\kalumo.klp"));
  std::string sa, sb;
  a >> sa;
  b >> sb;
  EXPECT_EQ(sa, "shipped");
  EXPECT_EQ(sb, "user");
}
