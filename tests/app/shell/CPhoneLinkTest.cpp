/*
 * Drives the phone link against a fake connection manager whose phone records each command, so the
 * tests can check what was sent and in which order. The fixture gives the link a new manager. A
 * test that needs a phone then calls Attach, which opens a profile and makes its phone and
 * settings the current global ones. Cases are chosen by changing profile fields and registry
 * values, since the link consults both. The last test sends a call event from a second thread and
 * runs the message loop until the frame has seen it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell/CPhoneClient.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "phone/CConnectionManager.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/core/Registry.h"
#include "platform/core/Thread.h"
#include "platform/ui/Application.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/app/shell/FakePhone.h"
#include "tests/platform/text/TextFileFixtures.h"

namespace {

// Writes its id into a shared vector on each profile change, so the vector shows the order in
// which clients were told. A null name makes it decline the lookup, which passes the question to
// the next client.
class Client : public CPhoneClient {
 public:
  Client(std::vector<int>* order, int id, const char16_t* name = nullptr) : order_(order), id_(id), name_(name) {}
  void OnProfileChanged() override {
    CPhoneClient::OnProfileChanged();
    order_->push_back(id_);
  }
  bool GetNameForNumber(char16_t* name, const char16_t*) override {
    if (!name_) return false;
    platform::CopyText(name, kNameUnits, name_);
    return true;
  }

 private:
  // Borrowed: the vector must outlive the client, so the test declares it first.
  std::vector<int>* order_;
  int id_;
  const char16_t* name_;
};

class CPhoneLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The link takes ownership. This pointer only observes, and must not be used once the link has
    // adopted another manager.
    manager_ = new FakeManager;
    link_.AdoptManager(manager_);
  }
  // Kept apart from SetUp because some tests check the state before a profile is attached.
  void Attach() { ASSERT_TRUE(link_.OpenProfile(u"\\My Documents\\book")); }
  static void SetDword(const char16_t* key, const char16_t* name, uint32_t v) {
    auto& reg = platform::Registry::Instance();
    EXPECT_EQ(reg.SetDword(*reg.CreateKey(key), name, v), platform::RegResult::Ok);
  }
  CPhoneLink link_;
  FakeManager* manager_;
};

TEST_F(CPhoneLinkTest, AttachingTellsEveryClientInOrder) {
  std::vector<int> order;
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 11; ++i) {
    clients.push_back(std::make_unique<Client>(&order, i, i == 3 ? u"Third" : i == 5 ? u"Fifth" : nullptr));
    link_.AddClient(clients.back().get());  // the eleventh is ignored
  }
  EXPECT_EQ(g_pPhone, nullptr);
  Attach();
  // Eleven clients were added but only ids 0 to 9 report, so the link holds ten at most.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(g_pPhone, manager_->phone);
  EXPECT_EQ(g_pProfile, &manager_->profile);
  EXPECT_EQ(g_pActivePhoneLink, &link_);
  EXPECT_EQ(manager_->phone->callback, &PhoneEventCallback);

  platform::WString name;
  // Clients 3 and 5 both know a name; the one added earlier wins.
  EXPECT_TRUE(link_.GetNameForNumber(name, u"123"));
  EXPECT_EQ(name, u"Third");  // the first that answers

  // Cancelling through a client goes by way of the link to the phone, where it is the last command
  // recorded.
  clients[0]->Cancel();
  EXPECT_EQ(manager_->phone->calls.back(), "Abort");
}

TEST_F(CPhoneLinkTest, DialsAValidNumberInADialSession) {
  Attach();
  ASSERT_TRUE(link_.Dial(u"+49170123456"));
  EXPECT_EQ(manager_->phone->dialled, "+49170123456");
  // The second number of Begin is the length of the phone number plus one: 12 characters give 13,
  // and "112" further down gives 4.
  EXPECT_EQ(manager_->phone->calls, (std::vector<std::string>{"Begin 3 13", "Dial", "End"}));

  struct Case {
    // Refused are an empty number, characters outside a dial string, a line break, digits that are
    // not ASCII, and a run of plain digits that fails by its length alone.
    const char16_t* number;
  } refused[] = {{u""}, {u"123;+CFUN=0"}, {u"12\r\nATH"}, {u"\u0661\u0662"}, {u"0123456789012345678901234567890123456789012345678"}};
  for (const auto& c : refused) {
    manager_->phone->calls.clear();
    EXPECT_FALSE(link_.Dial(c.number));
    EXPECT_TRUE(manager_->phone->calls.empty());  // no phone command at all
  }
  // A session that does not begin gets neither Dial nor End, so End is sent only to match a
  // successful Begin.
  manager_->phone->beginResult = 0;
  manager_->phone->calls.clear();
  EXPECT_FALSE(link_.Dial(u"112"));
  EXPECT_EQ(manager_->phone->calls, (std::vector<std::string>{"Begin 3 4"}));
}

TEST_F(CPhoneLinkTest, BluetoothHandsetGetsTheLinkBackAfterDialling) {
  Attach();
  manager_->profile.ConnectionType = CONNECTION_BLUETOOTH;
  SetDword(u"SOFTWARE\\KELTO\\Dialer\\Bluetooth", u"handset", 1);
  ASSERT_TRUE(link_.Dial(u"112"));
  EXPECT_EQ(manager_->phone->calls.back(), "Close");
  manager_->phone->calls.clear();
  // The handset value is still 1 here, but it has no effect on a cable: the session ends normally
  // and the link stays open.
  manager_->profile.ConnectionType = CONNECTION_CABLE;
  ASSERT_TRUE(link_.Dial(u"112"));
  EXPECT_EQ(manager_->phone->calls.back(), "End");
  // The registry outlives this test, so the value is switched off again.
  SetDword(u"SOFTWARE\\KELTO\\Dialer\\Bluetooth", u"handset", 0);
}

TEST_F(CPhoneLinkTest, CapabilitiesFollowTheProfile) {
  // Even CAP_ALWAYS gives 0 until a profile is attached.
  EXPECT_EQ(link_.HasCapability(CAP_ALWAYS), 0);  // nothing attached
  Attach();
  PhoneProfile& p = manager_->profile;
  p.ConnectionType = CONNECTION_IRCOMM;
  // The odd values show what is passed through. The 3 and the 5 come back unchanged, while the 2
  // of IrmcCapable never appears as a result, so callers should test for non-zero and not for 1.
  p.RingtoneUpload = 3;
  p.LogoUpload = 0;
  p.DriverFlag = 1;
  p.NoPhoneMemory = 0;
  p.IrmcCapable = 2;
  p.MultiFieldEntries = 1;
  p.IrmcOption2 = 1;
  p.RingtoneDownload = 0;
  p.LogoDownload = 5;
  struct Case {
    int kind;
    int result;
  } cases[] = {{1, 1}, {2, 3}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 0}, {8, 1}, {9, 1}, {10, 0}, {11, 5}, {12, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(link_.HasCapability(c.kind), c.result) << c.kind;
  for (int32_t type : {CONNECTION_CABLE, CONNECTION_BLUETOOTH}) {
    p.ConnectionType = type;
    EXPECT_EQ(link_.HasCapability(CAP_INFRARED), 0);
  }
  // This field works in reverse: 1 takes the capability away.
  p.NoPhoneMemory = 1;
  EXPECT_EQ(link_.HasCapability(CAP_PHONE_MEMORY), 0);

  // Kind 0 is a valid answer, for models 100 and 110, so an unknown model such as 201 has to
  // return -1.
  struct Logo {
    int32_t model;
    int kind;
  } logos[] = {{100, 0}, {110, 0}, {101, 5}, {105, 6}, {140, 9}, {500, 8}, {501, 8}, {800, 3}, {802, 3}, {201, -1}};
  for (const auto& l : logos) {
    p.ProfileID = l.model;
    EXPECT_EQ(link_.GetLogoKind(), l.kind) << l.model;
  }
}

TEST_F(CPhoneLinkTest, LinkOnDemandByConnectionType) {
  Attach();
  PhoneProfile& p = manager_->profile;
  // The profile says on and the registry says off, so the result shows which of the two was read.
  // The out value is the opposite of the result, and a null pointer for it is accepted.
  p.LinkOnDemand = 1;
  SetDword(u"SOFTWARE\\Kelto\\Dorsan", u"LinkOnDemand", 0);
  int explicitConnect = -1;
  p.ConnectionType = CONNECTION_CABLE;
  EXPECT_FALSE(link_.GetLinkOnDemand(&explicitConnect));  // the registry decides
  EXPECT_EQ(explicitConnect, 1);
  p.ConnectionType = CONNECTION_IRCOMM;
  SetDword(u"SOFTWARE\\Kelto\\Dorsan", u"LinkOnDemand", 0);
  EXPECT_TRUE(link_.GetLinkOnDemand(&explicitConnect));  // infrared: the profile's byte
  EXPECT_EQ(explicitConnect, 0);
  EXPECT_TRUE(link_.GetLinkOnDemand(nullptr));

  EXPECT_FALSE(link_.SetLinkOnDemand(false));  // not for infrared
  EXPECT_EQ(manager_->saves, 0);
  p.ConnectionType = CONNECTION_BLUETOOTH;
  // Outside infrared the switch is stored twice, by one save of the profile and as 1 in the
  // registry.
  EXPECT_TRUE(link_.SetLinkOnDemand(true));
  EXPECT_EQ(manager_->saves, 1);
  EXPECT_TRUE(link_.GetLinkOnDemand(&explicitConnect));
  uint32_t v = 0;
  auto& reg = platform::Registry::Instance();
  EXPECT_EQ(reg.GetDword(*reg.OpenKey(u"SOFTWARE\\Kelto\\Dorsan"), u"LinkOnDemand", &v), platform::RegResult::Ok);
  EXPECT_EQ(v, 1u);

  EXPECT_TRUE(link_.SetAutoDownloadSms(true));
  EXPECT_EQ(p.NewMessageIndication, 1);
  EXPECT_TRUE(link_.GetAutoDownloadSms());
  // A settings file that was not written keeps the switch as the file has it.
  manager_->saveFails = true;
  EXPECT_FALSE(link_.SetAutoDownloadSms(false));
  EXPECT_TRUE(link_.GetAutoDownloadSms());
}

// A link that has no manager reports failure from each of these calls instead of reaching through
// a null pointer.
TEST_F(CPhoneLinkTest, WithoutManagerOrSettingsEverythingFails) {
  CPhoneLink bare;
  EXPECT_FALSE(bare.OpenProfile(u"x"));
  EXPECT_FALSE(bare.IsConnected());
  EXPECT_FALSE(bare.Connect());
  EXPECT_FALSE(bare.Dial(u"112"));
  EXPECT_FALSE(bare.SaveProfile());
  EXPECT_FALSE(bare.LoadAccessLibrary("/nonexistent/Dorsan.so"));
  char code[7];
  EXPECT_FALSE(bare.GetNetworkCode(0, code));
}

TEST_F(CPhoneLinkTest, ConnectRunsAnEmptySessionAndDestructionClearsTheCurrentPointers) {
  Attach();
  manager_->phone->calls.clear();
  EXPECT_TRUE(link_.Connect());
  // Connecting opens a session and ends it at once without a command in between.
  EXPECT_EQ(manager_->phone->calls, (std::vector<std::string>{"Reopen", "Begin 0 0", "End"}));
  {
    // Opening a profile on a second link makes that one current. When it is destroyed the globals
    // become null; they do not fall back to the first link, although that one is still attached.
    CPhoneLink other;
    other.AdoptManager(new FakeManager);
    ASSERT_TRUE(other.OpenProfile(u"y"));
    EXPECT_EQ(g_pActivePhoneLink, &other);
  }
  EXPECT_EQ(g_pPhone, nullptr);  // never a pointer into a destroyed manager
  EXPECT_EQ(g_pProfile, nullptr);
}

TEST_F(CPhoneLinkTest, TheCurrentPhoneIsTheOneTheManagerHoldsNow) {
  Attach();
  // The manager replaces its interface without an attach (settings applied
  // in the dialog, then cancelled).
  RecordingPhone* old = manager_->phone;
  // Only the manager's pointer changes. Since g_pPhone matches it right away, the global must look
  // the phone up through the manager each time and not keep a copy.
  manager_->phone = new RecordingPhone;
  delete old;
  EXPECT_EQ(g_pPhone, manager_->phone);
  EXPECT_EQ(link_.GetPhone(), manager_->phone);
  EXPECT_TRUE(link_.Connect());
  EXPECT_EQ(manager_->phone->calls, (std::vector<std::string>{"Reopen", "Begin 0 0", "End"}));
  // Another manager: nothing is current until its settings are attached.
  link_.AdoptManager(new FakeManager);
  EXPECT_EQ(g_pPhone, nullptr);
  EXPECT_EQ(g_pProfile, nullptr);
  EXPECT_EQ(link_.GetPhone(), nullptr);
  EXPECT_FALSE(link_.IsConnected());
}

TEST_F(CPhoneLinkTest, NetworkCodesNeverCut) {
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  // The first network code is the beginning of the second, so cutting "310 260" by one character
  // would silently name another network.
  std::u16string text = u"[GSM_Countries]\r310,United States,1\r[GSM_Networks]\r\"310 26\",Two\r\"310 260\",Three\r";
  auto bytes = textfixtures::Utf16Bytes(text, false);
  auto host = platform::ResolveDevicePath(u"\\Windows\\GSM_country.txt");
  ASSERT_TRUE(platform::WriteFileAtomically(*host, bytes.data(), bytes.size()));
  Attach();
  // Set before the table is loaded, because loading takes the preset from the profile.
  std::strcpy(manager_->profile.OperatorCode, "310 260");
  ASSERT_TRUE(link_.LoadNetworkTable());
  EXPECT_EQ(platform::WString(link_.GetNetworkTable().Preset()), u"310 260");
  // The callers' buffer fits a three-digit network code.
  char code[CPhoneLink::kNetworkCodeBytes];
  ASSERT_TRUE(link_.GetNetworkCode(0, code));
  EXPECT_STREQ(code, "310 26");
  ASSERT_TRUE(link_.GetNetworkCode(1, code));
  EXPECT_STREQ(code, "310 260");
  EXPECT_FALSE(link_.GetNetworkCode(2, code));
  // "310 260" needs eight bytes with its terminator and "310 26" needs seven, so this buffer is
  // one byte short.
  char narrow[7];
  EXPECT_FALSE(link_.GetNetworkCode(1, narrow, sizeof narrow));  // never cut to "310 26"

  // The preset chooses the whole code, not the first code that begins it.
  ui::Window parent;
  ASSERT_TRUE(parent.Create(u"parent", ui::WS_POPUP, {0, 0, 240, 300}, nullptr, 0));
  ui::ComboBox countries, networks;
  ASSERT_TRUE(countries.Create(ui::WS_CHILD | ui::CBS_DROPDOWNLIST | ui::CBS_SORT, {0, 0, 200, 200}, &parent, 1));
  ASSERT_TRUE(networks.Create(ui::WS_CHILD | ui::CBS_DROPDOWNLIST, {0, 30, 200, 200}, &parent, 2));
  ASSERT_TRUE(link_.FillOperatorCombos(countries, networks));
  // The row's item data is the index into the network table, so the code is looked up without
  // relying on the row's position in the list.
  ASSERT_TRUE(link_.GetNetworkCode(static_cast<int>(networks.GetItemData(networks.GetCurSel())), code));
  EXPECT_STREQ(code, "310 260");
}

// A frame that counts the phone's call-state posts.
class CallFrame : public ui::Window {
 public:
  CallFrame() {
    // Mapped in the constructor, so the handler is in place before the window exists and can
    // receive a post.
    MapMessage(WM_PHONE_CALL_CONNECTED, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
      ++connected;
      return 0;
    });
  }
  std::atomic<int> connected{0};
};

// The reader thread's post of a connected call.
void PostCallConnectedFromAnotherThread(DriverEventCallback callback) {
  DriverEvent e{};
  e.code = EV_CALL_STATE;
  e.flags = EVF_UNSOLICITED | EVF_DATA;
  e.data = 1;
  // join waits until the callback has returned, so the event and the callback can be captured by
  // reference from this stack frame.
  platform::StartThread("reader", [&] { callback(&e); }).join();
}

// The callback is handed to the phone before a frame exists, so it has to find the main window
// when an event arrives, not when the settings are attached.
TEST_F(CPhoneLinkTest, PostsReachTheFrameMadeAfterTheSettingsWereAttached) {
  CPhoneClient client;  // registers the program's callback
  link_.AddClient(&client);
  Attach();  // before there is any frame
  ui::Application app;
  ui::TestDriver driver;
  struct Case {
    bool setBeforeCreate;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setBeforeCreate);
    CallFrame frame;
    // In this order the application is given a frame that has no window yet, so a handle read at
    // this moment would be of no use later.
    if (c.setBeforeCreate) app.SetMainWindow(&frame);
    ASSERT_TRUE(frame.Create(u"Kalumo", ui::WS_POPUP, {0, 0, 240, 294}, nullptr, 0));
    if (!c.setBeforeCreate) app.SetMainWindow(&frame);
    PostCallConnectedFromAnotherThread(manager_->phone->callback);
    // The event is only posted by now; running the loop delivers it. Each pass has a new frame, so
    // its count starts at zero.
    EXPECT_TRUE(driver.RunUntil([&] { return frame.connected > 0; }));
    // The frame is destroyed at the end of this pass, so the application must let go of it first.
    app.SetMainWindow(nullptr);
  }
  EXPECT_TRUE(driver.Failures().empty());
}

}  // namespace
