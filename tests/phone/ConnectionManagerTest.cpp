// The connection manager over a model file of its own and the test driver
// libraries: settings file, model block, registry switches, Apply.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drivers/core/dRegKey.h"
#include "phone/CConnectionManagerImpl.h"
#include "phone/CPhoneInterface.h"
#include "phone/DorsanDialogLoader.h"
#include "phone/DorsanTexts.h"
#include "phone/ModelProfile.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/DevicePath.h"
#include "tests/phone/FakeDriver.h"
#include "tests/phone/PhoneInterfaceFixture.h"
#include "tests/platform/text/TextFileFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

using fakedriver::g_script;
using platform::WString;
using Log = std::vector<std::string>;

constexpr char16_t kBase[] = u"\\My Documents\\Phonebook";
// Row 201 serves as the generic model and the one default settings use, and row 500 as a model
// that differs from it. The tests trace its values: "=\"UCS2\"" from row 201 reappears at record
// offset 8 of the golden file, and "=\"UTF-8\"" from row 500 replaces a stored character set on
// load.
constexpr char16_t kModels[] =
    u"[kalumo_klp_v260]\r\n"
    u"201,AT,=\"UCS2\",f,f,t,10000,1,2,F,Generic,Any AT phone\r\n"
    u"500,AT,=\"UTF-8\",f,f,t,31883,0,0,F,T68i,IrMC\r\n";

std::vector<uint8_t> FileBytes(const WString& devicePath) {
  return testsupport::ReadFileBytes(textfixtures::HostPath(devicePath));
}

// Profiles are compared in their serialized form, so one EXPECT_EQ covers the whole record and a
// mismatch prints as bytes.
std::vector<uint8_t> ProfileBytes(const PhoneProfile& p) {
  std::vector<uint8_t> b(kPhoneProfileSize);
  PhoneProfileToBytes(p, b.data());
  return b;
}

// A negative value deletes the registry value, which lets a test tell "missing" from "set to 0".
// Zero and above are written as a DWORD.
void SetRegistry(const char16_t* name, int value) {
  dRegKey key(u"SOFTWARE\\Kelto\\Dorsan");
  if (value < 0) {
    platform::Registry& r = platform::Registry::Instance();
    if (auto k = r.OpenKey(u"SOFTWARE\\Kelto\\Dorsan")) (void)r.DeleteValue(*k, name);  // may be missing
  } else {
    key.setDword(name, static_cast<uint32_t>(value));
  }
}

// Serves as a recognisable address: the rollback test checks that this pointer is still installed
// on the driver after a failed Apply.
int32_t ProgramCallback(DriverEvent*) { return 1; }

// Each test starts with a model file on disk, both registry switches missing and a driver script
// that answers the connection test. Tests change one of these before calling Load, New or Apply.
class ConnectionManager : public PhoneInterfaceFixture {
 protected:
  void SetUp() override {
    PhoneInterfaceFixture::SetUp();
    // The model list is shared beyond a single manager, so what an earlier test left is dropped
    // before this test's model file is written. The file is not read here but on first need, which
    // is why a test can still remove it before its first Load.
    FreeModelList();
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    EXPECT_TRUE(platform::CreateDeviceFolders(u"\\My Documents"));
    testsupport::WriteFileBytes(textfixtures::HostPath(kModelFilePath), textfixtures::Utf16Bytes(kModels));
    SetRegistry(u"LinkOnDemand", -1);
    SetRegistry(u"ConnectOnStart", -1);
    // Determines which driver takes the model; an empty set means that none does, as the rollback
    // test uses it.
    g_script.accepting = {12};
    // The connection test of Apply: both memories and the operator.
    g_script.execute = [](DriverCommand command, PhoneRequest* r) {
      // The request carries the memory being asked about, so the two get different ranges: 1 to
      // 500 for MEM_ME and 1 to 250 for the other. A mix-up between them would show in the saved
      // file.
      if (command == CMD_PB_STATUS) {
        r->phonebookStatus->flags = PBS_RANGE_VALID;
        r->phonebookStatus->first = 1;
        r->phonebookStatus->last = r->phonebookStatus->memory == MEM_ME ? 500 : 250;
      } else if (command == CMD_GET_OPERATOR) {
        std::strcpy(r->operatorInfo->code, "262 01");
      }
      return RES_OK;
    };
  }
  void TearDown() override {
    // The dialog hooks are static and the tests' lambdas capture locals by reference, so they must
    // be gone before the next test could call into a dead stack frame.
    CConnectionManagerImpl::SetSettingsDialog(nullptr);
    CConnectionManagerImpl::SetAtCommandDialog(nullptr);
    // The manager goes before the base fixture is torn down, because it still holds a phone
    // interface that uses the test driver.
    manager.reset();
    PhoneInterfaceFixture::TearDown();
  }

