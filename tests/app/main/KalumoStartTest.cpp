// The Kalumo executable's start on data folders that are in use, damaged or
// read-only, as a desktop user meets it: a child process on its own X
// server, what it says read from its message boxes (with KALUMO_DEBUG each
// box is a line on its standard error) and answered with keys, and the
// files on disk checked afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/phonebook/PhonebookDataFile.h"
#include "platform/core/ByteOrder.h"
#include "tests/app/main/KalumoChild.h"
#include "tests/support/TestSupport.h"


namespace {

namespace fs = std::filesystem;

constexpr auto kBound = std::chrono::seconds(120);

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program started as a Child, its output in a file.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& overrides, fs::path out)
      : out_(std::move(out)), child_(argv, overrides, out_.string()) {}
  pid_t Pid() const { return child_.Pid(); }
  bool Exited() { return child_.Exited(); }
  bool WaitExit() { return testsupport::WaitUntil([&] { return Exited(); }, kBound); }
  // The exit code, or -1 for a process ended by a signal.
  int ExitCode() const { return WIFEXITED(child_.Status()) ? WEXITSTATUS(child_.Status()) : -1; }
  bool Signal(int sig) const { return child_.Signal(sig); }
  void Kill() {
    child_.Signal(SIGKILL);
    WaitExit();
  }
  std::string Output() const { return ReadText(out_); }

 private:
  fs::path out_;
  Child child_;
};

struct Box {
  int id;
  std::string text;
};

