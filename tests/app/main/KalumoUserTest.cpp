// The Kalumo executable as a user meets it when work could be lost: each
// case prepares a home, starts the program on its own X server against the
// simulated phone, acts as the user does (taps, keys, the window manager's
// close, a log-out's SIGTERM) through x_user.py, and then looks at the files
// on disk and at how the program ended. Screenshots of the message boxes go
// to artifacts/kalumo_user_*.png.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/main/KalumoChild.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string FromHex(const char* hex) {
  std::string out;
  for (const char* p = hex; p[0] && p[1]; p += 2) out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
  return out;
}

bool HasUtf16(const std::string& bytes, const std::string& ascii) {
  std::string wide;
  for (char c : ascii) wide += std::string{c, '\0'};
  return bytes.find(wide) != std::string::npos;
}

// A data file with one phone entry, "Ada Tester" 5550101, as the program
// writes it.
const char* kOneEntryDataFile =
    "ffeeddccbbaa99000600000085000001000000000000000000000001000000000000000000000000000000000000000000000000000000"
    "000000000000000000000000000000ffffffff0a4100640061002000540065007300740065007200000735003500350030003100300031"
    "000000000000000000000000000a4100640061002000540065007300740065007200000000090900";

// One message record of the message file and its header.
constexpr size_t kMessageFileHeader = 9;
constexpr size_t kMessageRecord = 491;

// The user's steps, in x_user.py's words. The frame and its message boxes
// are all windows named "Kalumo"; a box is the second one.
const std::string kAddEntry =
    "wait Kalumo 1 tap 212 36 tap 160 74 tap 75 308 menu tap 40 47 wait Edit 1 settle type Ada tap 150 68 type 5550101 "
    "tap 120 187 gone Edit 1 wait Kalumo 1 ";
const std::string kWriteDraft =
    "wait Kalumo 1 tap 58 308 menu tap 50 64 wait 'Write SMS' 1 tap 120 100 type Hello tap 120 202 type 5551234 "
    "tap 85 232 gone 'Write SMS' 1 ";
const std::string kExit = "wait Kalumo 1 tap 120 150 key ctrl+q wait Kalumo 2 ";
// Yes and No of a two-button box, OK of a one-button box.
const std::string kYes = "answer 0 2 gone Kalumo 2 ";
const std::string kNo = "answer 1 2 gone Kalumo 2 ";
const std::string kOk = "answer 0 1 gone Kalumo 2 ";

class Session {
 public:
  explicit Session(const std::string& name) : name_(name) {
    dir_ = testsupport::MakeTempDir("user");
    home_ = dir_ / "home";
    fs::create_directories(home_);
  }
  ~Session() {
    kalumo_.reset();
    if (mounted_) umount2(home_.c_str(), MNT_DETACH);
  }

  const fs::path& Home() const { return home_; }
  fs::path Documents() const { return home_ / "root" / "My Documents"; }
  fs::path DataFile() const { return Documents() / "Phone.klf"; }
  fs::path MessageFile() const { return home_ / "root" / "smsdata.smf"; }