  // A settings file for kBase written as the manager writes it.
  void WriteSettings(const PhoneProfile& p) {
    // An ASSERT in a helper returns from the helper alone; the calling test is marked as failed
    // but runs on.
    ASSERT_TRUE(SaveSettingsFile(textfixtures::HostPath(WString(kBase) + u".kld"), p));
  }

  // Built with the fixture object, thus before SetUp has written any file. A test that needs
  // something read at construction has to make a second manager.
  std::unique_ptr<CConnectionManagerImpl> manager = std::make_unique<CConnectionManagerImpl>();
};

// Follows a new profile from the dialog through Apply to disk. The dialog's values, the block of
// model 201 and the answers of the connection test all have to land at fixed offsets in the file.
TEST_F(ConnectionManager, NewProfileAppliedAndSavedAsTheGoldenBytes) {
  CConnectionManagerImpl::SetSettingsDialog([](CConnectionManagerImpl& m, PhoneProfile& working, int modelMayChange) {
    EXPECT_EQ(modelMayChange, 1);
    EXPECT_EQ(ProfileBytes(working), ProfileBytes(DefaultPhoneProfile()));
    // What the dialog's OK does: model, port, link.
    working.ProfileID = 201;
    ApplyModelBlock(FindModelBlock(201), working);
    EXPECT_TRUE(SetProfilePort(working, u"/dev/ttyUSB3"));
    working.BaudIndex = 6;
    working.ConnectionType = CONNECTION_CABLE;
    working.LinkOnDemand = 0;
    // The dialog itself calls Apply and hands its result back, and New returns that as its own: 1
    // here, while a dialog that returns 0 counts as cancelled.
    return m.Apply(working);
  });
  ASSERT_EQ(manager->New(kBase), 1);
  ASSERT_NE(manager->GetPhoneInterface(), nullptr);
  EXPECT_EQ(fakedriver::LogLines("begin").front(), "begin 0 0");  // connected at once

  // Starting from zeros means that each byte not set below is asserted to be zero, the header
  // included. Offsets below are relative to the record, which follows the header.
  std::vector<uint8_t> golden(kSettingsFileSize, 0);
  uint8_t* r = golden.data() + kSettingsHeaderSize;
  platform::PutLE32(r + 0, 201);
  platform::PutLE32(r + 4, 2);
  std::memcpy(r + 8, "=\"UCS2\"", 7);
  r[26] = 1;  // PDU mode
  const char16_t port[] = u"/dev/ttyUSB3";
  // The name is stored as little-endian 16-bit units. The field holds 16 of them, from 28 up to
  // 60, so the 12 units of this name end at 52 and the rest stays zero.
  for (size_t i = 0; port[i]; ++i) platform::PutLE16(r + 28 + 2 * i, port[i]);
  // The leading 6 is the BaudIndex set in the dialog, which leaves the other four values alone.
  const uint8_t line[] = {6, 4, 2, 0, 2};
  std::memcpy(r + 60, line, sizeof line);
  r[76] = 1;  // service centre in PDUs
  r[77] = 2;  // first +CPBS delay
  r[87] = r[88] = r[89] = r[90] = 1;
  platform::PutLE32(r + 256, CONNECTION_CABLE);
  // The operator code was not entered by anyone: the scripted phone supplied it during Apply's
  // connection test, and it was saved with the settings.
  std::memcpy(r + 313, "262 01", 6);
  r[332] = 1;
  // First and last entry of both memories as the script reported them: 1 and 500 for MEM_ME, then
  // 1 and 250 for the other.
  platform::PutLE32(r + 364, 1);
  platform::PutLE32(r + 368, 500);
  platform::PutLE32(r + 372, 1);
  platform::PutLE32(r + 376, 250);
  std::vector<uint8_t> file = FileBytes(WString(kBase) + u".kld");
  EXPECT_EQ(file, golden) << testsupport::HexDump(file);
}