// A fresh data folder, an X server of its own and the programs run on them.
class KalumoStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    dir_ = testsupport::MakeTempDir("start");
    home_ = dir_ / "home";
    MakeHome();
    const auto displayFile = dir_ / "display";
    xvfb_ = std::make_unique<Process>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "exec /usr/bin/Xvfb -displayfd 3 -screen 0 480x400x24 -nolisten tcp 3>\"$0\"",
                                 displayFile.string()},
        std::vector<std::string>{}, dir_ / "xvfb.log");
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      display_ = ReadText(displayFile);
      return !display_.empty() && display_.back() == '\n';
    }, kBound));
    display_ = ":" + display_.substr(0, display_.size() - 1);
    env_ = KalumoEnvironment(home_, display_, dir_);
    env_.push_back("KALUMO_DEBUG=1");
  }

  // The data folder as the program makes one: the user's alone.
  void MakeHome() {
    fs::create_directories(home_);
    fs::permissions(home_, fs::perms::owner_all);
  }

  fs::path Bin(const std::string& name) const { return testsupport::BinaryDir() / "app" / name; }
  fs::path Root() const { return home_ / "root"; }
  fs::path DataFile() const { return Root() / "My Documents" / "Phone.klf"; }
  fs::path SettingsFile() const { return Root() / "My Documents" / "Phone.kld"; }

  // kalumo-phone-settings: the exit code, its output in *out.
  int PhoneSettings(std::string* out = nullptr, const std::string& port = "/dev/null") {
    Process p({Bin("kalumo-phone-settings").string(), "--port", port}, env_, dir_ / "settings.log");
    EXPECT_TRUE(p.WaitExit());
    if (out) *out = p.Output();
    return p.ExitCode();
  }

  // A home as kalumo-phone-settings leaves it: settings and an empty data
  // file named in the registry. The program seeds the rest at its start.
  void PrepareHome() { ASSERT_EQ(PhoneSettings(), 0); }
  fs::path ModelList() const { return Root() / "Windows" / "kalumo.klp"; }

  std::unique_ptr<Process> Start(std::vector<std::string> argv = {}) {
    if (argv.empty()) argv = {Bin("Kalumo").string()};
    return std::make_unique<Process>(argv, env_, dir_ / ("kalumo" + std::to_string(++starts_) + ".log"));
  }

  static std::vector<Box> Boxes(const Process& p) {
    std::vector<Box> boxes;
    std::string out = p.Output();
    std::regex line("message box ([0-9]+): ([^\n]*)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
      boxes.push_back({std::stoi((*it)[1]), (*it)[2]});
    return boxes;
  }
  static std::vector<int> BoxIds(const Process& p) {
    std::vector<int> ids;
    for (const Box& b : Boxes(p)) ids.push_back(b.id);
    return ids;
  }

  // Waits for the count-th box of the program (counting from 1).
  bool WaitBox(Process& p, size_t count) {
    return testsupport::WaitUntil([&] { return Boxes(p).size() >= count || p.Exited(); }, kBound) &&
           Boxes(p).size() >= count;
  }
  // Keys for the newest of the program's windows once it has the focus:
  // the box or dialog over the main window, or before the main window is
  // made, over nothing (windows 1).
  void Keys(Process& p, const std::string& keys, int windows = 2) {
    const auto script = testsupport::SourceDir() / "tests/app/main/answer_box.py";
    std::string out;
    EXPECT_EQ(testsupport::RunCommand("DISPLAY=" + display_ + " /usr/bin/python3 '" + script.string() + "' " +
                                          std::to_string(p.Pid()) + " " + std::to_string(windows) + " 120 " + keys + " 2>&1",
                                      &out),
              0)
        << out << p.Output();
  }

  // The program is up once it has written its start-up's last debug line,
  // here with the data file open.
  bool WaitStarted(Process& p) {
    return testsupport::WaitUntil([&] { return p.Output().find("Kalumo: started") != std::string::npos || p.Exited(); },
                                  kBound) &&
           p.Output().find("Kalumo: started, data file open") != std::string::npos && !p.Exited();
  }

  // The window manager's close; the exit question, when the program asks
  // it, is answered Yes.
  void Close(Process& p) {
    const auto script = testsupport::SourceDir() / "tests/app/main/close_window.py";
    // Counted before the close: the exit question may be up by the time the
    // close returns.
    const size_t seen = Boxes(p).size();
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("DISPLAY=" + display_ + " /usr/bin/python3 '" + script.string() +
                                          "' Kalumo 120 2>&1",
                                      &out),
              0)
        << out;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return p.Exited() || Boxes(p).size() > seen; }, kBound)) << p.Output();
    if (!p.Exited()) {
      EXPECT_EQ(Boxes(p)[seen].id, 65097) << p.Output();
      Keys(p, "Return");
      ASSERT_TRUE(p.WaitExit()) << p.Output();
    }
    EXPECT_EQ(p.ExitCode(), 0) << p.Output();
  }

  fs::path dir_, home_;
  std::string display_;
  std::vector<std::string> env_;
  std::unique_ptr<Process> xvfb_;
  int starts_ = 0;
};

std::vector<uint8_t> Bytes(const fs::path& p) { return testsupport::ReadFileBytes(p); }

// The settings tool takes a device (or a path where none is yet) as the
// port, and refuses with a word what cannot be one; nothing is written.
TEST_F(KalumoStart, TheSettingsToolRefusesWhatCannotBeAPort) {
  const fs::path folder = dir_ / "folder", file = dir_ / "file", fifo = dir_ / "fifo", dangling = dir_ / "dangling";
  fs::create_directories(folder);
  testsupport::WriteFileBytes(file, std::vector<uint8_t>{1, 2, 3});
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(dir_ / "nothing", dangling);
  const struct {
    fs::path port;
    const char* said;
  } refused[] = {{folder, "it is a folder"},
                 {file, "it is a regular file, not a device"},
                 {fifo, "it is a named pipe (FIFO), not a device"},
                 {dangling, "it is a link to nothing"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.port.string());
    std::string out;
    EXPECT_EQ(PhoneSettings(&out, c.port.string()), 1);
    EXPECT_NE(out.find(c.port.string() + " is no phone's port: " + c.said + "."), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(SettingsFile()));
  }
  for (const char* port : {"/dev/null", "/dev/ttyUSB-not-plugged-in"}) {
    SCOPED_TRACE(port);
    EXPECT_EQ(PhoneSettings(nullptr, port), 0);
  }
}

