#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace platform;

TEST(DevicePath, RootIsBelowKalumoHome) {
  EXPECT_EQ(DeviceRoot(), (testsupport::Home() / "root").string());
  EXPECT_EQ(*ResolveDevicePath(u"\\"), DeviceRoot());
}

TEST(DevicePath, TheDataFolderFollowsKalumoHomeThenXdgThenHome) {
  struct Env {
    const char* name;
    std::optional<std::string> saved;
  } env[] = {{"KALUMO_HOME", {}}, {"XDG_DATA_HOME", {}}, {"HOME", {}}};
  for (auto& e : env)
    if (const char* v = std::getenv(e.name)) e.saved = v;
  const struct {
    const char* kalumo;
    const char* xdg;
    const char* home;
    std::optional<std::string> expected;
  } cases[] = {
      {"/k", "/x", "/h", "/k"},
      {nullptr, "/x", "/h", "/x/kalumo"},
      {"", "relative", "/h", "/h/.local/share/kalumo"},  // a relative XDG_DATA_HOME is ignored
      {nullptr, nullptr, nullptr, std::nullopt},           // never a shared folder such as /tmp
      {nullptr, nullptr, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const char* values[] = {c.kalumo, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) setenv(env[i].name, values[i], 1);
      else unsetenv(env[i].name);
    }
    EXPECT_EQ(ChooseKalumoHome(), c.expected) << (c.kalumo ? c.kalumo : "-") << " " << (c.xdg ? c.xdg : "-");
  }
  for (auto& e : env) {
    if (e.saved) setenv(e.name, e.saved->c_str(), 1);
    else unsetenv(e.name);
  }
  EXPECT_EQ(KalumoHome(), testsupport::Home().string());
}

// The data folder holds every entry and message: one the program makes is
// the user's alone, one the user made keeps its mode.
TEST(DevicePath, TheDataFolderMadeAtFirstStartIsPrivate) {
  const fs::path dir = testsupport::MakeTempDir("data-folder");
  std::optional<std::string> kalumo, xdg;
  if (const char* v = std::getenv("KALUMO_HOME")) kalumo = v;
  if (const char* v = std::getenv("XDG_DATA_HOME")) xdg = v;
  const mode_t mask = umask(022);
  auto modeOf = [](const fs::path& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  unsetenv("KALUMO_HOME");
  setenv("XDG_DATA_HOME", (dir / "xdg/share").c_str(), 1);
  EXPECT_EQ(KalumoHome(), (dir / "xdg/share/kalumo").string());
  EXPECT_EQ(modeOf(dir / "xdg/share/kalumo"), 0700);
  EXPECT_EQ(modeOf(dir / "xdg/share"), 0755);  // only the program's own folder
  EXPECT_EQ(modeOf(DeviceRoot()), 0700);        // inside it, private too whatever the umask
  setenv("KALUMO_HOME", (dir / "home/").c_str(), 1);
  KalumoHome();
  EXPECT_EQ(modeOf(dir / "home"), 0700);
  fs::create_directories(dir / "made");
  fs::permissions(dir / "made", fs::perms(0750));
  setenv("KALUMO_HOME", (dir / "made").c_str(), 1);
  KalumoHome();
  EXPECT_EQ(modeOf(dir / "made"), 0750);
  umask(mask);
  if (kalumo) setenv("KALUMO_HOME", kalumo->c_str(), 1);
  if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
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

TEST(DevicePath, LinksLeadingOutAreRefusedWhetherOrNotTheirTargetExists) {
  fs::path root = DeviceRoot();
  auto outside = testsupport::MakeTempDir("outside");
  fs::create_directories(root / "Links");
  struct Case {
    const char* link;
    std::string target;
    const char16_t* devicePath;
    bool resolves;
  } cases[] = {
      {"toMissingFile", (outside / "new.txt").string(), u"\\Links\\toMissingFile", false},
      {"toMissingDir", (outside / "nodir").string(), u"\\Links\\toMissingDir\\x.txt", false},
      {"climbsOut", "../../../outside-nowhere", u"\\Links\\climbsOut", false},
      {"loop", "loop", u"\\Links\\loop", false},
      {"chain", "toMissingFile", u"\\LINKS\\Chain", false},
      {"staysInside", "../Windows/later.txt", u"\\Links\\staysInside", true},
      {"staysInsideDir", "../Windows", u"\\Links\\staysInsideDir\\later.txt", true},
  };
  for (const auto& c : cases) fs::create_symlink(c.target, root / "Links" / c.link);
  for (const auto& c : cases) EXPECT_EQ(ResolveDevicePath(c.devicePath).has_value(), c.resolves) << c.link;
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST(DevicePath, FilesOpenedForWritingFollowNoLinkPlantedAfterTheCheck) {
  fs::path root = DeviceRoot();
  auto outside = testsupport::MakeTempDir("planted");
  ASSERT_TRUE(CreateDeviceFolders(u"\\Logs\\Old"));
  auto write = [](const std::string& host) {
    int fd = OpenDeviceFileForWriting(host, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, "log", 3) == 3;
    ::close(fd);
    return ok;
  };

  auto plain = ResolveDevicePath(u"\\logs\\old\\dS_Log.txt");
  ASSERT_TRUE(plain);
  testsupport::WriteFileBytes(*plain, std::vector<uint8_t>(100, 'x'));
  ASSERT_TRUE(write(*plain));
  EXPECT_EQ(testsupport::ReadFileBytes(*plain), (std::vector<uint8_t>{'l', 'o', 'g'})) << "truncated";
  auto fresh = ResolveDevicePath(u"\\Logs\\fresh.txt");
  ASSERT_TRUE(fresh && write(*fresh));
  EXPECT_EQ(fs::status(*fresh).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Checked while nothing was there; a link is planted before the open.
  auto last = ResolveDevicePath(u"\\Logs\\late.txt");
  auto folder = ResolveDevicePath(u"\\Logs\\Late\\x.txt");
  ASSERT_TRUE(last && folder);
  fs::create_symlink(outside / "late.txt", *last);
  fs::create_directory_symlink(outside, root / "Logs" / "Late");
  EXPECT_FALSE(write(*last));
  EXPECT_FALSE(write(*folder));
  EXPECT_TRUE(fs::is_empty(outside));

  ASSERT_EQ(mkfifo((root / "Logs" / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(write((root / "Logs" / "fifo").string())) << "a FIFO is no file and must not hang the open";
  for (const std::string& bad : {(outside / "x").string(), root.string(), root.string() + "/../x"})
    EXPECT_FALSE(write(bad)) << bad;
}
