// The OBEX and IrMC driver loaded as the phone-access library loads it,
// against the simulated phone's OBEX mode and IrMC object store.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "drivers/core/dObex.h"
#include "drivers/core/dRegKey.h"
#include "phone/CIrmcSync.h"
#include "phone/CPhoneInterfaceImpl.h"
#include "phone/ModelProfile.h"
#include "platform/core/SerialPort.h"
#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "platform/melody/CNoteList.h"
#include "tests/drivers/models/ShippedModelProfile.h"
#include "tests/support/ScaledTimeouts.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using phonesim::Direction;
using phonesim::Fault;
using phonesim::FaultKind;

std::mutex g_mutex;
std::vector<DriverEvent> g_events;
// When set, the clock takes this scale once the phonebook's total is told
// (the information log read, the download about to start).
std::atomic<double> g_scaleAtTotal{0};
// The driver's OBEX client, and whether it was called off when the link's
// end was told.
std::atomic<dObex*> g_obex{nullptr};
std::atomic<int> g_cutWhenToldClosed{-1};

int32_t OnEvent(DriverEvent* e) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_events.push_back(*e);
  if (e->code == EV_PB_STATUS && (e->flags & EVF_TOTAL) && g_scaleAtTotal > 0) platform::Clock::SetScale(g_scaleAtTotal);
  if (e->code == EV_LINK_CLOSED && g_obex) g_cutWhenToldClosed = g_obex.load()->cancelled() ? 1 : 0;
  return 0;
}

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

std::u16string U(const char* utf8) { return platform::Utf8ToUtf16(utf8); }

PhonebookRecord Entry(int memory, int location, const std::u16string& name, const char* number) {
  PhonebookRecord r{};
  r.memory = memory;
  r.location = location;
  platform::CopyText(r.name, kPbNameUnits, name);
  std::strcpy(r.number, number);
  return r;
}

class Dorsan03 : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetScale(0.05);
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_events.clear();
    }
    FreeModelList();
    ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
    ASSERT_TRUE(platform::SeedShippedFiles((testsupport::BinaryDir() / "shipped").string()));
    ASSERT_TRUE(library.Open(platform::ModulePath("Dorsan03"))) << library.Error();
    factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
    ASSERT_NE(factory, nullptr);
  }
  void TearDown() override {
    g_scaleAtTotal = 0;
    g_obex = nullptr;
    driver.reset();
    phone.reset();
    if (sim) sim->Stop();
    FreeModelList();
    platform::Clock::SetScale(1);
  }

  void StartPhone() {
    std::string error;
    sim = phonesim::PhoneSim::FromFile((testsupport::SourceDir() / "tools/phonesim/examples/phone.json").string(),
                                       &error);
    ASSERT_TRUE(sim) << error;
    sim->Access([](phonesim::CommandInterpreter& p) {
      p.State().identity.manufacturer = "SONY ERICSSON";
      p.State().identity.model = "T68i";
    });
    ASSERT_TRUE(sim->Start(&error)) << error;
  }

  // The model's profile from the shipped list, on the phone's port.
  void Profile(int model) { ASSERT_TRUE(testsupport::ShippedModelProfile(model, sim->LinkPath(), profile)); }
  // The loaded module's driver, in a phonebook session.
  void OpenDriver(int model, int32_t connectionType = CONNECTION_CABLE) {
    Profile(model);
    profile.ConnectionType = connectionType;
    driver.reset(factory(&profile));
    ASSERT_TRUE(driver);
    ASSERT_NE(driver->acceptProfile(), 0);
    ASSERT_EQ(driver->open(connectionType, profile.PortName), 1);
    ASSERT_EQ(driver->control(CTL_SET_EVENT_CALLBACK, reinterpret_cast<intptr_t>(&OnEvent)), 1);
    ASSERT_EQ(driver->beginSession(SESSION_PHONEBOOK, 0), 1);
  }

  DriverResult ReadRange(int memory, PhonebookList& list) {
    list = PhonebookList{};
    list.memory = memory;
    list.first = 1;
    list.last = 250;
    PhoneRequest r{};
    r.phonebookList = &list;
    return driver->execute(CMD_PB_READ_RANGE, &r);
  }
  DriverResult Write(PhonebookRecord* record) {
    PhoneRequest r{};
    r.phonebookRecord = record;
    return driver->execute(CMD_PB_WRITE, &r);
  }
  std::string ToPhone() { return sim->GetTranscript().Bytes(Direction::ToPhone); }
  const phonesim::Phonebook& Book(phonesim::PhoneState& state, const char* memory) {
    return state.phonebooks.at(memory);
  }
  std::optional<std::string> File(const std::string& name) {
    auto state = sim->State();
    auto it = state.obexFiles.find(name);
    if (it == state.obexFiles.end()) return std::nullopt;
    return it->second;
  }
  int Events(int code, uint32_t flags) {
    std::lock_guard<std::mutex> lock(g_mutex);
    int n = 0;
    for (const auto& e : g_events)
      if (e.code == code && (e.flags & flags) == flags) ++n;
    return n;
  }

  platform::DynamicLibrary library;
  DriverFactory factory = nullptr;
  PhoneProfile profile{};
  std::unique_ptr<phonesim::PhoneSim> sim;
  struct Deleter {
    void operator()(dPhone* p) const { delete p; }
  };
  std::unique_ptr<dPhone, Deleter> driver;
  std::unique_ptr<CPhoneInterfaceImpl> phone;
};

