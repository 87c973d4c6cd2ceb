// The FBUS driver as the program reaches it: Dorsan's driver search finds
// Dorsan07 for the model list's FBUS models, and Dorsan07 loads dGORAN,
// which speaks to gammu's dummy phone; outside FBUS sessions the commands go
// over AT to the simulated phone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "phone/CConnectionManager.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "tests/phone/LoadedDorsan.h"
#include "tests/platform/fbus/FbusTestPhone.h"
#include "tests/support/SimulatedPhone.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr char16_t kBase[] = u"\\My Documents\\Fbus";

bool WriteSettings(int model, int connection, const std::u16string& port, int linkOnDemand) {
  if (!platform::SeedShippedFiles(platform::ShippedDataDir()) || !platform::CreateDeviceFolders(u"\\My Documents"))
    return false;
  PhoneProfile settings = DefaultPhoneProfile();
  settings.ProfileID = model;
  settings.ConnectionType = connection;
  settings.LinkOnDemand = uint8_t(linkOnDemand);
  if (port.size() >= 16) return false;
  platform::CopyText(settings.PortName, 16, port);
  auto path = platform::ResolveDevicePath(platform::WString(kBase) + u".kld");
  return path && SaveSettingsFile(*path, settings);
}

DriverEvent g_lastEvent{};
int g_linkOpenings = 0;
int32_t RecordEvent(DriverEvent* event) {
  g_lastEvent = *event;
  if (event->code == EV_LINK_OPENING) ++g_linkOpenings;
  return 0;
}

struct Status {
  int ok, used, free;
};
Status ReadStatus(CPhoneInterface& phone, int memory) {
  PhonebookStatus status{};
  status.memory = memory;
  PhoneRequest request{};
  request.phonebookStatus = &status;
  int ok = phone.GetPhonebookStatus(&request);
  return {ok, status.used, status.free};
}

int Write(CPhoneInterface& phone, PhonebookRecord& record) {
  PhoneRequest request{};
  request.phonebookRecord = &record;
  return phone.WritePhonebookEntry(&request);
}

int Read(CPhoneInterface& phone, int memory, int location, PhonebookRecord& record) {
  record = PhonebookRecord{};
  record.memory = memory;
  record.location = location;
  PhoneRequest request{};
  request.phonebookRecord = &record;
  return phone.ReadPhonebookEntry(&request);
}

PhonebookRecord Named(int memory, int location, const char16_t* name, const char* number) {
  PhonebookRecord r{};
  r.memory = memory;
  r.location = location;
  platform::CopyText(r.name, kPbNameUnits, name);
  platform::CopyText(r.number, kPbNumberBytes, number);
  return r;
}

void AddNumber(PhonebookRecord& r, int32_t subtype, const char* text) {
  auto& item = r.items[r.itemCount++];
  item.kind = PBI_NUMBER;
  item.subtype = subtype;
  platform::CopyText(item.text, sizeof item.text, text);
}
void AddText(PhonebookRecord& r, int32_t kind, const char16_t* text) {
  auto& item = r.items[r.itemCount++];
  item.kind = kind;
  item.subtype = PBN_GENERAL;
  platform::CopyText(item.wtext, kPbItemMaxChars16 + 1, text);
}

class Dorsan07E2E : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::SetScale(0.01); }
  void TearDown() override { platform::Clock::SetScale(1); }

  // Loads Dorsan for an FBUS model over infrared on the dummy phone.
  CPhoneInterface* LoadOnDummy(int model = 600) {
    if (!WriteSettings(model, CONNECTION_IR_FBUS, dummy_.port, 1)) {
      ADD_FAILURE() << "settings";
      return nullptr;
    }
    if (!dorsan_.Load() || dorsan_.manager->Load(kBase) != 1) return nullptr;
    EXPECT_EQ(dorsan_.manager->GetProfile()->ProfileID, model);
    CPhoneInterface* phone = dorsan_.manager->GetPhoneInterface();
    if (phone) phone->SetEventCallback(RecordEvent);
    return phone;
  }

  fbustest::DummyPhone dummy_;
  LoadedDorsan dorsan_;
};

