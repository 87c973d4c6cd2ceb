// The program's start when a file beside the data file is damaged, the
// data folder is taken or cannot be written, or the data file's password is
// wrong: each box names what failed, in the words and the pictures a user
// sees (with the input panel lowered and raised), and the data file opens
// whenever it is intact.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>

#include "app/phonebook/CPasswordDlg.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/PhonebookDataFile.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CCommSettingsDlg.h"
#include "platform/core/DataFolderLock.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Registry.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/MessageBox.h"
#include "tests/app/phonebook/OlderContainer.h"
#include "tests/platform/ui/UiTestUtil.h"
#include "tests/support/ProgramPages.h"

using platform::WString;
using testsupport::Program;
using ui::Step;

namespace {

namespace fs = std::filesystem;

constexpr char16_t kDataFile[] = u"\\My Documents\\Phone.klf";

fs::path Host(platform::WStringView devicePath) { return *platform::ResolveDevicePath(devicePath); }

class StartFiles : public uitest::UiTest {
 protected:
  void SetUp() override {
    uitest::UiTest::SetUp();
    CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
    // A home as the phone-settings tool leaves it: settings, an empty data
    // file, the registry naming it.
    ASSERT_TRUE(platform::SeedShippedFiles(platform::ShippedDataDir()));
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    PhoneProfile settings = DefaultPhoneProfile();
    ASSERT_TRUE(SetProfilePort(settings, u"/dev/null"));
    ASSERT_TRUE(SaveSettingsFile(Host(u"\\My Documents\\Phone.kld").string(), settings));
    ASSERT_EQ(WriteDataFile(kDataFile, {}, false, u""), DataFileError::None);
    auto& reg = platform::Registry::Instance();
    ASSERT_EQ(reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", kDataFile),
              platform::RegResult::Ok);
  }
  void TearDown() override {
    if (frame) {
      driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
      frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
      EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
      Program().ExitInstance();
    }
    testsupport::EndProgram();
    CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, nullptr);
    uitest::UiTest::TearDown();
  }

  // Starts the program; the boxes it shows are answered OK and pictured.
  bool Start(const std::string& name, std::initializer_list<uint32_t> boxes) {
    for (uint32_t id : boxes)
      driver.Expect(Step::ForMessage(id).Snapshot(name + "_" + std::to_string(id)).Answer(ui::IDOK));
    Program().SetCommandLine({});
    bool started = Program().InitInstance();
    frame = Program().Frame();
    if (frame) EXPECT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
    EXPECT_EQ(driver.PendingSteps(), 0u) << name;
    PictureWithPanel(name);
    return started;
  }
  // The boxes shown once more with the input panel raised, as pictures.
  void PictureWithPanel(const std::string& name) {
    ui::InputPanel::Show();
    driver.Pump();
    for (const auto& box : driver.LogOf(ui::TestDriver::Event::Kind::Message)) {
      if (box.id < 65400) continue;
      driver.Expect(Step::ForMessage(box.id).Snapshot(name + "_" + std::to_string(box.id) + "_panel").Answer(ui::IDOK));
      ui::MessageBox(frame, box.text, box.caption, box.type, box.id);
    }
    ui::InputPanel::Hide();
  }
  // The password dialog answered with text.
  static Step Password(const char16_t* text) {
    return Step::ForDialog(CPasswordDlg::kDialogId).Then([text](ui::Dialog& d) {
      // Both edits: OK reads the one in view.
      for (uint32_t edit : {CPasswordDlg::kMaskedPassword, CPasswordDlg::kPlainPassword})
        d.GetDlgItem(edit)->SetWindowText(text);
      d.PressButton(ui::IDOK);
    });
  }
  WString TextOf(uint32_t id) const {
    for (const auto& box : driver.LogOf(ui::TestDriver::Event::Kind::Message))
      if (box.id == id) return box.text;
    return {};
  }

  CMainFrame* frame = nullptr;
};