// The driver search of the phone-access library: the OBEX models reach
// this driver (it hands out its OBEX client), the others the generic one.
TEST_F(Dorsan03, ModelsOfTheListReachTheirDriver) {
  StartPhone();
  const struct {
    int model;
    bool obexDriver;
  } cases[] = {{140, true}, {141, true}, {500, true}, {503, true}, {510, true}, {511, true}, {201, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    for (const char16_t* log : {u"\\dS_T39.txt", u"\\dS_ATCMD.txt"})
      if (auto path = platform::ResolveDevicePath(log)) std::filesystem::remove(*path);
    Profile(c.model);
    phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
    ASSERT_EQ(phone->Open(CONNECTION_CABLE, profile.PortName, 1), 1);
    EXPECT_EQ(phone->GetObexSession() != nullptr, c.obexDriver);
    auto log = platform::ResolveDevicePath(u"\\dS_T39.txt");
    EXPECT_EQ(log && std::filesystem::exists(*log), c.obexDriver);
    if (c.obexDriver) {
      EXPECT_EQ(profile.PreferCnmi31, 1);
      EXPECT_EQ(profile.DriverFlag, 1);
      EXPECT_EQ(profile.StopAtFirstEmpty, 1);
    }
    phone.reset();
  }
  // Acceptance alone, protocol and model.
  const struct {
    int protocol, model, accepted;
  } ranges[] = {{2, 139, 0}, {2, 140, 1}, {2, 141, 1}, {2, 142, 0}, {2, 499, 0},
                {2, 500, 1}, {2, 599, 1}, {2, 600, 0}, {1, 500, 0}};
  for (const auto& r : ranges) {
    PhoneProfile p = DefaultPhoneProfile();
    p.Protocol = r.protocol;
    p.ProfileID = r.model;
    std::unique_ptr<dPhone, Deleter> d(factory(&p));
    EXPECT_EQ(d->acceptProfile() != 0, r.accepted != 0) << r.protocol << "/" << r.model;
  }
}

// The phone-access library's IrMC synchronisation runs on the OBEX client
// this driver hands out.
TEST_F(Dorsan03, ThePhoneLibrarysIrmcSyncRunsOnThisDriversClient) {
  StartPhone();
  Profile(500);
  ASSERT_EQ(profile.IrmcViaDriver, 1);
  phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
  ASSERT_EQ(phone->Open(CONNECTION_CABLE, profile.PortName, 1), 1);
  std::unique_ptr<CIrmcSync> sync(phone->CreateIrmcSync(0));
  ASSERT_TRUE(sync);
  ASSERT_EQ(sync->Connect(nullptr, 0), 1);
  uint32_t counter = 7;
  EXPECT_EQ(sync->GetChangeCounter(&counter), 1);
  EXPECT_EQ(counter, sim->State().irmc.changeCounter);
  EXPECT_EQ(sync->Disconnect(), 1);
  EXPECT_NE(ToPhone().find("AT*EOBEX"), std::string::npos);
  // AT again afterwards.
  PhonebookStatus status{};
  status.memory = MEM_SM;
  PhoneRequest r{};
  r.phonebookStatus = &status;
  EXPECT_EQ(phone->GetPhonebookStatus(&r), 1);
}

TEST_F(Dorsan03, ReadsPhoneMemoryOverIrmcAndSimOverAtInOneSession) {
  const struct {
    int model;
    const char* switchCommand;
  } cases[] = {{500, "AT*EOBEX\r\n"}, {140, "AT+CPROT=0\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    StartPhone();
    OpenDriver(c.model);
    phonesim::PhoneState state = sim->State();
    for (int round = 1; round <= 2; ++round) {
      PhonebookList me;
      ASSERT_EQ(ReadRange(MEM_ME, me), RES_OK);
      // The cards in location order; each keeps its LUID.
      auto entry = Book(state, "ME").entries.begin();
      int n = 0;
      for (PhonebookRecord* r = me.head; r; r = r->next, ++entry) {
        ASSERT_NE(entry, Book(state, "ME").entries.end());
        EXPECT_EQ(r->memory, MEM_ME);
        EXPECT_EQ(r->location, ++n);
        EXPECT_EQ(std::u16string(r->name), entry->second.name);
        EXPECT_EQ(r->number, entry->second.number);
        EXPECT_EQ(r->itemCount, 1);
        EXPECT_EQ(r->items[0].subtype, PBN_GENERAL);
        EXPECT_NE(r->luid[0], 0);
      }
      EXPECT_EQ(n, static_cast<int>(Book(state, "ME").entries.size()));
      FreePhonebookList(me);

      PhonebookList sm;
      ASSERT_EQ(ReadRange(MEM_SM, sm), RES_OK);
      size_t simEntries = 0;
      for (PhonebookRecord* r = sm.head; r; r = r->next, ++simEntries)
        EXPECT_EQ(r->number, Book(state, "SM").entries.at(r->location).number);
      EXPECT_EQ(simEntries, Book(state, "SM").entries.size());
      FreePhonebookList(sm);
      // Each phone-memory read switches to OBEX anew.
      EXPECT_EQ(Count(ToPhone(), c.switchCommand), static_cast<size_t>(round));
    }
    EXPECT_GE(Events(EV_PB_STATUS, EVF_TOTAL), 2);
    EXPECT_GE(Events(EV_PB_RANGE, EVF_COUNTER), 8);
    // The IrMC preparation opens and closes a session, then answers as the
    // generic driver; the character-set controls are not this driver's.
    PhonebookList prepare{};
    prepare.memory = MEM_ME;
    PhoneRequest r{};
    r.phonebookList = &prepare;
    EXPECT_EQ(driver->execute(CMD_IRMC_PREPARE, &r), RES_NOT_SUPPORTED);
    EXPECT_EQ(Count(ToPhone(), c.switchCommand), 3u);
    EXPECT_EQ(driver->control(CTL_IS_UCS2_SUPPORTED, 0), 0);
    EXPECT_EQ(driver->control(CTL_SET_UCS2, 1), 0);
    driver.reset();
    sim->Stop();
  }
}

// Phones wrap quoted-printable names with a soft line break right before
// the ";" of N and inside a code; such cards read whole. A card that does not
// parse keeps its place: the cards after it keep their locations, and the
// program learns that the phone holds one it could not read.
TEST_F(Dorsan03, WrappedCardsReadWholeAndAnUnreadableCardKeepsItsPlace) {
  StartPhone();
  sim->Access([](phonesim::CommandInterpreter& p) {
    p.State().FindPhonebook("ME")->entries = {{1, {1, "+491", 145, U("\u041a\u0430\u0439 \u041f\u0435\u0442\u0440\u043e\u0432")}},
                                              {2, {2, "+492", 145, u"Bert"}},
                                              {3, {3, "+493", 145, u"Jo Doe"}},
                                              {4, {4, "+494", 145, u"Dora"}}};
    p.State().irmc.wrappedCards = {1, 3};
    p.State().irmc.brokenCards = {2};
  });
  OpenDriver(500);
  PhonebookList me;
  ASSERT_EQ(ReadRange(MEM_ME, me), RES_OK);
  std::vector<PhonebookRecord*> records;
  for (PhonebookRecord* r = me.head; r; r = r->next) records.push_back(r);
  ASSERT_EQ(records.size(), 4u);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i]->location, static_cast<int>(i + 1));
  // Family name first, the given name in the second half of the field.
  EXPECT_EQ(std::u16string(records[0]->name), U("\u041f\u0435\u0442\u0440\u043e\u0432"));
  EXPECT_EQ(std::u16string(records[0]->name + 25), U("\u041a\u0430\u0439"));
  EXPECT_STREQ(records[0]->number, "+491");
  EXPECT_EQ(records[0]->unreadable, 0);
  EXPECT_EQ(records[1]->unreadable, 1);
  EXPECT_EQ(records[1]->memory, MEM_ME);
  EXPECT_EQ(records[1]->number[0], 0);
  EXPECT_EQ(std::u16string(records[2]->name), u"Doe");
  EXPECT_EQ(std::u16string(records[2]->name + 25), u"Jo");
  EXPECT_EQ(std::u16string(records[3]->name), u"Dora");
  EXPECT_EQ(records[3]->unreadable, 0);
  FreePhonebookList(me);
}