TEST_F(Dorsan07E2E, StatusReadWriteAndDeleteOnBothMemories) {
  CPhoneInterface* phone = LoadOnDummy();
  ASSERT_TRUE(phone);
  g_linkOpenings = 0;
  ASSERT_EQ(phone->BeginSession(SESSION_PHONEBOOK, 0), 1);
  EXPECT_EQ(g_linkOpenings, 1);

  // SIM: name and number.
  PhonebookRecord sim = Named(MEM_SM, 2, u"Sim \u00c5sa", "+4930123");
  EXPECT_EQ(Write(*phone, sim), 1);
  EXPECT_EQ(g_lastEvent.memory, MEM_SM);
  EXPECT_EQ(g_lastEvent.counter, 1);

  // Phone memory: every kind of item, and a second entry with the further
  // text and a caller group.
  PhonebookRecord full = Named(MEM_ME, 1, u"Full Entry", "ignored");
  AddNumber(full, PBN_GENERAL, "+111");
  AddNumber(full, PBN_MOBILE, "0172");
  AddNumber(full, PBN_WORK, "0303");
  AddNumber(full, PBN_FAX, "0304");
  AddNumber(full, PBN_HOME, "0405");
  AddText(full, PBI_EMAIL, u"full@example.org");
  AddText(full, PBI_TEXT9, u"Hauptstra\u00dfe 1");
  AddText(full, PBI_TEXT10, u"a note \u20ac");
  EXPECT_EQ(Write(*phone, full), 1);
  PhonebookRecord url = Named(MEM_ME, 5, u"Web", "");
  AddText(url, PBI_TEXT19, u"http://example.org");
  url.group = 3;
  EXPECT_EQ(Write(*phone, url), 1);
  // No items: the number is kept.
  PhonebookRecord plain = Named(MEM_ME, 6, u"Plain", "+49555");
  EXPECT_EQ(Write(*phone, plain), 1);
  EXPECT_EQ(g_lastEvent.counter, 3);  // counted per memory

  Status s = ReadStatus(*phone, MEM_SM);
  EXPECT_EQ(s.ok, 1);
  EXPECT_EQ(s.used, 1);
  s = ReadStatus(*phone, MEM_ME);
  EXPECT_EQ(s.used, 3);
  EXPECT_GT(s.free, 0);
  EXPECT_EQ(g_lastEvent.total, 3);

  PhonebookRecord back{};
  ASSERT_EQ(Read(*phone, MEM_SM, 2, back), 1);
  EXPECT_EQ(std::u16string(back.name), u"Sim \u00c5sa");
  EXPECT_STREQ(back.number, "+4930123");
  EXPECT_EQ(back.location, 2);
  EXPECT_EQ(back.deleted, 0);

  ASSERT_EQ(Read(*phone, MEM_ME, 1, back), 1);
  EXPECT_EQ(std::u16string(back.name), u"Full Entry");
  EXPECT_STREQ(back.number, "+111");
  ASSERT_EQ(back.itemCount, 8);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(back.items[i].kind, full.items[i].kind) << i;
    EXPECT_EQ(back.items[i].subtype, full.items[i].subtype) << i;
    if (full.items[i].kind == PBI_NUMBER)
      EXPECT_STREQ(back.items[i].text, full.items[i].text) << i;
    else
      EXPECT_EQ(std::u16string(back.items[i].wtext), std::u16string(full.items[i].wtext)) << i;
  }
  ASSERT_EQ(Read(*phone, MEM_ME, 5, back), 1);
  ASSERT_EQ(back.itemCount, 1);
  EXPECT_EQ(back.items[0].kind, PBI_TEXT19);
  EXPECT_EQ(std::u16string(back.items[0].wtext), u"http://example.org");
  EXPECT_EQ(back.group, 3);
  ASSERT_EQ(Read(*phone, MEM_ME, 6, back), 1);
  EXPECT_STREQ(back.number, "+49555");

  // gammu reads what the driver wrote.
  std::string gammuSim = dummy_.GammuReads("SM");
  EXPECT_NE(gammuSim.find("+4930123"), std::string::npos) << gammuSim;
  EXPECT_NE(gammuSim.find("Sim \u00c5sa"), std::string::npos) << gammuSim;
  std::string gammuMe = dummy_.GammuReads("ME");
  for (const char* text : {"Full Entry", "+111", "0172", "0303", "0304", "0405", "full@example.org",
                           "Hauptstra\u00dfe 1", "a note \u20ac", "http://example.org", "+49555"})
    EXPECT_NE(gammuMe.find(text), std::string::npos) << text << "\n" << gammuMe;

  // Delete, then the location reads as empty.
  sim.deleted = 1;
  EXPECT_EQ(Write(*phone, sim), 1);
  EXPECT_EQ(Read(*phone, MEM_SM, 2, back), 0);
  EXPECT_EQ(back.deleted, 1);
  EXPECT_EQ(ReadStatus(*phone, MEM_SM).used, 0);
  EXPECT_EQ(dummy_.GammuReads("SM").find("+4930123"), std::string::npos);

  // Other commands answer "not supported" during the session.
  LogoRecord logo{};
  PhoneRequest request{};
  request.logo = &logo;
  EXPECT_EQ(phone->WriteLogo(&request), 0);
  phone->EndSession();
}