TEST_F(KalumoStart, ASecondCopyOnTheSameDataEndsAndAKilledOneLeavesNoLock) {
  ASSERT_EQ(PhoneSettings(), 0);
  const fs::path driverLog = Root() / "dS_ATCMD.txt", driverLogBackup = Root() / "dS_LgBak.txt";
  auto first = Start();
  ASSERT_TRUE(WaitStarted(*first)) << first->Output();
  ASSERT_TRUE(fs::exists(driverLog));
  ASSERT_FALSE(fs::exists(driverLogBackup));
  const auto settingsBefore = Bytes(SettingsFile());

  // The settings tool refuses while the program runs.
  std::string out;
  EXPECT_EQ(PhoneSettings(&out), 1);
  EXPECT_NE(out.find("Kalumo is running with the data in " + home_.string()), std::string::npos) << out;
  EXPECT_EQ(Bytes(SettingsFile()), settingsBefore);

  // A second copy says so and ends, before it has touched anything.
  auto second = Start();
  ASSERT_TRUE(WaitBox(*second, 1)) << second->Output();
  EXPECT_EQ(BoxIds(*second), std::vector<int>{65400});
  EXPECT_NE(Boxes(*second)[0].text.find("Kalumo is already running with the data in " + home_.string()),
            std::string::npos);
  Keys(*second, "Return", 1);
  ASSERT_TRUE(second->WaitExit());
  EXPECT_EQ(second->ExitCode(), 1);
  EXPECT_FALSE(fs::exists(driverLogBackup)) << "the second copy moved the first one's driver log aside";
  EXPECT_FALSE(first->Exited());

  // Killed outright, the first copy leaves no lock: the next start runs
  // (and keeps the killed one's driver log as the backup).
  first->Kill();
  auto third = Start();
  ASSERT_TRUE(WaitStarted(*third)) << third->Output();
  EXPECT_TRUE(Boxes(*third).empty()) << third->Output();
  EXPECT_TRUE(fs::exists(driverLogBackup));
  Close(*third);
}