// The driver always selects the profile's character set, without changing
// the setting the generic driver reads.
TEST_F(Dorsan03, UnicodePhonebookSettingIsLeftAsItWas) {
  dRegKey(u"SOFTWARE\\Kelto\\Dorsan").setDword(u"UnicodePB", 0);
  StartPhone();
  OpenDriver(500);
  // Alone or after the character sets asked on the same line.
  EXPECT_NE(ToPhone().find("+CSCS=\"UTF-8\"\r"), std::string::npos);
  driver.reset();
  uint32_t value = 7;
  ASSERT_TRUE(dRegKey(u"SOFTWARE\\Kelto\\Dorsan").getDword(u"UnicodePB", &value));
  EXPECT_EQ(value, 0u);
}

TEST_F(Dorsan03, WritesNewChangedAndDeletedEntriesByLuid) {
  StartPhone();
  OpenDriver(500);
  PhonebookList me;
  ASSERT_EQ(ReadRange(MEM_ME, me), RES_OK);
  ASSERT_TRUE(me.head && me.head->next && me.head->next->next);
  PhonebookRecord* mama = me.head;
  PhonebookRecord* weiss = me.head->next->next;
  const std::u16string weissLuid = weiss->luid;
  const std::string mamaLuid = platform::Utf16ToUtf8(mama->luid);

  // Changed: a new name and a mobile number in place of the general one.
  platform::CopyText(mama->name, 25, u"Mama Mia");
  mama->items[0].subtype = PBN_MOBILE;
  std::strcpy(mama->items[0].text, "+491709999");
  ASSERT_EQ(Write(mama), RES_OK);
  // New, with its number in the main field only and a name outside 1252.
  PhonebookRecord added = Entry(MEM_ME, 0, U("Ирина"), "+74951234567");
  ASSERT_EQ(Write(&added), RES_OK);
  EXPECT_NE(added.luid[0], 0);
  // Deleted by its LUID.
  weiss->deleted = 1;
  ASSERT_EQ(Write(weiss), RES_OK);
  ASSERT_EQ(Write(nullptr), RES_OK);  // the series ends: one IrMC session
  FreePhonebookList(me);
  EXPECT_EQ(Count(ToPhone(), "AT*EOBEX"), 2u);

  phonesim::PhoneState state = sim->State();
  const auto& book = Book(state, "ME").entries;
  EXPECT_EQ(book.at(1).name, u"Mama Mia");
  EXPECT_EQ(book.at(1).number, "+491709999");
  EXPECT_EQ(book.count(3), 0u);
  int addedAt = 0;
  for (const auto& [location, luid] : state.irmc.luids)
    if (platform::Utf8ToUtf16(luid) == std::u16string(added.luid)) addedAt = location;
  ASSERT_NE(addedAt, 0);
  EXPECT_EQ(book.at(addedAt).name, U("Ирина"));
  EXPECT_EQ(book.at(addedAt).number, "+74951234567");
  for (const auto& [location, luid] : state.irmc.luids) EXPECT_NE(platform::Utf8ToUtf16(luid), weissLuid);

  // An entry read with +CPBR has no LUID: it is written where it is, never
  // added a second time; SIM entries go over AT in the same session.
  const size_t before = book.size();
  PhonebookRecord taxi = Entry(MEM_ME, 10, u"Taxi Nord", "089216610");
  ASSERT_EQ(Write(&taxi), RES_OK);
  PhonebookRecord office = Entry(MEM_SM, 4, u"Büro", "+4930555");
  ASSERT_EQ(Write(&office), RES_OK);
  state = sim->State();
  EXPECT_EQ(Book(state, "ME").entries.size(), before);
  EXPECT_EQ(Book(state, "ME").entries.at(10).name, u"Taxi Nord");
  EXPECT_EQ(Book(state, "SM").entries.at(4).number, "+4930555");
  EXPECT_NE(ToPhone().find("AT+CPBW=010,"), std::string::npos);

  // The peer: obexftp reads the written cards back over OBEX on the pty.
  driver.reset();
  if (!testsupport::HaveProgram("obexftp")) GTEST_SKIP() << "obexftp not installed";
  auto dir = testsupport::MakeTempDir("obexftp");
  std::string luid = platform::Utf16ToUtf8(added.luid);
  // obexftp's exit status says little (it fails a clean DISCONNECT): the
  // files it fetched tell.
  std::string out;
  testsupport::RunCommand("cd '" + dir.string() + "' && timeout 60 obexftp -t '" + sim->SlavePath() +
                                        "' -U IRMC -S -g telecom/pb/luid/" + luid + ".vcf -g telecom/pb/luid/" +
                                        mamaLuid + ".vcf 2>&1",
                          &out);
  std::ifstream addedCard(dir / (luid + ".vcf"));
  std::string text((std::istreambuf_iterator<char>(addedCard)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("TEL:+74951234567"), std::string::npos) << text << out;
  EXPECT_NE(text.find("X-IRMC-LUID:" + luid), std::string::npos) << text;
  std::ifstream changedCard(dir / (mamaLuid + ".vcf"));
  std::string changed((std::istreambuf_iterator<char>(changedCard)), std::istreambuf_iterator<char>());
  EXPECT_NE(changed.find("N:Mama Mia"), std::string::npos) << changed;
}

TEST_F(Dorsan03, PicturesAndRingTonesGoUpAsObjects) {
  StartPhone();
  const std::string gif = std::string("GIF89a") + std::string(3000, '\x5A');
  auto Logo = [&](const char* fileName) {
    LogoRecord logo{};
    logo.data = static_cast<uint8_t*>(std::malloc(gif.size()));
    std::memcpy(logo.data, gif.data(), gif.size());
    logo.dataLength = static_cast<int32_t>(gif.size());
    std::strcpy(logo.fileName, fileName);
    PhoneRequest r{};
    r.logo = &logo;
    DriverResult result = driver->execute(CMD_WRITE_LOGO, &r);
    EXPECT_EQ(logo.data, nullptr);  // freed on every path
    return result;
  };
  CNoteList tune;
  for (int i = 0; i < 50; ++i) {
    MelodyNote n;
    n.Set(1 + i % 12, 5, 8, 0);
    tune.AddNote(n);
  }
  std::strcpy(tune.name, "Tune");
  auto Ringtone = [&] {
    PhoneRequest r{};
    r.noteList = &tune;
    return driver->execute(CMD_WRITE_RINGTONE, &r);
  };

  OpenDriver(500);
  ASSERT_EQ(Logo("Flower.gif"), RES_OK);
  EXPECT_EQ(File("Picture.gif"), gif);
  ASSERT_EQ(Ringtone(), RES_OK);
  auto emy = File("Tune.emy");
  ASSERT_TRUE(emy);
  EXPECT_EQ(emy->substr(0, 35), "BEGIN:EMELODY\r\nVERSION:1.0\r\nMELODY:");
  EXPECT_EQ(emy->substr(emy->size() - 13), "\r\nEND:EMELODY");
  // A refused PUT is a failed upload.
  sim->AddFault({FaultKind::Error, "OBEX:PUT", 0, 2, 0, "\xC3"});
  EXPECT_EQ(Logo("Flower.gif"), RES_WRITE_FAILED);
  EXPECT_EQ(Ringtone(), RES_WRITE_FAILED);
  sim->ClearFaults();
  // AT still works after the uploads.
  PhonebookList sm;
  EXPECT_EQ(ReadRange(MEM_SM, sm), RES_OK);
  FreePhonebookList(sm);
  driver.reset();
  sim->Stop();

  // Models 140 and 141 keep the picture's own name and take no ring tone.
  StartPhone();
  OpenDriver(140);
  ASSERT_EQ(Logo("Flower.gif"), RES_OK);
  EXPECT_EQ(File("Flower.gif"), gif);
  EXPECT_FALSE(File("Picture.gif"));
  EXPECT_EQ(Ringtone(), RES_NOT_SUPPORTED);
  EXPECT_FALSE(File("Tune.emy"));
}

// A phone that does not switch, or stops answering in OBEX mode: the
// request fails, and the next one switches again and succeeds.
TEST_F(Dorsan03, FailedSwitchesAndTransfersFailAndTheNextRequestSwitchesAgain) {
  // Only the failing requests wait on the fast clock: the ones that must
  // succeed keep real time-outs, which a busy machine never runs out.
  const struct {
    const char* what;
    Fault fault;
    const char* told = "";  // what the failure note says after the port
  } cases[] = {
      {"never answers CONNECT", {FaultKind::Silence, "*EOBEX", 0, 1}, "the phone did not switch to OBEX (AT*EOBEX got no CONNECT)"},
      {"refuses the switch", {FaultKind::Error, "*EOBEX", 0, 1}, "the phone refused the switch to OBEX (AT*EOBEX answered ERROR)"},
      {"answers garbage", {FaultKind::Error, "*EOBEX", 0, 1, 0, "\r\n#?!\r\n"}, "the phone did not switch to OBEX"},
      {"silent in OBEX mode", {FaultKind::Silence, "OBEX:GET", 1, 1}},
      // The info, then the first part of the phonebook; the second is cut.
      {"download cut short", {FaultKind::ShortAnswer, "OBEX:GET", 2, 1, 0, {}, 40}},
  };
  StartPhone();
  OpenDriver(500);
  const size_t entries = sim->State().phonebooks.at("ME").entries.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim->AddFault(c.fault);
    const size_t switches = Count(ToPhone(), "AT*EOBEX");
    platform::ClearPortOpenFailure();
    PhonebookList me;
    {
      testsupport::ScaledTimeouts scaled;
      EXPECT_EQ(ReadRange(MEM_ME, me), RES_WRITE_FAILED);
    }
    EXPECT_EQ(me.head, nullptr);  // nothing of a failed download is handed over
    if (*c.told) {
      // The port and the reason, for the "No connection" the user is shown.
      const std::string note = platform::PortOpenFailureNote();
      EXPECT_NE(note.find(sim->LinkPath() + ": " + c.told), std::string::npos) << note;
    }
    sim->ClearFaults();
    ASSERT_EQ(ReadRange(MEM_ME, me), RES_OK);
    size_t n = 0;
    for (PhonebookRecord* r = me.head; r; r = r->next) ++n;
    EXPECT_EQ(n, entries);
    FreePhonebookList(me);
    EXPECT_EQ(Count(ToPhone(), "AT*EOBEX"), switches + 2);
  }
  // A write that cannot switch fails and leaves the record as it was.
  sim->AddFault({FaultKind::Silence, "*EOBEX", 0, 1});
  PhonebookRecord added = Entry(MEM_ME, 0, u"Neu", "+4930777");
  {
    testsupport::ScaledTimeouts scaled;
    EXPECT_EQ(Write(&added), RES_WRITE_FAILED);
  }
  EXPECT_EQ(added.luid[0], 0);
  EXPECT_EQ(Write(&added), RES_OK);
  EXPECT_NE(added.luid[0], 0);
  EXPECT_EQ(Write(nullptr), RES_OK);
}