// A load merges two sources: what the model can do comes from the model file, how the phone is
// attached comes from the settings file.
TEST_F(ConnectionManager, LoadTakesTheModelsCapabilitiesAndKeepsTheLink) {
  PhoneProfile stored = DefaultPhoneProfile();
  stored.ProfileID = 500;
  // Protocol and character set are stored with values that contradict row 500, so the test can
  // tell whether the model file really overrode them.
  stored.Protocol = PROTOCOL_FBUS;
  std::strcpy(stored.PhonebookCharSet, "=\"GSM\"");
  stored.NoPhoneMemory = 1;
  stored.LogoUpload = 1;
  platform::CopyText(stored.PortName, 16, u"COM7:");
  stored.BaudIndex = 6;
  stored.DataBitsIndex = 3;
  stored.ParityIndex = 1;
  stored.StopBitsIndex = 2;
  stored.FlowControlIndex = 1;
  stored.Ucs2Active = 1;
  stored.ConnectionType = CONNECTION_IRCOMM;
  stored.LinkOnDemand = 1;
  std::strcpy(stored.IrmcAnchorSerial, "35693803");
  WriteSettings(stored);
  SetRegistry(u"LinkOnDemand", 0);

  ASSERT_EQ(manager->Load(kBase), 1);
  // Laying the block over a copy of the stored profile makes the comparison work both ways: block
  // fields must be replaced and the remaining ones must survive unchanged.
  PhoneProfile expected = stored;
  ApplyModelBlock(FindModelBlock(500), expected);
  EXPECT_EQ(ProfileBytes(*manager->GetProfile()), ProfileBytes(expected));
  const PhoneProfile& p = *manager->GetProfile();
  EXPECT_EQ(p.Protocol, PROTOCOL_AT);  // the model file wins
  EXPECT_STREQ(p.PhonebookCharSet, "=\"UTF-8\"");
  EXPECT_EQ(p.IrmcViaDriver, 1);
  EXPECT_EQ(WString(p.PortName), u"COM7:");  // the user's link stays
  EXPECT_EQ(p.BaudIndex, 6);
  EXPECT_EQ(p.Ucs2Active, 1);
  EXPECT_EQ(p.LinkOnDemand, 1);  // infrared keeps the stored byte
  ASSERT_NE(fakedriver::g_current, nullptr);
  EXPECT_EQ(WString(fakedriver::g_current->port()), u"COM7:");
  // SetUp removed ConnectOnStart, so loading creates the driver with its port but begins no
  // session.
  EXPECT_EQ(fakedriver::LogLines("begin"), Log{});  // not connected on load
}

// Settings loaded again replace the phone interface while a worker of the
// program may still hold the old one: that one answers "not connected" and
// never opens its link again, instead of being a freed object.
TEST_F(ConnectionManager, AReplacedInterfaceStaysButNeverSpeaksAgain) {
  WriteSettings(DefaultPhoneProfile());
  ASSERT_EQ(manager->Load(kBase), 1);
  CPhoneInterface* old = manager->GetPhoneInterface();
  ASSERT_NE(old, nullptr);
  // Loading the very same file again still builds a new interface; unchanged settings are no
  // shortcut.
  ASSERT_EQ(manager->Load(kBase), 1);
  ASSERT_NE(manager->GetPhoneInterface(), old);
  // Taking the log also empties it, so the empty log expected below covers just the two calls on
  // the old interface.
  fakedriver::TakeLog();
  EXPECT_EQ(old->BeginSession(SESSION_DIAL, 1), 0);
  EXPECT_EQ(old->SendAtCommand("AT", nullptr, 0, nullptr), RES_NOT_CONNECTED);
  EXPECT_EQ(fakedriver::TakeLog(), Log{});
}