// Each file beside the data file damaged in turn: the program names that
// file, says the data file is intact, and opens the data file.
TEST_F(KalumoStart, DamagedFilesBesideTheDataFileAreNamedAndTheDataFileOpens) {
  PrepareHome();
  std::vector<uint8_t> noise(6000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const auto settings = Bytes(SettingsFile());
  const auto models = Bytes(testsupport::SourceDir() / "resources/shipped/kalumo.klp");
  ASSERT_GT(models.size(), 300u);
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<int> boxes;
    std::string named;  // a part of the last box's text
    size_t preFrameBoxes = 0;  // boxes before the main window is made
  };
  const Case cases[] = {
      {"settings file cut short",
       [&] { testsupport::WriteFileBytes(SettingsFile(), {settings.begin(), settings.begin() + 10}); },
       {65403}, "The settings file \\My Documents\\Phone.kld could not be read"},
      {"settings file of random bytes", [&] { testsupport::WriteFileBytes(SettingsFile(), noise); }, {65403},
       "back to their defaults"},
      {"model list damaged",
       [&] {
         fs::create_directories(ModelList().parent_path());
         testsupport::WriteFileBytes(ModelList(), {noise.begin(), noise.begin() + 300});
       },
       {65404}, "The phone model list \\Windows\\kalumo.klp could not be read"},
      {"model list empty",
       [&] {
         fs::create_directories(ModelList().parent_path());
         testsupport::WriteFileBytes(ModelList(), {});
       },
       {65404}, "The phone model list \\Windows\\kalumo.klp could not be read"},
      {"model list cut to a third",
       [&] {
         fs::create_directories(ModelList().parent_path());
         testsupport::WriteFileBytes(ModelList(), {models.begin(), models.begin() + models.size() / 3});
       },
       {65410}, "The phone model list \\Windows\\kalumo.klp is damaged"},
      {"settings store damaged",
       [&] {
         for (const char* part : {"", "-wal", "-shm"}) fs::remove(home_ / (std::string("registry.db") + part));
         testsupport::WriteFileBytes(home_ / "registry.db", noise);
       },
       {65402}, "Kalumo's settings store " + (home_ / "registry.db").string() + " could not be read", 1},
      {"settings store of no bytes",
       [&] {
         for (const char* part : {"", "-wal", "-shm"}) fs::remove(home_ / (std::string("registry.db") + part));
         testsupport::WriteFileBytes(home_ / "registry.db", {});
       },
       {65402}, "Kalumo's settings store " + (home_ / "registry.db").string() + " could not be read", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFileBytes(SettingsFile(), settings);
    fs::remove(ModelList());  // the start seeds it afresh
    c.damage();
    const auto data = Bytes(DataFile());
    auto kalumo = Start();
    for (size_t i = 1; i <= c.boxes.size(); ++i) {
      ASSERT_TRUE(WaitBox(*kalumo, i)) << kalumo->Output();
      Keys(*kalumo, "Return", c.preFrameBoxes >= i ? 1 : 2);
    }
    ASSERT_TRUE(WaitStarted(*kalumo)) << kalumo->Output();
    EXPECT_EQ(BoxIds(*kalumo), c.boxes) << kalumo->Output();
    const std::string said = Boxes(*kalumo).back().text;
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_NE(said.find("intact"), std::string::npos) << said;
    Close(*kalumo);
    EXPECT_EQ(Bytes(DataFile()), data);
  }
  // The damaged stores were kept beside the new one.
  EXPECT_EQ(Bytes(home_ / "registry.db.damaged"), noise);
  EXPECT_TRUE(fs::exists(home_ / "registry.db.damaged-2"));
  EXPECT_EQ(fs::file_size(home_ / "registry.db.damaged-2"), 0u);
}

// A contact store that cannot be opened for another reason than another
// program holding it: both boxes name the file and the reason.
TEST_F(KalumoStart, AContactStoreThatCannotBeOpenedIsNamedWithItsReason) {
  PrepareHome();
  std::vector<uint8_t> noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
  testsupport::WriteFileBytes(home_ / "contacts.db", noise);
  auto kalumo = Start();
  const std::string named = (home_ / "contacts.db").string() + ": file is not a database.";
  // Counted in order: the second box may be up by the time the first one's
  // answer returns.
  const char* texts[] = {"Failure to logon to application object.  ", "System error!  "};
  for (size_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_TRUE(WaitBox(*kalumo, i + 1)) << kalumo->Output();
    EXPECT_EQ(Boxes(*kalumo)[i].text, texts[i] + named);
    Keys(*kalumo, "Return", 1);
  }
  ASSERT_TRUE(kalumo->WaitExit()) << kalumo->Output();
  EXPECT_EQ(Bytes(home_ / "contacts.db"), noise);
}

TEST_F(KalumoStart, AReadOnlyDataFolderIsToldAtStart) {
  PrepareHome();
  const std::string mount = "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\"";
  if (testsupport::RunCommand("unshare -m /bin/sh -c '" + mount + " && ! touch \"$0/x\" 2>/dev/null' '" +
                              home_.string() + "' 2>&1") != 0)
    GTEST_SKIP() << "no private read-only mount here (unshare -m and mount need CAP_SYS_ADMIN)";
  auto kalumo = Start({"/usr/bin/unshare", "-m", "/bin/sh", "-c", mount + " && exec \"$1\"", home_.string(),
                       Bin("Kalumo").string()});
  ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65401});
  EXPECT_NE(Boxes(*kalumo)[0].text.find("The data folder " + home_.string() + " is read-only"), std::string::npos);
  Keys(*kalumo, "Return", 1);
  ASSERT_TRUE(kalumo->WaitExit());
  EXPECT_EQ(kalumo->ExitCode(), 1);
}