// A phone whose phonebook object ends before the Length it announced, or
// inside a card: the read fails with nothing handed over, and the next whole
// object reads whole.
TEST_F(Dorsan03, APhonebookShorterThanItsLengthIsNoPhonebook) {
  StartPhone();
  OpenDriver(500);
  const size_t entries = sim->State().phonebooks.at("ME").entries.size();
  ASSERT_GE(entries, 3u);
  for (bool insideCard : {false, true}) {
    SCOPED_TRACE(insideCard ? "ends inside a card" : "ends after a card");
    sim->Access([&](phonesim::CommandInterpreter& p) {
      p.State().irmc.shortObjectCards = 2;
      p.State().irmc.shortObjectCutsCard = insideCard;
    });
    PhonebookList me;
    EXPECT_EQ(ReadRange(MEM_ME, me), RES_WRITE_FAILED);
    EXPECT_EQ(me.head, nullptr);
  }
  sim->Access([](phonesim::CommandInterpreter& p) {
    p.State().irmc.shortObjectCards = -1;
    p.State().irmc.lengthHeader = true;  // a whole object with its Length
  });
  PhonebookList me;
  ASSERT_EQ(ReadRange(MEM_ME, me), RES_OK);
  size_t n = 0;
  for (PhonebookRecord* r = me.head; r; r = r->next) ++n;
  EXPECT_EQ(n, entries);
  FreePhonebookList(me);
}