TEST_F(Dorsan07E2E, AFailedTransferIsReported) {
  CPhoneInterface* phone = LoadOnDummy(604);
  ASSERT_TRUE(phone);
  ASSERT_EQ(phone->BeginSession(SESSION_PHONEBOOK, 0), 1);
  PhonebookRecord back{};
  EXPECT_EQ(Read(*phone, MEM_SM, 1, back), 0);  // empty
  EXPECT_EQ(back.deleted, 1);
  // The SIM's store becomes unwritable and unreadable.
  std::filesystem::remove_all(dummy_.folder / "pbk" / "SM");
  testsupport::WriteFileBytes(dummy_.folder / "pbk" / "SM", {'x'});
  PhonebookRecord sim = Named(MEM_SM, 1, u"Lost", "123");
  EXPECT_EQ(Write(*phone, sim), 0);
  phone->EndSession();
}

TEST_F(Dorsan07E2E, AnUnknownPortDoesNotBeginTheSession) {
  dummy_.port = u"COM9:";
  CPhoneInterface* phone = LoadOnDummy();
  ASSERT_TRUE(phone);
  EXPECT_EQ(phone->BeginSession(SESSION_PHONEBOOK, 0), 0);
  EXPECT_EQ(ReadStatus(*phone, MEM_SM).ok, 0);
}

TEST_F(Dorsan07E2E, AtCommandsOutsideTheFbusSession) {
  auto sim = testsupport::StartExamplePhone();
  ASSERT_TRUE(sim);
  const auto state = sim->State();
  const auto& [location, entry] = *state.FindPhonebook("SM")->entries.begin();
  setenv(kGoranPhoneEnv, ("dummy:" + dummy_.folder.string()).c_str(), 1);
  ASSERT_TRUE(WriteSettings(601, CONNECTION_CABLE, platform::Utf8ToUtf16(sim->LinkPath()), 0));
  ASSERT_TRUE(dorsan_.Load());
  ASSERT_EQ(dorsan_.manager->Load(kBase), 1);
  CPhoneInterface* phone = dorsan_.manager->GetPhoneInterface();
  ASSERT_TRUE(phone);

  for (int round = 0; round < 2; ++round) {
    // Over AT: the simulated phone's entry.
    ASSERT_EQ(phone->BeginSession(SESSION_GENERAL, 0), 1) << round;
    PhonebookRecord back{};
    ASSERT_EQ(Read(*phone, MEM_SM, location, back), 1) << round;
    EXPECT_EQ(std::string(back.number), entry.number);
    phone->EndSession();

    // Over FBUS: the dummy phone, whose SIM is empty.
    ASSERT_EQ(phone->BeginSession(SESSION_PHONEBOOK, 0), 1);
    EXPECT_EQ(Read(*phone, MEM_SM, location, back), 0);
    EXPECT_EQ(ReadStatus(*phone, MEM_SM).used, 0);
    phone->EndSession();  // the AT link comes back
  }
}

// Dorsan07 loaded by itself from a module folder of its own.
struct LoneDorsan07 {
  std::filesystem::path dir = testsupport::MakeTempDir("modules");
  platform::DynamicLibrary library;
  DriverFactory factory = nullptr;