TEST_F(KalumoStart, AWrongPasswordIsSaidAndMayBeTriedAgain) {
  PrepareHome();
  {
    // The data file protected, written as the program writes it.
    const std::string own = getenv("KALUMO_HOME");
    setenv("KALUMO_HOME", home_.c_str(), 1);
    ASSERT_EQ(WriteDataFile(u"\\My Documents\\Phone.klf", {}, true, u"secret"), DataFileError::None);
    setenv("KALUMO_HOME", own.c_str(), 1);
  }
  const auto data = Bytes(DataFile());
  auto kalumo = Start();
  Keys(*kalumo, "text:wrong Return");  // the password dialog
  ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65406});
  EXPECT_NE(Boxes(*kalumo)[0].text.find("The password is wrong"), std::string::npos);
  Keys(*kalumo, "Return");              // Yes, again
  Keys(*kalumo, "text:secret Return");  // the password dialog once more
  ASSERT_TRUE(WaitStarted(*kalumo)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65406}) << kalumo->Output();
  Close(*kalumo);
  EXPECT_EQ(Bytes(DataFile()), data);
}

// A protected data file cut at a record's end, or to its head alone, opened
// with the right password: named as damaged, nothing of it opens, and the
// exit leaves it as it was.
TEST_F(KalumoStart, AProtectedDataFileCutAtARecordIsDamagedAndKept) {
  PrepareHome();
  std::vector<uint8_t> whole;
  {
    const std::string own = getenv("KALUMO_HOME");
    setenv("KALUMO_HOME", home_.c_str(), 1);
    CPhonebookItem a, b;
    a.m_entry.SetName(u"Ann");
    b.m_entry.SetName(u"Bob");
    ASSERT_EQ(WriteDataFile(u"\\My Documents\\Phone.klf", {&a, &b}, true, u"secret"), DataFileError::None);
    setenv("KALUMO_HOME", own.c_str(), 1);
    whole = Bytes(DataFile());
  }
  std::vector<uint8_t> plain;
  ASSERT_TRUE(EncFileDecryptBytes(whole.data(), whole.size(), u"secret", false, plain));
  const size_t head = 8 + 12;  // the password check, the marker and the version
  const size_t first = head + 2 + platform::GetLE16(plain.data() + head);
  for (size_t kept : {first, head}) {
    SCOPED_TRACE(kept);
    std::vector<uint8_t> cut;
    ASSERT_TRUE(EncFileEncryptBytes(plain.data(), kept, u"secret", true, cut));
    testsupport::WriteFileBytes(DataFile(), cut);
    auto kalumo = Start();
    Keys(*kalumo, "text:secret Return");  // the password dialog
    ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
    EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65414});
    EXPECT_NE(Boxes(*kalumo)[0].text.find("is damaged"), std::string::npos);
    Keys(*kalumo, "Return");
    // "Unable to open data file", then the Open dialog, cancelled.
    ASSERT_TRUE(WaitBox(*kalumo, 2)) << kalumo->Output();
    EXPECT_EQ(Boxes(*kalumo)[1].id, 65076);
    Keys(*kalumo, "Return");
    Keys(*kalumo, "Escape");
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return kalumo->Output().find("Kalumo: started") != std::string::npos || kalumo->Exited(); }, kBound));
    EXPECT_NE(kalumo->Output().find("Kalumo: started, no data file open"), std::string::npos) << kalumo->Output();
    Close(*kalumo);
    EXPECT_EQ(Bytes(DataFile()), cut);
  }
}

