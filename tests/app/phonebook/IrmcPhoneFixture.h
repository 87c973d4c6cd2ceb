#pragma once
// The phone's contact list over IrMC against the simulated phone, through
// either IrMC object: the driver's OBEX session on the serial link, or the
// library's OpenOBEX client on a socketpair to the phone's OBEX server.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "app/phonebook/CIrmcPhonebookStore.h"
#include "drivers/core/dObex.h"
#include "drivers/core/dRegKey.h"
#include "phone/CIrmcSync.h"
#include "tests/drivers/core/ObexSerialLink.h"
#include "tests/phone/PhoneInterfaceFixture.h"
#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/IrmcStore.h"
#include "tools/phonesim/ObexSocketServer.h"
#include "tools/phonesim/PhoneSim.h"

namespace testsupport {

enum class IrmcVariant { Driver, Library };

inline std::string IrmcVariantName(const ::testing::TestParamInfo<IrmcVariant>& info) {
  return info.param == IrmcVariant::Driver ? "Driver" : "Library";
}

// A phone whose phone memory holds entries (location, name, number), with
// the "irmc" members given.
inline std::string IrmcPhoneJson(const std::string& entries, const std::string& irmc = "", int size = 50) {
  return R"({"identity": {"manufacturer": "Kalumo", "model": "KP-200", "imei": "356938035643809"},
  "phonebook": {"ME": {"size": )" + std::to_string(size) + R"(, "text_length": 40, "entries": [)" + entries +
         R"(]}}, "irmc": {"packet_size": 2048, "database_id": "DB-1")" + irmc + "}}";
}

inline std::string IrmcEntry(int location, const std::string& name, const std::string& number) {
  return R"({"index": )" + std::to_string(location) + R"(, "name": ")" + name + R"(", "number": ")" + number + R"("})";
}

class IrmcPhoneFixture : public PhoneInterfaceFixture, public ::testing::WithParamInterface<IrmcVariant> {
 protected:
  void SetUp() override {
    PhoneInterfaceFixture::SetUp();
    platform::Clock::SetScale(0.05);
  }
  void TearDown() override {
    StopPhone();
    PhoneInterfaceFixture::TearDown();
  }

  void StopPhone() {
    socketServer.reset();
    link.reset();
    clientEnd.reset();
    phone.reset();
    sim.reset();
  }

  // The phone and the phone interface; then NewSync() gives IrMC objects.
  void StartPhone(const std::string& json) {
    std::string error;
    sim = phonesim::PhoneSim::FromJson(json, &error);
    ASSERT_TRUE(sim) << error;
    ASSERT_TRUE(sim->Start(&error)) << error;
    ConnectPhone();
  }

  // A new line to the phone, after a link drop: its new pty, or a new
  // socketpair to its OBEX server.
  void ConnectAgain() {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return sim->LinkUp(); }));
    socketServer.reset();
    link.reset();
    clientEnd.reset();
    phone.reset();
    ConnectPhone();
  }

  void ConnectPhone() {
    profile.IrmcCapable = 1;
    profile.IrmcViaDriver = GetParam() == IrmcVariant::Driver ? 1 : 0;
    if (GetParam() == IrmcVariant::Driver) {
      link = std::make_unique<ObexSerialLink>(session);
      ASSERT_TRUE(link->Open(sim->LinkPath()));
      fakedriver::g_script.obexSession = reinterpret_cast<intptr_t>(&session);
    } else {
      int fds[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
      socketServer = std::make_unique<phonesim::ObexSocketServer>(*sim);
      ASSERT_TRUE(socketServer->Start(fds[0]));
      clientEnd.reset(new int(fds[1]));
      dRegKey key(u"SOFTWARE\\Kelto\\Dorsan\\IrMC");
      key.setString(u"Transport", u"descriptor");
      key.setDword(u"Descriptor", static_cast<uint32_t>(fds[1]));
    }
    OpenWith(11);
  }

  CIrmcSync* NewSync() { return phone->CreateIrmcSync(0); }

  // A store over a new IrMC object, opened.
  std::unique_ptr<CIrmcPhonebookStore> OpenStore() {
    auto store = std::make_unique<CIrmcPhonebookStore>();
    store->SetIrmcSync(NewSync());
    EXPECT_TRUE(store->Open());
    return store;
  }

  phonesim::PhoneState State() const { return sim->State(); }
  void Change(const std::function<void(phonesim::PhoneState&)>& fn) {
    sim->Access([&](phonesim::CommandInterpreter& p) { fn(p.State()); });
  }

  std::unique_ptr<phonesim::PhoneSim> sim;
  dObex session;
  std::unique_ptr<ObexSerialLink> link;
  std::unique_ptr<phonesim::ObexSocketServer> socketServer;
  struct CloseFd {
    void operator()(int* fd) const {
      ::close(*fd);
      delete fd;
    }
  };
  std::unique_ptr<int, CloseFd> clientEnd;
};

}  // namespace testsupport