// Cable and Bluetooth links ignore the stored byte and follow the registry, where 1 means on while
// 0, 2 and a missing value mean off. Both infrared types keep the stored byte. For example, cable
// with 1 stored and registry 0 gives 0, but IrCOMM with the same pair gives 1.
TEST_F(ConnectionManager, LinkOnDemandComesFromTheRegistryForCableAndBluetooth) {
  const struct {
    int32_t type;
    uint8_t stored;
    int registry;  // -1: missing
    uint8_t expected;
  } cases[] = {
      {CONNECTION_CABLE, 1, 0, 0},     {CONNECTION_CABLE, 0, 1, 1},   {CONNECTION_CABLE, 1, -1, 0},
      {CONNECTION_BLUETOOTH, 0, 1, 1}, {CONNECTION_BLUETOOTH, 1, 2, 0}, {CONNECTION_IRCOMM, 1, 0, 1},
      {CONNECTION_IRCOMM, 0, 1, 0},    {CONNECTION_IRDA_SOCKETS, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.stored) + "/" + std::to_string(c.registry));
    PhoneProfile stored = DefaultPhoneProfile();
    stored.ConnectionType = c.type;
    stored.LinkOnDemand = c.stored;
    WriteSettings(stored);
    // The registry outlives each round, so -1 has to delete the value actively: the third row
    // comes right after one that wrote 1.
    SetRegistry(u"LinkOnDemand", c.registry);
    ASSERT_EQ(manager->Load(kBase), 1);
    EXPECT_EQ(manager->GetProfile()->LinkOnDemand, c.expected);
  }
}

// The counterpart to a plain load, which logs no begin: with the switch at 1, exactly one session
// is begun.
TEST_F(ConnectionManager, ConnectOnStartOpensTheLinkAtLoad) {
  PhoneProfile stored = DefaultPhoneProfile();
  stored.ConnectionType = CONNECTION_CABLE;
  WriteSettings(stored);
  SetRegistry(u"ConnectOnStart", 1);
  ASSERT_EQ(manager->Load(kBase), 1);
  EXPECT_EQ(fakedriver::LogLines("begin"), Log{"begin 0 0"});
}

// The same manager loads a full file and then a short one. Fields beyond the end of the short file
// must come from the defaults, not from the profile still in memory.
TEST_F(ConnectionManager, AShortSettingsFileDoesNotInheritThePreviousOne) {
  PhoneProfile full = DefaultPhoneProfile();
  std::strcpy(full.OperatorCode, "262 01");
  std::strcpy(full.IrmcAnchorSerial, "35693803");
  full.StatusValid = 1;
  WriteSettings(full);
  ASSERT_EQ(manager->Load(kBase), 1);
  ASSERT_STREQ(manager->GetProfile()->IrmcAnchorSerial, "35693803");

  // Header and the first 300 bytes of a record.
  PhoneProfile other = DefaultPhoneProfile();
  platform::CopyText(other.PortName, 16, u"COM4:");
  std::vector<uint8_t> bytes(kSettingsHeaderSize, 0);
  std::vector<uint8_t> record = ProfileBytes(other);
  // The cut at 300 lies between the port name at offset 28, which is therefore read, and the
  // operator code at offset 313, which is not. A short record is accepted and Load still returns
  // 1.
  bytes.insert(bytes.end(), record.begin(), record.begin() + 300);
  testsupport::WriteFileBytes(textfixtures::HostPath(WString(kBase) + u".kld"), bytes);
  ASSERT_EQ(manager->Load(kBase), 1);
  const PhoneProfile& p = *manager->GetProfile();
  EXPECT_EQ(WString(p.PortName), u"COM4:");
  EXPECT_EQ(p.OperatorCode[0], 0);
  EXPECT_EQ(p.StatusValid, 0);
  EXPECT_EQ(p.IrmcAnchorSerial[0], 0);
}