// A save killed part-way leaves its temporary copy beside the file it was
// replacing; the next start removes it and keeps the files themselves.
TEST_F(KalumoStart, ASaveKilledPartWayLeavesNoCopyAfterTheNextStart) {
  PrepareHome();
  const fs::path messages = Root() / "smsdata.smf";
  const fs::path leftovers[] = {DataFile().string() + ".tmp0badc0de", messages.string() + ".tmp0ddba11a"};
  for (const fs::path& p : leftovers) testsupport::WriteFileBytes(p, std::vector<uint8_t>(70000, 0x5a));
  const auto data = Bytes(DataFile());
  auto kalumo = Start();
  ASSERT_TRUE(WaitStarted(*kalumo)) << kalumo->Output();
  for (const fs::path& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_EQ(Bytes(DataFile()), data);
  Close(*kalumo);
}

// The run command's settings tool on a damaged settings store leaves the
// store to the program, which sets it aside and tells so at its start, as
// without the tool.
TEST_F(KalumoStart, ThePhoneSettingsToolLeavesADamagedStoreToTheProgram) {
  PrepareHome();
  std::vector<uint8_t> noise(6000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  for (const char* part : {"", "-wal", "-shm"}) fs::remove(home_ / (std::string("registry.db") + part));
  testsupport::WriteFileBytes(home_ / "registry.db", noise);
  std::string out;
  EXPECT_EQ(PhoneSettings(&out), 0) << out;
  EXPECT_NE(out.find("is damaged"), std::string::npos) << out;
  EXPECT_EQ(Bytes(home_ / "registry.db"), noise);
  auto kalumo = Start();
  ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65402});
  ASSERT_TRUE(kalumo->Signal(SIGTERM));
  ASSERT_TRUE(kalumo->WaitExit()) << kalumo->Output();
  EXPECT_EQ(Bytes(home_ / "registry.db.damaged"), noise);
}

// The desktop's request to end (SIGTERM) while a box of the start waits for
// its answer, before the main window exists: the program ends, with the
// damaged settings store still kept aside.
TEST_F(KalumoStart, ARequestToEndWhileAStartBoxWaitsEndsTheProgram) {
  PrepareHome();
  std::vector<uint8_t> noise(6000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  for (const char* part : {"", "-wal", "-shm"}) fs::remove(home_ / (std::string("registry.db") + part));
  testsupport::WriteFileBytes(home_ / "registry.db", noise);
  const auto data = Bytes(DataFile());
  auto kalumo = Start();
  ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65402});
  ASSERT_TRUE(kalumo->Signal(SIGTERM));
  ASSERT_TRUE(kalumo->WaitExit()) << kalumo->Output();
  EXPECT_EQ(kalumo->ExitCode(), 0) << kalumo->Output();
  EXPECT_EQ(Bytes(home_ / "registry.db.damaged"), noise);
  EXPECT_EQ(Bytes(DataFile()), data);
  // The next start runs on the new store, asking nothing.
  auto again = Start();
  ASSERT_TRUE(WaitStarted(*again)) << again->Output();
  EXPECT_TRUE(Boxes(*again).empty()) << again->Output();
  Close(*again);
}