  // The home on a small file system of its own; false where mounting is
  // not permitted.
  bool MountSmallHome() {
    mounted_ = mount("tmpfs", home_.c_str(), "tmpfs", 0, "size=3m") == 0;
    return mounted_;
  }
  // Fills the home's file system to the last byte.
  void FillHome() {
    FILE* f = std::fopen((home_ / "filler").c_str(), "wb");
    ASSERT_TRUE(f);
    std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
    }
    std::fclose(f);
  }
  void FreeHome() { fs::remove(home_ / "filler"); }

  // The X server, the phone's settings (which create an empty data file
  // when there is none) and Kalumo on the page of word.
  void Start(phonesim::PhoneSim& sim, const std::string& word) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
    const auto displayFile = dir_ / "display";
    xvfb_ = std::make_unique<Child>(
        std::vector<std::string>{"/bin/sh", "-c",
                                 "exec /usr/bin/Xvfb -displayfd 3 -screen 0 480x400x24 -nolisten tcp 3>\"$0\"",
                                 displayFile.string()},
        std::vector<std::string>{}, (dir_ / "xvfb.log").string());
    ASSERT_TRUE(xvfb_->Started());
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      display_ = ReadBytes(displayFile);
      return !display_.empty() && display_.back() == '\n';
    }, std::chrono::seconds(60)));
    display_ = ":" + display_.substr(0, display_.size() - 1);
    env_ = KalumoEnvironment(home_, display_, dir_);
    const auto bin = testsupport::BinaryDir() / "app";
    {
      Child settings({(bin / "kalumo-phone-settings").string(), "--port", sim.SlavePath()}, env_,
                     (dir_ / "settings.log").string());
      ASSERT_TRUE(settings.Started());
      ASSERT_TRUE(testsupport::WaitUntil([&] { return settings.Exited(); }, std::chrono::seconds(60)));
      ASSERT_EQ(settings.Status(), 0) << Log("settings.log");
    }
    if (prepare_) prepare_();
    kalumo_ = std::make_unique<Child>(std::vector<std::string>{(bin / "Kalumo").string(), word}, env_,
                                      (dir_ / "kalumo.log").string());
    ASSERT_TRUE(kalumo_->Started());
  }
  // Runs before the program starts (after the settings tool).
  void Prepare(std::function<void()> prepare) { prepare_ = std::move(prepare); }

  // The user's steps; "shot NAME" saves artifacts/kalumo_user_<case>_NAME.png,
  // and a step that fails leaves the screen in ..._failure.png.
  void User(const std::string& steps) {
    std::string out;
    int rc = RunSteps(steps, &out);
    ASSERT_EQ(rc, 0) << out << "\nsteps: " << steps << "\n" << Log("kalumo.log");
    ASSERT_FALSE(Exited()) << "ended during: " << steps << "\n" << Log("kalumo.log");
  }
  // The last steps, after which the program ends by itself.
  void UserEnds(const std::string& steps) {
    std::string out;
    ASSERT_EQ(RunSteps(steps, &out), 0) << out << "\nsteps: " << steps << "\n" << Log("kalumo.log");
    ExpectCleanEnd();
  }
  bool Exited() { return kalumo_ && kalumo_->Exited(); }
  void Terminate(int sig = SIGTERM) { ASSERT_TRUE(kalumo_->Signal(sig)); }
  // Ctrl+C pressed again and again while the program ends: every press
  // after the first comes while the save runs or after it.
  void InterruptUntilEnded() {
    ASSERT_TRUE(kalumo_->Signal(SIGINT));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
      if (!Exited()) kalumo_->Signal(SIGINT);
      return Exited();
    }, std::chrono::seconds(120))) << Log("kalumo.log");
  }
  void ExpectCleanEnd() {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Exited(); }, std::chrono::seconds(120))) << Log("kalumo.log");
    EXPECT_TRUE(WIFEXITED(kalumo_->Status())) << kalumo_->Status() << "\n" << Log("kalumo.log");
    EXPECT_EQ(WEXITSTATUS(kalumo_->Status()), 0) << Log("kalumo.log");
  }
  std::string Log(const std::string& name) const { return ReadBytes(dir_ / name); }

 private:
  int RunSteps(const std::string& steps, std::string* out) {
    const fs::path shots = testsupport::BinaryDir() / "artifacts";
    fs::create_directories(shots);
    const std::string prefix = (shots / ("kalumo_user_" + name_ + "_")).string();
    std::string words = steps;
    for (size_t at = 0; (at = words.find("shot ", at)) != std::string::npos; at += 5) words.insert(at + 5, prefix);
    const auto script = testsupport::SourceDir() / "tests/app/main/x_user.py";
    return testsupport::RunCommand("DISPLAY=" + display_ + " X_USER_SECONDS=120 X_USER_FAIL_SHOT='" + prefix +
                                       "failure.png' /usr/bin/python3 '" + script.string() + "' " + words + " 2>&1",
                                   out);
  }

  std::string name_;
  fs::path dir_, home_;
  std::string display_;
  std::vector<std::string> env_;
  std::unique_ptr<Child> xvfb_, kalumo_;
  std::function<void()> prepare_;
  bool mounted_ = false;
};

struct UserCase {
  const char* name;
  const char* word;  // the first page
  void (*run)(Session& s, phonesim::PhoneSim& sim, const char* word);
};

