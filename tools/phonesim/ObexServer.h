#pragma once
// The phone's OBEX server: OpenOBEX in server mode on a transport of our
// own that takes the link's bytes as they come and hands its packets back,
// serving the IrMC object store. Requests are cut into packets here only to
// apply the scripted faults to one exchange ("OBEX:GET", "OBEX:PUT",
// "OBEX:CONNECT", "OBEX:DISCONNECT", "OBEX:ABORT"): silence, an answer cut
// short, a refusal (Error with the response code as its first byte) and a
// link drop after keepBytes of the answer.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tools/phonesim/FaultScript.h"
#include "tools/phonesim/PhoneState.h"

struct obex;
struct obex_object;

namespace phonesim {

class ObexServer {
 public:
  // faults may be null. The state outlives the server.
  ObexServer(PhoneState& state, FaultScript* faults);
  ~ObexServer();
  ObexServer(const ObexServer&) = delete;
  ObexServer& operator=(const ObexServer&) = delete;

  struct Step {
    size_t used = 0;       // bytes taken from the input
    bool done = false;     // DISCONNECT answered, or bytes that are no OBEX packet (left unused)
    bool dropLink = false; // a fault hangs up the link after the output
    uint32_t downMs = 0;
  };
  Step Feed(std::string_view input, std::string& output);

  // Largest request packet taken (the client may not send more).
  static constexpr int kReceiveMtu = 8192;

 private:
  struct Handle;
  void Restart();
  void Serve(std::string_view packet, std::string& output);
  static void OnEvent(obex* handle, obex_object* object, int mode, int event, int command, int response);
  void Request(obex_object* object, int command);

  PhoneState& state_;
  FaultScript* faults_;
  std::unique_ptr<Handle> handle_;
  std::string pending_;  // a request packet not yet whole
  bool disconnected_ = false;
  bool atStart_ = true;  // nothing but line ends since the switch
  bool getContinues_ = false;  // the last answer continued a GET
};

}  // namespace phonesim