// Two kinds of failure are kept apart. A base name that is too long makes Load return 0 and
// changes nothing, while an unreadable or missing file makes it return 1 with default settings and
// a warning flag.
TEST_F(ConnectionManager, ASettingsFileThatCannotBeReadGivesTheDefaultsAndSaysSo) {
  PhoneProfile stored = DefaultPhoneProfile();
  platform::CopyText(stored.PortName, 16, u"COM3:");
  stored.ProfileID = 500;
  WriteSettings(stored);
  ASSERT_EQ(manager->Load(kBase), 1);
  EXPECT_EQ(manager->LoadWarnings(), 0);
  CPhoneInterface* phoneBefore = manager->GetPhoneInterface();
  std::vector<uint8_t> before = ProfileBytes(*manager->GetProfile());
  // A base name that does not fit names no file: nothing changes.
  EXPECT_EQ(manager->Load(WString(300, u'x').c_str()), 0);
  EXPECT_EQ(ProfileBytes(*manager->GetProfile()), before);
  EXPECT_EQ(manager->GetPhoneInterface(), phoneBefore);

  // Cut inside its header, of random bytes, or missing: the defaults of a
  // new profile with their model's block, and the file left as it is.
  PhoneProfile expected = DefaultPhoneProfile();
  ApplyModelBlock(FindModelBlock(201), expected);
  expected.LinkOnDemand = 0;  // the registry's, as for every cable link
  std::vector<uint8_t> noise(kSettingsFileSize);
  // A multiplicative pattern instead of a random generator, so the bytes are the same on each run
  // and a failure can be repeated.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 9);
  // The first file is one byte shorter than the 16-byte header; the second has the right size, so
  // its length alone cannot give it away.
  const std::pair<const char*, std::vector<uint8_t>> files[] = {{"cut", std::vector<uint8_t>(15, 0)}, {"noise", noise}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    // Each round first loads the good file, with COM3: and model 500. Without that, the defaults
    // expected below could simply be left over from the round before.
    ASSERT_EQ(manager->Load(kBase), 1);
    testsupport::WriteFileBytes(textfixtures::HostPath(WString(kBase) + u".kld"), bytes);
    EXPECT_EQ(manager->Load(kBase), 1);
    EXPECT_EQ(manager->LoadWarnings(), CConnectionManager::kSettingsFileUnread);
    EXPECT_EQ(ProfileBytes(*manager->GetProfile()), ProfileBytes(expected));
    // Load must not write the defaults back over a file it could not read, since the user's data
    // may still be in there.
    EXPECT_EQ(FileBytes(WString(kBase) + u".kld"), bytes);
    WriteSettings(stored);
  }
  EXPECT_EQ(manager->Load(u"\\My Documents\\Missing"), 1);
  EXPECT_EQ(manager->LoadWarnings(), CConnectionManager::kSettingsFileUnread);
  EXPECT_FALSE(std::filesystem::exists(textfixtures::HostPath(u"\\My Documents\\Missing.kld")));
}

// A stored profile carries its own copy of the model block and can do without the list. Default
// settings carry no usable block, so without the list they cannot be loaded.
TEST_F(ConnectionManager, WithoutAModelListTheStoredBlockServesAndTheDefaultsCannot) {
  PhoneProfile stored = DefaultPhoneProfile();
  stored.ProfileID = 500;
  stored.SetPDUMode = 1;
  WriteSettings(stored);
  // Works because nothing has read the model list yet in this test; once loaded, the list would no
  // longer depend on the file.
  std::filesystem::remove(textfixtures::HostPath(kModelFilePath));
  int boxes = 0;
  // The comma expression counts the box and then answers it with 1.
  SetDorsanMessageBoxHook([&](platform::WStringView, platform::WStringView, unsigned) { return ++boxes, 1; });
  EXPECT_EQ(manager->Load(kBase), 1);
  EXPECT_EQ(manager->LoadWarnings(), CConnectionManager::kModelListUnread);
  EXPECT_EQ(manager->GetProfile()->ProfileID, 500);  // the file's own block
  EXPECT_EQ(manager->GetProfile()->SetPDUMode, 1);
  EXPECT_NE(manager->GetPhoneInterface(), nullptr);
  EXPECT_EQ(manager->Load(kBase), 1);  // and again, without another box
  EXPECT_EQ(boxes, 1);
  // Default settings name a model whose block only the list has.
  EXPECT_EQ(manager->Load(u"\\My Documents\\Missing"), 0);
  // Both causes are reported together as combined flags, and the profile loaded before stays in
  // place.
  EXPECT_EQ(manager->LoadWarnings(), CConnectionManager::kSettingsFileUnread | CConnectionManager::kModelListUnread);
  EXPECT_EQ(manager->GetProfile()->ProfileID, 500);
  // The hook refers to the local counter, so it has to be removed before the test returns.
  SetDorsanMessageBoxHook(nullptr);
}