// The line hangs up in the middle of the phonebook download: the read ends
// as not connected with nothing handed over, on the driver's commands and
// on the IrMC object alike. The transfer is marked cut before its wait
// ends (it is so when the link's end is told, which comes before), so the
// read never takes the pause of a failed send: with the clock slowed so
// that the pause would last 100 s, the read still ends.
TEST_F(Dorsan03, HangUpMidTransferEndsItAsNotConnected) {
  const struct {
    const char* what;
    size_t keepBytes;
  } drops[] = {{"inside a packet", 40}, {"after a whole packet", 100000}};
  for (const auto& d : drops) {
    SCOPED_TRACE(d.what);
    StartPhone();
    OpenDriver(500);
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_events.clear();
    }
    // The info, then the first part of the phonebook; the second is cut.
    sim->AddFault({FaultKind::LinkDrop, "OBEX:GET", 2, 1, 600000, {}, d.keepBytes});
    dObex* obex = nullptr;
    ASSERT_EQ(driver->control(CTL_GET_OBEX, reinterpret_cast<intptr_t>(&obex)), 1);
    g_obex = obex;
    g_cutWhenToldClosed = -1;
    g_scaleAtTotal = 100;
    PhonebookList me;
    std::atomic<bool> returned{false};
    DriverResult result = RES_OK;
    std::thread reader([&] {
      result = ReadRange(MEM_ME, me);
      returned = true;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return returned.load(); }));
    reader.join();
    g_scaleAtTotal = 0;
    platform::Clock::SetScale(0.05);
    EXPECT_EQ(Events(EV_PB_STATUS, EVF_TOTAL), 1);  // the download had begun
    EXPECT_EQ(result, RES_NOT_CONNECTED);
    EXPECT_EQ(me.head, nullptr);
    EXPECT_EQ(Events(EV_LINK_CLOSED, EVF_UNSOLICITED), 1);
    EXPECT_EQ(g_cutWhenToldClosed, 1);
    g_obex = nullptr;
    EXPECT_EQ(ReadRange(MEM_ME, me), RES_NOT_CONNECTED);
    driver->endSession();
    driver.reset();
    sim->Stop();
  }

  StartPhone();
  Profile(500);
  phone = std::make_unique<CPhoneInterfaceImpl>(&profile);
  ASSERT_EQ(phone->Open(CONNECTION_CABLE, profile.PortName, 1), 1);
  std::unique_ptr<CIrmcSync> sync(phone->CreateIrmcSync(0));
  ASSERT_TRUE(sync);
  ASSERT_EQ(sync->Connect(nullptr, 0), 1);
  sim->AddFault({FaultKind::LinkDrop, "OBEX:GET", 1, 1, 600000, {}, 40});
  IrmcInfo info;
  ASSERT_EQ(sync->GetInfo(IRMC_PHONEBOOK, &info), 1);
  EXPECT_EQ(sync->ReadAll(IRMC_PHONEBOOK, [](const char*) { return 1; }), 0);
  EXPECT_EQ(sync->Disconnect(), 1);
  sync.reset();
  phone.reset();
}