WString Selected(ui::Dialog& d, uint32_t id) {
  auto* combo = d.GetDlgItemAs<ui::ComboBox>(id);
  int selected = combo ? combo->GetCurSel() : -1;
  return selected >= 0 ? combo->GetLBText(selected) : WString();
}

}  // namespace

TEST_F(StartFiles, ADamagedSettingsFileIsNamedAndItsDefaultsAreShownAsDefaults) {
  std::vector<uint8_t> noise(5520);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
  testsupport::WriteFileBytes(Host(u"\\My Documents\\Phone.kld"), noise);
  const auto data = testsupport::ReadFileBytes(Host(kDataFile));
  EXPECT_TRUE(Start("start_settings_file", {65403}));
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(TextOf(65403),
            u"The settings file \\My Documents\\Phone.kld could not be read, so the phone settings are back to their "
            u"defaults; check them with Settings... in the File menu. The data file \\My Documents\\Phone.klf itself "
            u"is intact.");
  // The Settings dialog shows the defaults a new data file gets.
  intptr_t model = -1;
  WString port, speed;
  auto settings = Step::ForDialog(CCommSettingsDlg::kDialogId).Snapshot("start_settings_defaults");
  driver.Expect(settings.Then([&](ui::Dialog& d) {
    auto* models = d.GetDlgItemAs<ui::ComboBox>(CCommSettingsDlg::kModelId);
    if (models && models->GetCurSel() >= 0) model = static_cast<intptr_t>(models->GetItemData(models->GetCurSel()));
    port = d.GetDlgItem(CCommSettingsDlg::kPortId)->GetWindowText();
    speed = Selected(d, CCommSettingsDlg::kSpeedId);
    d.PressButton(ui::IDCANCEL);
  }));
  frame->SendMessage(ui::WM_COMMAND, cmd::kSettings, 0);
  EXPECT_EQ(model, 201);
  EXPECT_EQ(speed, u"19200");
  // "COM1:", shown as the device it names here.
  ASSERT_TRUE(g_pProfile);
  EXPECT_EQ(WString(ProfilePort(*g_pProfile)), u"COM1:");
  EXPECT_FALSE(port.empty());
  // Nothing was written over the damaged file, nor over the data file.
  EXPECT_EQ(testsupport::ReadFileBytes(Host(u"\\My Documents\\Phone.kld")), noise);
  EXPECT_EQ(testsupport::ReadFileBytes(Host(kDataFile)), data);
}

TEST_F(StartFiles, ADamagedModelListIsNamedAndTheSettingsKeepTheirModel) {
  // No list at all, not one of another version: only the file is named.
  testsupport::WriteFileBytes(Host(u"\\Windows\\kalumo.klp"), std::vector<uint8_t>(300, 'x'));
  EXPECT_TRUE(Start("start_model_list", {65404}));
  for (const auto& box : driver.LogOf(ui::TestDriver::Event::Kind::Message)) EXPECT_EQ(box.id, 65404u);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(TextOf(65404),
            u"The phone model list \\Windows\\kalumo.klp could not be read, so no phone model can be chosen in the "
            u"settings until it is replaced. The data file \\My Documents\\Phone.klf itself is intact.");
  EXPECT_EQ(frame->GetPhoneLink()->ProfileLoadWarnings(), CConnectionManager::kModelListUnread);
}

TEST_F(StartFiles, ADamagedSettingsStoreIsSetAsideAndTheFirstDataFileStillOpens) {
  const std::string home = platform::KalumoHome();
  platform::Registry::Reset();
  for (const char* part : {"", "-wal", "-shm"}) fs::remove(home + "/registry.db" + part);
  testsupport::WriteFileBytes(home + "/registry.db", std::vector<uint8_t>(4096, 0x5A));
  testsupport::WriteFileBytes(home + "/registry.db.damaged", {1});  // an earlier one stays
  EXPECT_TRUE(Start("start_settings_store", {65402}));
  ASSERT_TRUE(frame);
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(frame->DataFilePath(), kDataFile);
  EXPECT_EQ(TextOf(65402), platform::Utf8ToUtf16("Kalumo's settings store " + home + "/registry.db could not be read. "
                                                 "It was set aside as " + home + "/registry.db.damaged-2, and Kalumo "
                                                 "starts with new settings. Your data files are intact."));
  EXPECT_EQ(testsupport::ReadFileBytes(home + "/registry.db.damaged-2"), std::vector<uint8_t>(4096, 0x5A));
  EXPECT_TRUE(platform::Registry::Instance().IsReadable());
}