// Model 333 is in neither row of the list. Load then leaves the stored block as it is, where a
// known model would have its character set replaced.
TEST_F(ConnectionManager, AnUnknownModelKeepsTheStoredBlock) {
  PhoneProfile stored = DefaultPhoneProfile();
  stored.ProfileID = 333;
  stored.SetPDUMode = 1;
  std::strcpy(stored.PhonebookCharSet, "=\"HEX\"");
  WriteSettings(stored);
  ASSERT_EQ(manager->Load(kBase), 1);
  EXPECT_EQ(manager->GetProfile()->SetPDUMode, 1);
  EXPECT_STREQ(manager->GetProfile()->PhonebookCharSet, "=\"HEX\"");
}

// Apply has to undo everything at whichever stage it fails: the profile in memory, the file on
// disk, the port and the program's event callback all go back to what they were.
TEST_F(ConnectionManager, AFailedConnectionTestBringsTheOldSettingsBack) {
  PhoneProfile stored = DefaultPhoneProfile();
  stored.ConnectionType = CONNECTION_CABLE;
  platform::CopyText(stored.PortName, 16, u"COM2:");
  WriteSettings(stored);
  ASSERT_EQ(manager->Load(kBase), 1);
  // Installed on the interface that Apply is about to replace, so finding it afterwards shows that
  // it was carried over to the one built for the old settings.
  manager->GetPhoneInterface()->SetEventCallback(&ProgramCallback);
  std::vector<uint8_t> before = ProfileBytes(*manager->GetProfile());
  std::vector<uint8_t> fileBefore = FileBytes(WString(kBase) + u".kld");

  const struct {
    const char* name;
    std::set<int> accepting;
    // Results for successive session starts, taken in order: {1, 0, 0} lets the link come up and
    // then fails the status session, while {0, 0} fails at the link.
    std::deque<int> begins;
  } cases[] = {
      {"no driver takes the model", {}, {}},
      {"the link does not come up", {12}, {0, 0}},
      {"the status session fails", {12}, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhoneProfile changed = *manager->GetProfile();
    platform::CopyText(changed.PortName, 16, u"/dev/rfcomm0");
    changed.ConnectionType = CONNECTION_BLUETOOTH;
    g_script.accepting = c.accepting;
    g_script.beginResults = c.begins;
    fakedriver::TakeLog();
    EXPECT_EQ(manager->Apply(changed), 0);
    EXPECT_EQ(ProfileBytes(*manager->GetProfile()), before);
    EXPECT_EQ(FileBytes(WString(kBase) + u".kld"), fileBefore);
    // The old settings' interface, not connected at once, and still telling
    // the program what the phone says.
    g_script.accepting = {12};
    ASSERT_NE(manager->GetPhoneInterface(), nullptr);
    // In the first case no driver was accepted during Apply, not even for the old settings, so
    // there may be no current driver whose port and callback could be checked.
    if (fakedriver::g_current) {
      EXPECT_EQ(WString(fakedriver::g_current->port()), u"COM2:");
      EXPECT_EQ(fakedriver::g_current->callback, &ProgramCallback);
    }
  }
}

// A failed save is not a failed Apply: the connection test passed, so the new settings stay in use
// and Apply returns 1, but the user gets one message naming the file and the reason.
TEST_F(ConnectionManager, NewSettingsThatCannotBeSavedAreToldAtOnce) {
  PhoneProfile stored = DefaultPhoneProfile();
  stored.ConnectionType = CONNECTION_CABLE;
  platform::CopyText(stored.PortName, 16, u"COM2:");
  WriteSettings(stored);
  ASSERT_EQ(manager->Load(kBase), 1);
  std::vector<WString> boxes;
  SetDorsanMessageBoxHook([&](platform::WStringView text, platform::WStringView, unsigned) {
    boxes.emplace_back(text);
    return 1;
  });
  PhoneProfile changed = *manager->GetProfile();
  platform::CopyText(changed.PortName, 16, u"/dev/ttyUSB1");

  // A folder where the settings file goes cannot be written over, not even by root.
  const std::string file = *platform::ResolveDevicePath(WString(kBase) + u".kld");
  ASSERT_TRUE(std::filesystem::remove(file));
  // Replacing the file with a directory makes the write fail whatever the permissions are, so the
  // test also works when run as root.
  ASSERT_TRUE(std::filesystem::create_directory(file));
  EXPECT_EQ(manager->Apply(changed), 1);
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = platform::Utf16ToUtf8(boxes[0]);
  EXPECT_NE(text.find("could not be saved"), std::string::npos) << text;
  EXPECT_NE(text.find(file + ": Is a directory."), std::string::npos) << text;
  // The new port is the one in use.
  EXPECT_EQ(WString(ProfilePort(*manager->GetProfile())), u"/dev/ttyUSB1");

  // Once the file can be written, a save says nothing.
  ASSERT_TRUE(std::filesystem::remove(file));
  // The second Apply has a real change to save, and the box count staying at 1 shows that success
  // is silent.
  changed.BaudIndex = 3;
  EXPECT_EQ(manager->Apply(changed), 1);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  SetDorsanMessageBoxHook(nullptr);
}

TEST_F(ConnectionManager, PortNamesUpToPathMaxAreKeptWholeOthersRefused) {
  PhoneProfile p = DefaultPhoneProfile();
  // PATH_MAX includes the terminating zero, so PATH_MAX - 1 bytes is the longest name that fits.
  const WString longest(PATH_MAX - 1, u'a');
  EXPECT_TRUE(SetProfilePort(p, longest));
  EXPECT_EQ(WString(ProfilePort(p)), longest);
  EXPECT_FALSE(SetProfilePort(p, WString(PATH_MAX, u'a')));
  // The limit counts UTF-8 bytes, not characters: this letter takes two bytes, so half of PATH_MAX
  // letters already reach it.
  EXPECT_FALSE(SetProfilePort(p, WString(PATH_MAX / 2, u'\u00e9')));  // PATH_MAX bytes in UTF-8
  // The explicit length of 7 keeps the embedded zero and the x behind it in the view; a plain
  // literal would end at the colon and be accepted.
  EXPECT_FALSE(SetProfilePort(p, platform::WStringView(u"COM1:\0x", 7)));
  EXPECT_EQ(WString(ProfilePort(p)), longest);
  EXPECT_TRUE(SetProfilePort(p, u"COM1:"));
  // Going back to a short name must clear the whole fixed field, so nothing of the earlier, longer
  // name can reach the settings file.
  EXPECT_EQ(std::vector<char16_t>(p.PortName, p.PortName + 16),
            (std::vector<char16_t>{u'C', u'O', u'M', u'1', u':', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // A record whose port field has no terminator names no port.
  PhoneProfile unterminated = DefaultPhoneProfile();
  for (char16_t& u : unterminated.PortName) u = u'7';
  std::vector<uint8_t> before = ProfileBytes(*manager->GetProfile());
  // The port is checked before anything is built: Apply returns 0, the profile is untouched and
  // the log shows no driver being created.
  EXPECT_EQ(manager->Apply(unterminated), 0);
  EXPECT_EQ(ProfileBytes(*manager->GetProfile()), before);
  EXPECT_EQ(fakedriver::LogLines("create"), Log{});
}

// Dialogs get a copy, so whatever they change is lost unless they call Apply. Profile and
// interface must be the same after a cancel.
TEST_F(ConnectionManager, DialogsRunOnAWorkingCopy) {
  PhoneProfile stored = DefaultPhoneProfile();
  stored.ConnectionType = CONNECTION_CABLE;
  WriteSettings(stored);
  ASSERT_EQ(manager->Load(kBase), 1);
  CPhoneInterface* phoneBefore = manager->GetPhoneInterface();
  std::vector<uint8_t> before = ProfileBytes(*manager->GetProfile());

  EXPECT_EQ(manager->New(u"\\My Documents\\Other"), 0);  // no dialog: cancelled
  EXPECT_EQ(manager->Edit(1), 0);
  int calls = 0;
  CConnectionManagerImpl::SetSettingsDialog([&](CConnectionManagerImpl&, PhoneProfile& working, int modelMayChange) {
    ++calls;
    // Edit passes its own argument through, 0 in the first call, while New lets the model be
    // chosen and passes 1.
    EXPECT_EQ(modelMayChange, calls == 1 ? 0 : 1);
    if (calls == 1) {
      EXPECT_EQ(ProfileBytes(working), before);
    }
    working.ProfileID = 500;  // changed, then cancelled
    return 0;
  });
  EXPECT_EQ(manager->Edit(0), 0);
  EXPECT_EQ(manager->New(u"\\My Documents\\Other"), 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ProfileBytes(*manager->GetProfile()), before);
  EXPECT_EQ(manager->GetPhoneInterface(), phoneBefore);

  CPhoneInterface* shown = nullptr;
  CConnectionManagerImpl::SetAtCommandDialog([&](CPhoneInterface* phone) { shown = phone; });
  EXPECT_EQ(manager->ShowAtCommandDialog(), 1);
  EXPECT_EQ(shown, phoneBefore);
}

// Before a Load there is no file name to save to, so Save returns 0. Afterwards it writes what
// callers changed directly through GetProfile.
TEST_F(ConnectionManager, SaveWritesTheProfileInPlace) {
  EXPECT_EQ(manager->Save(), 0);  // no data file yet
  PhoneProfile stored = DefaultPhoneProfile();
  WriteSettings(stored);
  ASSERT_EQ(manager->Load(kBase), 1);
  manager->GetProfile()->NewMessageIndication = 1;
  // Four different bytes make the byte order visible: the counter must appear at record offset 384
  // as 4, 3, 2, 1.
  manager->GetProfile()->IrmcAnchorChangeCounter = 0x01020304;
  ASSERT_EQ(manager->Save(), 1);
  std::vector<uint8_t> file = FileBytes(WString(kBase) + u".kld");
  ASSERT_EQ(file.size(), kSettingsFileSize);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 16), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(file[16 + 260], 1);
  EXPECT_EQ((std::vector<uint8_t>(file.begin() + 16 + 384, file.begin() + 16 + 388)),
            (std::vector<uint8_t>{4, 3, 2, 1}));
}

// The file translates string 2 alone. Strings 3 and 16 must fall back to the built-in texts one by
// one, so a partial translation does not hide the others.
TEST_F(ConnectionManager, LibraryTextsPreferTheLanguageFile) {
  testsupport::WriteFileBytes(textfixtures::HostPath(kDorsanTextFile),
                              textfixtures::Utf16Bytes(u"[Common]\r\n[String]\r\n2,Verbindung OK!\r\n"));
  // Constructed after the text file is written, because the fixture's own manager already existed
  // before it.
  CConnectionManagerImpl withTexts;
  WString text;
  ASSERT_TRUE(DorsanTextStore().LoadString(2, text));
  EXPECT_EQ(text, u"Verbindung OK!");
  ASSERT_TRUE(DorsanTextStore().LoadString(3, text));
  EXPECT_EQ(text.substr(0, 19), u"Connection failed!\n");
  ASSERT_TRUE(DorsanTextStore().LoadString(16, text));
  EXPECT_EQ(text, u"Built-In");
}

// The dialogs' module may be missing from an installation: nothing is
// shown, the settings stay, and stderr says why.
TEST_F(ConnectionManager, WithoutTheDialogsModuleNothingIsShownAndStderrSaysWhy) {
  const char* moduleDir = std::getenv("KALUMO_MODULE_DIR");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards the
  // pointer serves only to tell whether the variable was set.
  const std::string saved = moduleDir ? moduleDir : "";
  setenv("KALUMO_MODULE_DIR", testsupport::MakeTempDir("nomodules").c_str(), 1);
  ConnectDorsanDialogs(&DorsanDialogModule);
  PhoneProfile before = *manager->GetProfile();

  testing::internal::CaptureStderr();
  EXPECT_EQ(manager->Edit(1), 0);
  EXPECT_EQ(manager->New(kBase), 0);
  EXPECT_EQ(manager->ShowAtCommandDialog(), 1);
  // With no module to show the box, the caller gets the default answer for its button set, so code
  // waiting for a yes or no can go on.
  EXPECT_EQ(DorsanMessageBox(u"text", u"caption", CTextStore::kMbYesNo), CTextStore::DefaultAnswer(CTextStore::kMbYesNo));
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(std::memcmp(&before, manager->GetProfile(), sizeof before), 0);
  EXPECT_NE(err.find("Dorsan: cannot show the phone settings dialogs"), std::string::npos) << err;
  EXPECT_NE(err.find("DorsanDialogs.so"), std::string::npos) << err;
  // TearDown clears the settings and AT command dialogs but not the message box hook, so it is
  // removed here.
  SetDorsanMessageBoxHook(nullptr);
  // An unset variable is unset again instead of being left as an empty string, so later tests see
  // the environment as it was.
  if (moduleDir) setenv("KALUMO_MODULE_DIR", saved.c_str(), 1);
  else unsetenv("KALUMO_MODULE_DIR");
}

}  // namespace