// A FIFO where the program reads a file (a tar or a storage card can carry
// one) would hold open() for ever: each is refused as "not a file", the
// program goes on, and the desktop's request to end still ends it.
TEST_F(KalumoStart, AFifoWhereAFileIsReadNeitherHangsTheStartNorStopsTheEnd) {
  struct Case {
    const char* name;
    fs::path path;  // under the home
    const char* page;
    std::string said;  // a box that names the file and the reason, when one is shown
    bool rebuilt = false;  // a file of the program's own that it writes anew in the FIFO's place
  };
  const Case cases[] = {
      {"settings file", "root/My Documents/Phone.kld", "Load0", "The settings file \\My Documents\\Phone.kld"},
      {"data file", "root/My Documents/Phone.klf", "Load0", ""},
      {"message file", "root/smsdata.smf", "Load1", ""},
      {"contacts index", "root/Windows/t2cIndex.inx", "Load0", "", true},
      {"model list", "root/Windows/kalumo.klp", "Load0",
       "The phone model list \\Windows\\kalumo.klp could not be opened: not a file."},
      {"network table", "root/Windows/GSM_country.txt", "Load4", ""},
      {"ring tone", "root/My Documents/aaa.mid", "Load2", ""},
      {"picture", "root/My Documents/aaa.bmp", "Load3", ""},
  };
  // The home as a start of each page left it, kept for the next case of
  // the same page.
  std::map<std::string, fs::path> seeded;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home_);
    if (auto it = seeded.find(c.page); it != seeded.end()) {
      fs::copy(it->second, home_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    } else {
      MakeHome();
      PrepareHome();
      // The start before seeds the shipped files, so the FIFO takes the
      // place of one that is there.
      auto seeding = Start({Bin("Kalumo").string(), c.page});
      ASSERT_TRUE(WaitStarted(*seeding)) << seeding->Output();
      ASSERT_TRUE(seeding->Signal(SIGTERM));
      ASSERT_TRUE(seeding->WaitExit());
      const fs::path kept = dir_ / (std::string("seeded-") + c.page);
      fs::copy(home_, kept, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      seeded[c.page] = kept;
    }
    const fs::path fifo = home_ / c.path;
    fs::create_directories(fifo.parent_path());
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto kalumo = Start({Bin("Kalumo").string(), c.page});
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      return kalumo->Exited() || !Boxes(*kalumo).empty() ||
             kalumo->Output().find("Kalumo: started") != std::string::npos;
    }, kBound)) << kalumo->Output();
    ASSERT_FALSE(kalumo->Exited()) << kalumo->Output();
    if (!c.said.empty()) {
      ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
      EXPECT_NE(Boxes(*kalumo)[0].text.find(c.said), std::string::npos) << Boxes(*kalumo)[0].text;
    }
    ASSERT_TRUE(kalumo->Signal(SIGTERM));
    ASSERT_TRUE(kalumo->WaitExit()) << kalumo->Output();
    EXPECT_EQ(kalumo->ExitCode(), 0) << kalumo->Output();
    struct stat st {};
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(c.rebuilt ? S_ISREG(st.st_mode) : S_ISFIFO(st.st_mode)) << std::oct << st.st_mode;
  }
}

// Every file and folder the program makes is the user's alone whatever the
// umask (here none at all), and so are the files a data folder that
// others may look into held before: told once.
TEST_F(KalumoStart, TheDataIsTheUsersAloneWhateverTheUmask) {
  PrepareHome();
  fs::permissions(home_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  const fs::path messages = Root() / "smsdata.smf";
  testsupport::WriteFileBytes(messages, {});
  fs::permissions(messages, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
  const std::vector<std::string> withoutUmask = {"/bin/sh", "-c", "umask 000 && exec \"$0\" Load1",
                                                 Bin("Kalumo").string()};
  auto kalumo = Start(withoutUmask);
  ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65438});
  EXPECT_NE(Boxes(*kalumo)[0].text.find("Other users can look into the data folder " + home_.string()),
            std::string::npos);
  Keys(*kalumo, "Return", 1);
  ASSERT_TRUE(WaitStarted(*kalumo)) << kalumo->Output();
  Close(*kalumo);
  // Told once; a new file in the folder is made private again at the start.
  testsupport::WriteFileBytes(Root() / "My Documents" / "tone.mid", {'M', 'T', 'h', 'd'});
  fs::permissions(Root() / "My Documents" / "tone.mid", fs::perms::others_read, fs::perm_options::add);
  auto again = Start(withoutUmask);
  ASSERT_TRUE(WaitStarted(*again)) << again->Output();
  EXPECT_TRUE(Boxes(*again).empty()) << again->Output();
  Close(*again);
  size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(home_); it != fs::recursive_directory_iterator(); ++it) {
    const auto st = it->symlink_status();
    if (!fs::is_regular_file(st) && !fs::is_directory(st)) continue;
    files += fs::is_regular_file(st);
    EXPECT_EQ(st.permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
        << it->path() << " " << std::oct << static_cast<unsigned>(st.permissions());
  }
  EXPECT_GT(files, 5u);  // the stores, their logs, the seeded files, the data and message files
  EXPECT_TRUE(fs::exists(home_ / "registry.db-wal") || fs::exists(home_ / "registry.db"));
}