TEST_F(Dorsan03, CallsWithTheVendorCommands) {
  StartPhone();
  OpenDriver(500);
  PhonebookRecord number{};
  std::strcpy(number.number, "+49301234567");
  PhoneRequest dial{};
  dial.phonebookRecord = &number;
  ASSERT_EQ(driver->execute(CMD_DIAL, &dial), RES_OK);
  EXPECT_TRUE(sim->GetTranscript().WaitFor(Direction::ToPhone, "AT*EVD=\"+49301234567\"\r\n", 20000));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return sim->Call() != phonesim::CallState::Idle; }));
  ASSERT_EQ(driver->execute(CMD_HANGUP, nullptr), RES_OK);
  EXPECT_NE(ToPhone().find("AT*EVH\r\n"), std::string::npos);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return sim->Call() == phonesim::CallState::Idle; }));
  // A number that would add a command never reaches the phone.
  std::strcpy(number.number, "+4930\";+CFUN=0");
  EXPECT_EQ(driver->execute(CMD_DIAL, &dial), RES_WRITE_FAILED);

  sim->IncomingCall("+491701234567");
  ASSERT_TRUE(testsupport::WaitUntil([&] { return sim->Call() == phonesim::CallState::Ringing; }));
  ASSERT_EQ(driver->execute(CMD_ANSWER, nullptr), RES_OK);
  EXPECT_NE(ToPhone().find("AT*EVA\r\n"), std::string::npos);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return sim->Call() == phonesim::CallState::Active; }));
  ASSERT_EQ(driver->execute(CMD_HANGUP, nullptr), RES_OK);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return sim->Call() == phonesim::CallState::Idle; }));
  EXPECT_EQ(ToPhone().find("CFUN"), std::string::npos);
  driver.reset();

  // Over Bluetooth the number is typed on the keypad, with a pause by its
  // length; models 140 and 141 dial with ATD.
  const struct {
    int model;
    int32_t connection;
    const char* number;
    const char* sent;
  } cases[] = {
      {500, CONNECTION_BLUETOOTH, "1234567", "AT+CKPD=\"1234567S\",,4\r\n"},
      {500, CONNECTION_BLUETOOTH, "+4930123", "AT+CKPD=\"4930123S\"\r\n"},
      {140, CONNECTION_CABLE, "+4930123", "ATD+4930123;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    OpenDriver(c.model, c.connection);
    std::strcpy(number.number, c.number);
    ASSERT_EQ(driver->execute(CMD_DIAL, &dial), RES_OK);
    EXPECT_TRUE(sim->GetTranscript().WaitFor(Direction::ToPhone, c.sent, 20000));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return sim->Call() != phonesim::CallState::Idle; }));
    EXPECT_EQ(driver->execute(CMD_HANGUP, nullptr), RES_OK);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return sim->Call() == phonesim::CallState::Idle; }));
    driver.reset();
  }
  EXPECT_NE(ToPhone().find("AT+CKPD=\"0\",15\r\n"), std::string::npos);
}

}  // namespace