TEST_F(StartFiles, AFolderTakenOrNotWritableEndsTheStartWithItsReason) {
  const std::string home = platform::KalumoHome();
  {
    platform::DataFolderLock other(home);
    ASSERT_TRUE(other.IsHeld());
    EXPECT_FALSE(Start("start_already_running", {65400}));
    EXPECT_EQ(frame, nullptr);
    EXPECT_EQ(TextOf(65400), platform::Utf8ToUtf16("Kalumo is already running with the data in " + home +
                                                   ". Use the Kalumo window that is open, or close it before you "
                                                   "start Kalumo again."));
  }
  driver.ClearLog();
  testsupport::EndProgram();
  // A store that cannot be set aside (a folder in its place).
  platform::Registry::Reset();
  for (const char* part : {"", "-wal", "-shm"}) fs::remove(home + "/registry.db" + part);
  fs::create_directories(home + "/registry.db");
  EXPECT_FALSE(Start("start_store_unusable", {65405}));
  EXPECT_EQ(frame, nullptr);
  fs::remove(home + "/registry.db");
  driver.ClearLog();
  testsupport::EndProgram();

  // The folder on a read-only mount of this process's own.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(home.c_str(), home.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    GTEST_SKIP() << "no private read-only mount here (needs CAP_SYS_ADMIN)";
  EXPECT_FALSE(Start("start_read_only", {65401}));
  umount(home.c_str());
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(TextOf(65401), platform::Utf8ToUtf16("The data folder " + home +
                                                 " is read-only, so Kalumo can neither keep its settings nor save your "
                                                 "data there. Kalumo ends now; the files in the folder are left as they "
                                                 "are."));
}

TEST_F(StartFiles, AWrongPasswordIsToldAndAnotherTryOpensTheFile) {
  ASSERT_EQ(WriteDataFile(kDataFile, {}, true, u"secret"), DataFileError::None);
  driver.Expect(Password(u"wrong"));
  driver.Expect(Step::ForMessage(65406).Snapshot("start_wrong_password_65406").Answer(ui::IDYES));
  driver.Expect(Password(u"secret"));
  Program().SetCommandLine({});
  ASSERT_TRUE(Program().InitInstance());
  frame = Program().Frame();
  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(TextOf(65406),
            u"The password is wrong, so the data file \\My Documents\\Phone.klf cannot be opened. Do you want to try "
            u"again?");
  PictureWithPanel("start_wrong_password");
}

// A data file protected before every bit of the password counted, opened
// with a Cyrillic password: it opens, the user is told that saving will
// protect it better, and the exit saves it under the whole password.
TEST_F(StartFiles, AnOlderProtectedFileSaysThatSavingProtectsItBetter) {
  const std::u16string cyrillic = u"\u043f\u0430\u0440\u043e\u043b\u044c";
  ASSERT_EQ(WriteDataFile(kDataFile, {}, false, u""), DataFileError::None);
  const auto older = OlderContainer(BuildDataFile({}, true), cyrillic);
  testsupport::WriteFileBytes(Host(kDataFile), older);
  driver.Expect(Password(cyrillic.c_str()));
  driver.Expect(Step::ForMessage(65436).Snapshot("start_weaker_key_65436").Answer(ui::IDOK));
  Program().SetCommandLine({});
  ASSERT_TRUE(Program().InitInstance());
  frame = Program().Frame();
  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_TRUE(frame->IsDataFileOpen());
  EXPECT_EQ(TextOf(65436),
            u"The data file \\My Documents\\Phone.klf was protected by an older Kalumo, which used only part of the "
            u"letters of your password, so other passwords open it too. Saving it will protect it better: from then on "
            u"your whole password protects it.");
  PictureWithPanel("start_weaker_key");
  // The exit saves it (no question: nothing the user changed), with the new key.
  driver.Expect(Step::ForMessage(65097).Answer(ui::IDYES));
  frame->SendMessage(ui::WM_COMMAND, cmd::kExit, 0);
  EXPECT_TRUE(driver.RunUntil([&] { return !frame->IsAlive(); }, 60000));
  Program().ExitInstance();
  frame = nullptr;
  const auto saved = testsupport::ReadFileBytes(Host(kDataFile));
  ASSERT_GE(saved.size(), 8u);
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8), "dEncFil2");
}