// A data folder other users may write to, and stores that are links to
// other programs' databases: refused with words, nothing written through them.
TEST_F(KalumoStart, AFolderOthersMayWriteAndStoresThatAreLinksAreRefused) {
  PrepareHome();
  const auto data = Bytes(DataFile());
  fs::permissions(home_, fs::perms::others_write, fs::perm_options::add);
  auto kalumo = Start();
  ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65437});
  EXPECT_NE(Boxes(*kalumo)[0].text.find("Other users can write to the data folder " + home_.string()),
            std::string::npos);
  EXPECT_NE(Boxes(*kalumo)[0].text.find("chmod go-w \"" + home_.string() + "\""), std::string::npos);
  Keys(*kalumo, "Return", 1);
  ASSERT_TRUE(kalumo->WaitExit());
  EXPECT_EQ(kalumo->ExitCode(), 1);
  fs::permissions(home_, fs::perms::others_write, fs::perm_options::remove);

  // Another program's database, and a link to it in each store's place.
  const fs::path other = dir_ / "other.db";
  ASSERT_EQ(testsupport::RunCommand("sqlite3 '" + other.string() + "' 'CREATE TABLE mine(x); INSERT INTO mine VALUES(1);'"),
            0);
  const auto otherBytes = Bytes(other);
  for (const char* store : {"registry.db", "contacts.db"}) {
    SCOPED_TRACE(store);
    for (const char* part : {"", "-wal", "-shm"}) fs::remove(home_ / (std::string(store) + part));
    fs::create_symlink(other, home_ / store);
    auto linked = Start();
    ASSERT_TRUE(WaitBox(*linked, 1)) << linked->Output();
    const std::string said = Boxes(*linked)[0].text;
    EXPECT_NE(said.find((home_ / store).string()), std::string::npos) << said;
    EXPECT_NE(said.find("link"), std::string::npos) << said;
    while (!linked->Exited()) {
      const size_t seen = Boxes(*linked).size();
      Keys(*linked, "Return", 1);
      testsupport::WaitUntil([&] { return linked->Exited() || Boxes(*linked).size() > seen; }, kBound);
    }
    EXPECT_EQ(Bytes(other), otherBytes);
    EXPECT_FALSE(fs::exists(dir_ / "other.db-wal"));
    EXPECT_TRUE(fs::is_symlink(home_ / store));
    fs::remove(home_ / store);
  }
  EXPECT_EQ(Bytes(DataFile()), data);
}

// A message store that is a link out of the data folder is not followed,
// and the page says so instead of showing an empty store.
TEST_F(KalumoStart, AMessageStoreThatIsALinkOutOfTheFolderIsNamed) {
  PrepareHome();
  const fs::path outside = dir_ / "elsewhere.smf";
  testsupport::WriteFileBytes(outside, {1, 2, 3});
  fs::create_directories(Root());
  fs::create_symlink(outside, Root() / "smsdata.smf");
  auto kalumo = Start({Bin("Kalumo").string(), "Load1"});
  ASSERT_TRUE(WaitBox(*kalumo, 1)) << kalumo->Output();
  EXPECT_EQ(BoxIds(*kalumo), std::vector<int>{65435});
  EXPECT_NE(Boxes(*kalumo)[0].text.find("The message store \\smsdata.smf is a link"), std::string::npos)
      << Boxes(*kalumo)[0].text;
  Keys(*kalumo, "Return");
  ASSERT_TRUE(WaitStarted(*kalumo)) << kalumo->Output();
  Close(*kalumo);
  EXPECT_EQ(Bytes(outside), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(fs::is_symlink(Root() / "smsdata.smf"));
}

}  // namespace