  // goran: the library's path, or empty for none.
  explicit LoneDorsan07(const std::filesystem::path& goran) {
    std::filesystem::copy_file(platform::ModulePath("Dorsan07"), dir / "Dorsan07.so");
    if (!goran.empty()) std::filesystem::copy_file(goran, dir / "dGORAN.so");
    setenv("KALUMO_MODULE_DIR", dir.c_str(), 1);
    EXPECT_TRUE(library.Open((dir / "Dorsan07.so").string())) << library.Error();
    factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
    EXPECT_TRUE(factory);
  }
  ~LoneDorsan07() { unsetenv("KALUMO_MODULE_DIR"); }
};

TEST(Dorsan07Module, AcceptsTheFbusModelsOnly) {
  LoneDorsan07 lone(platform::ModulePath("dGORAN"));
  ASSERT_TRUE(lone.factory);
  struct Case {
    int protocol, model, accepted;
  } cases[] = {{PROTOCOL_AT, 599, 0}, {PROTOCOL_AT, 600, 1}, {PROTOCOL_AT, 699, 1},
               {PROTOCOL_AT, 700, 0}, {PROTOCOL_AT, 201, 0}, {PROTOCOL_FBUS, 600, 0}};
  for (const auto& c : cases) {
    PhoneProfile profile = DefaultPhoneProfile();
    profile.Protocol = c.protocol;
    profile.ProfileID = c.model;
    std::unique_ptr<dPhone> driver(lone.factory(&profile));
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->acceptProfile(), c.accepted) << c.model;
  }
}

TEST(Dorsan07Module, OpenFailsWithoutDGoran) {
  for (bool withGoran : {false, true}) {
    LoneDorsan07 lone(withGoran ? platform::ModulePath("dGORAN") : "");
    ASSERT_TRUE(lone.factory);
    PhoneProfile profile = DefaultPhoneProfile();
    profile.Protocol = PROTOCOL_AT;
    profile.ProfileID = 600;
    std::unique_ptr<dPhone> driver(lone.factory(&profile));
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->open(CONNECTION_IR_FBUS, u"COM1:"), withGoran ? 1 : 0);
    EXPECT_EQ(driver->beginSession(SESSION_PHONEBOOK, 0), 0);  // no FBUS without a phone
    driver->close();
  }
}

TEST(Dorsan07Module, TheLibrarysFailuresAreReported) {
  // A library that connects and then fails every operation.
  LoneDorsan07 lone(testsupport::BinaryDir() / "testmodules" / "FailingGoran.so");
  ASSERT_TRUE(lone.factory);
  platform::DynamicLibrary fake;
  ASSERT_TRUE(fake.Open((lone.dir / "dGORAN.so").string()));
  auto lastConnect = reinterpret_cast<const char* (*)()>(fake.Symbol("FailingGoranLastConnect"));
  ASSERT_TRUE(lastConnect);

  struct Case {
    int connection;
    const char* connected;
  } cases[] = {{CONNECTION_BLUETOOTH, "dlr3blue COM3:"},
               {CONNECTION_IR_FBUS, "irda COM3:"},
               {CONNECTION_IRCOMM, "irda COM3:"},
               {CONNECTION_CABLE, "irda COM3:"}};
  for (const auto& c : cases) {
    PhoneProfile profile = DefaultPhoneProfile();
    profile.Protocol = PROTOCOL_AT;
    profile.ProfileID = 600;
    profile.LinkOnDemand = 1;
    std::unique_ptr<dPhone> driver(lone.factory(&profile));
    ASSERT_EQ(driver->open(c.connection, u"COM3:"), 1);
    ASSERT_EQ(driver->beginSession(SESSION_LOGO, 0), 1);
    EXPECT_STREQ(lastConnect(), c.connected);
    PhonebookStatus status{};
    PhonebookRecord record{};
    record.memory = MEM_SM;
    record.location = 1;
    PhoneRequest request{};
    request.phonebookStatus = &status;
    request.phonebookRecord = &record;
    EXPECT_EQ(driver->execute(CMD_PB_STATUS, &request), RES_NOT_CONNECTED);
    EXPECT_EQ(driver->execute(CMD_PB_READ, &request), RES_NOT_CONNECTED);
    EXPECT_EQ(record.deleted, 0);
    EXPECT_EQ(driver->execute(CMD_PB_WRITE, &request), RES_WRITE_FAILED);
    EXPECT_EQ(driver->execute(CMD_WRITE_LOGO, &request), RES_NOT_SUPPORTED);
    driver->endSession();
    driver->close();
  }
}

}  // namespace