// A data folder others may look into is told once and its files made the
// user's alone; one others may write to is refused. Both pictured.
TEST_F(StartFiles, ADataFolderOthersMayReadIsToldOnceAndOneTheyMayWriteIsRefused) {
  const std::string home = platform::KalumoHome();
  const auto data = Host(kDataFile);
  fs::permissions(data, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  fs::permissions(home, fs::perms::others_write | fs::perms::others_exec, fs::perm_options::add);
  EXPECT_FALSE(Start("start_folder_others_write", {65437}));
  EXPECT_EQ(frame, nullptr);
  EXPECT_NE(TextOf(65437).find(platform::Utf8ToUtf16("chmod go-w \"" + home + "\"")), WString::npos);
  testsupport::EndProgram();
  fs::permissions(home, fs::perms::others_write, fs::perm_options::remove);
  EXPECT_TRUE(Start("start_folder_others_read", {65438}));
  EXPECT_EQ(fs::status(data).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  fs::permissions(home, fs::perms::others_exec, fs::perm_options::remove);
}

// One byte changed in the middle of a protected data file: the right
// password opens nothing, the file is named as damaged and left as it is.
TEST_F(StartFiles, ADamagedProtectedDataFileIsToldAndLeftAsItIs) {
  std::vector<std::unique_ptr<CPhonebookItem>> items;
  std::vector<CPhonebookItem*> pointers;
  for (int i = 1; i <= 12; ++i) {
    auto item = std::make_unique<CPhonebookItem>();
    item->m_entry.SetMemory(MEMORY_PHONE);
    item->m_entry.SetLocation(i);
    item->m_entry.SetName(platform::Utf8ToUtf16("Entry " + std::to_string(i)).c_str());
    item->m_entry.SetMobileNumber(u"01711234567");
    pointers.push_back(item.get());
    items.push_back(std::move(item));
  }
  ASSERT_EQ(WriteDataFile(kDataFile, pointers, true, u"secret"), DataFileError::None);
  std::vector<uint8_t> bytes = testsupport::ReadFileBytes(Host(kDataFile));
  bytes[bytes.size() / 2] ^= 0x01;
  testsupport::WriteFileBytes(Host(kDataFile), bytes);
  driver.Expect(Password(u"secret"));
  driver.Expect(Step::ForMessage(65414).Snapshot("start_damaged_data_file_65414").Answer(ui::IDOK));
  driver.Expect(Step::ForMessage(65076).Answer(ui::IDOK));
  driver.Expect(Step::ForDialog(ui::kOpenFileDialogId).Press(ui::IDCANCEL));
  Program().SetCommandLine({});
  ASSERT_TRUE(Program().InitInstance());
  frame = Program().Frame();
  ASSERT_TRUE(driver.RunUntil([&] { return frame->IsDataFileRead(); }, 60000));
  EXPECT_EQ(driver.PendingSteps(), 0u);
  EXPECT_FALSE(frame->IsDataFileOpen());
  EXPECT_EQ(TextOf(65414), u"The data file \\My Documents\\Phone.klf is damaged and cannot be read as it is. It is left "
                           u"unchanged.");
  EXPECT_EQ(testsupport::ReadFileBytes(Host(kDataFile)), bytes);
  PictureWithPanel("start_damaged_data_file");
}