// The window's close asks when there is an unsaved entry; No keeps the
// program with the entry; the second close's Yes saves it, the page and
// the list's medium.
void CloseWithUnsavedEntry(Session& s, phonesim::PhoneSim& sim, const char* word) {
  ASSERT_NO_FATAL_FAILURE(s.Start(sim, word));
  if (testing::Test::IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(s.User(kAddEntry + "close wait Kalumo 2 shot close_question " + kNo + "wait Kalumo 1 only Kalumo 1"));
  EXPECT_FALSE(HasUtf16(ReadBytes(s.DataFile()), "Ada"));
  ASSERT_NO_FATAL_FAILURE(s.UserEnds("wait Kalumo 1 close wait Kalumo 2 " + kYes));
  EXPECT_TRUE(HasUtf16(ReadBytes(s.DataFile()), "Ada"));
  std::string out;
  testsupport::RunCommand("sqlite3 '" + (s.Home() / "registry.db").string() +
                              "' \"select name from vals where folded in ('lastfolderindex','lastselectedlisttype')\"",
                          &out);
  EXPECT_NE(out.find("LastFolderIndex"), std::string::npos) << out;
  EXPECT_NE(out.find("LastSelectedListType"), std::string::npos) << out;
}

// A draft is filed at once; the close with nothing unsaved ends without a
// question and the draft is in the message file.
void CloseAfterDraft(Session& s, phonesim::PhoneSim& sim, const char* word) {
  ASSERT_NO_FATAL_FAILURE(s.Start(sim, word));
  if (testing::Test::IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(s.User(kWriteDraft));
  ASSERT_NO_FATAL_FAILURE(s.UserEnds("wait Kalumo 1 close"));
  EXPECT_EQ(ReadBytes(s.MessageFile()).size(), kMessageFileHeader + kMessageRecord);
}

// A log-out's SIGTERM, and the terminal's close (SIGHUP), can be asked
// nothing: the unsaved entry is saved and the program ends as by Exit.
template <int kSignal>
void TerminateWithUnsavedEntry(Session& s, phonesim::PhoneSim& sim, const char* word) {
  ASSERT_NO_FATAL_FAILURE(s.Start(sim, word));
  if (testing::Test::IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(s.User(kAddEntry));
  ASSERT_NO_FATAL_FAILURE(s.Terminate(kSignal));
  ASSERT_NO_FATAL_FAILURE(s.ExpectCleanEnd());
  EXPECT_TRUE(HasUtf16(ReadBytes(s.DataFile()), "Ada"));
}

// Ctrl+C in the terminal, pressed until the program has gone: the presses
// while it saves do not cut the save.
void InterruptWithUnsavedEntry(Session& s, phonesim::PhoneSim& sim, const char* word) {
  ASSERT_NO_FATAL_FAILURE(s.Start(sim, word));
  if (testing::Test::IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(s.User(kAddEntry));
  ASSERT_NO_FATAL_FAILURE(s.InterruptUntilEnded());
  ASSERT_NO_FATAL_FAILURE(s.ExpectCleanEnd());
  EXPECT_TRUE(HasUtf16(ReadBytes(s.DataFile()), "Ada"));
  EXPECT_TRUE(HasUtf16(ReadBytes(s.DataFile()), "5550101"));
}

// A data file cut short does not open; with none open Import is disabled,
// and Exit leaves the damaged file as it was.
void DamagedDataFileThenImportThenExit(Session& s, phonesim::PhoneSim& sim, const char* word) {
  const std::string whole = FromHex(kOneEntryDataFile);
  const std::string cut = whole.substr(0, whole.size() - 7);
  s.Prepare([&] {
    WriteBytes(s.DataFile(), cut);
    WriteBytes(s.Documents() / "Other.klf", whole);
  });
  ASSERT_NO_FATAL_FAILURE(s.Start(sim, word));
  if (testing::Test::IsSkipped()) return;
  // The file named as damaged, "Unable to open data file", then the Open
  // dialog, cancelled.
  ASSERT_NO_FATAL_FAILURE(s.User("wait Kalumo 2 shot data_file_damaged " + kOk + "wait Kalumo 2 " + kOk +
         "wait Open 1 tap 162 242 gone Open 1 wait Kalumo 1 tap 75 308 menu "
         "shot import_disabled tap 60 176 key Escape wait Kalumo 1 only Open 0"));
  ASSERT_NO_FATAL_FAILURE(s.UserEnds(kExit + kYes));
  EXPECT_EQ(ReadBytes(s.DataFile()), cut);
}

// A message file without its last byte: told once, set aside unchanged, and
// the draft written afterwards is in the new message file.
void DamagedMessageStoreThenDraftThenExit(Session& s, phonesim::PhoneSim& sim, const char* word) {
  // The message file's marker, version 2 and one record less its last byte.
  const std::string damaged = FromHex("123456789abcdef102") + std::string(kMessageRecord - 1, '\x01');
  s.Prepare([&] { WriteBytes(s.MessageFile(), damaged); });
  ASSERT_NO_FATAL_FAILURE(s.Start(sim, word));
  if (testing::Test::IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(s.User("wait Kalumo 2 shot store_set_aside " + kOk + kWriteDraft + "wait Kalumo 1 only Kalumo 1"));
  ASSERT_NO_FATAL_FAILURE(s.UserEnds(kExit + kYes));
  EXPECT_EQ(ReadBytes(s.Home() / "root" / "smsdata.smf.damaged"), damaged);
  EXPECT_EQ(ReadBytes(s.MessageFile()).size(), kMessageFileHeader + kMessageRecord);
}

// A full disk: the failed save of a draft is told once (its OK does not
// bring it back); Exit asks, No keeps the program, and once there is room
// Exit saves. The file saved before stays whole meanwhile.
void DiskFull(Session& s, phonesim::PhoneSim& sim, const char* word) {
  if (!s.MountSmallHome()) GTEST_SKIP() << "mounting a small file system is not permitted here";
  ASSERT_NO_FATAL_FAILURE(s.Start(sim, word));
  if (testing::Test::IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(s.User(kWriteDraft));
  // The draft is filed once its dialog has gone.
  std::string first;
  ASSERT_TRUE(testsupport::WaitUntil([&] {
    first = ReadBytes(s.MessageFile());
    return first.size() == kMessageFileHeader + kMessageRecord;
  })) << first.size();
  s.FillHome();
  ASSERT_NO_FATAL_FAILURE(s.User(kWriteDraft + "wait Kalumo 2 shot save_failed " + kOk +
         "wait Kalumo 1 tap 58 308 menu key Escape wait Kalumo 1 only Kalumo 1"));
  ASSERT_NO_FATAL_FAILURE(s.User(kExit + kYes + "wait Kalumo 2 shot exit_anyway " + kNo + "wait Kalumo 1 only Kalumo 1"));
  EXPECT_EQ(ReadBytes(s.MessageFile()), first);
  s.FreeHome();
  ASSERT_NO_FATAL_FAILURE(s.UserEnds(kExit + kYes));
  EXPECT_EQ(ReadBytes(s.MessageFile()).size(), kMessageFileHeader + 2 * kMessageRecord);
}

const UserCase kCases[] = {
    {"CloseWithUnsavedEntry", "Load0", CloseWithUnsavedEntry},
    {"CloseAfterDraft", "Load1", CloseAfterDraft},
    {"TerminateWithUnsavedEntry", "Load0", TerminateWithUnsavedEntry<SIGTERM>},
    {"HangUpWithUnsavedEntry", "Load0", TerminateWithUnsavedEntry<SIGHUP>},
    {"InterruptWithUnsavedEntry", "Load0", InterruptWithUnsavedEntry},
    {"DamagedDataFileThenImportThenExit", "Load0", DamagedDataFileThenImportThenExit},
    {"DamagedMessageStoreThenDraftThenExit", "Load1", DamagedMessageStoreThenDraftThenExit},
    {"DiskFull", "Load1", DiskFull},
};

void PrintTo(const UserCase& c, std::ostream* os) { *os << c.name; }

class KalumoUser : public testing::TestWithParam<UserCase> {};

TEST_P(KalumoUser, KeepsTheUsersWork) {
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  Session session(GetParam().name);
  GetParam().run(session, *sim, GetParam().word);
  sim->Stop();
}

INSTANTIATE_TEST_SUITE_P(Cases, KalumoUser, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<UserCase>& info) { return std::string(info.param.name); });

}  // namespace
