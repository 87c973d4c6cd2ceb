// Arbitrary bytes from the line into the phone's command interpreter: it
// must never crash or hang, whatever the client sends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/phonesim/CommandInterpreter.h"

using namespace phonesim;

namespace {

PhoneState SmallPhone() {
  PhoneState state = PhoneState::Default();
  state.phonebooks["SM"].size = 10;
  state.phonebooks["SM"].entries[1] = {1, "+491701234567", 145, u"Alice@Home"};
  state.phonebooks["SM"].entries[2] = {2, "0301234", 129, u"Ирина"};
  state.messageCapacity["SM"] = 5;
  state.messages.push_back({"SM", 1, 0, "0791947101670000040C9194711032547600004250102143650005C8309BFD06"});
  state.messages.push_back({"SM", 2, 2, "0011000B811007214365F70000A705C8309BFD06"});
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CommandInterpreter phone(SmallPhone());
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte picks where the input is split and which network event
  // comes between the parts, so that state left by one part meets the next.
  size_t split = size ? data[0] % (size + 1) : 0;
  phone.Feed(input.substr(0, split));
  switch (size ? data[0] & 7 : 0) {
    case 1: phone.IncomingCall("+491701234567", 0, 1000, 0); break;
    case 2: phone.IncomingSmsText("Vodafone", u"Hallo"); break;
    case 3: phone.FarEndAnswers(); break;
    case 4: phone.FarEndHangsUp(); break;
    case 5: phone.StatusReport(1, 0); break;
    case 6: phone.LinkLost(); break;
    default: break;
  }
  phone.Tick(5000);
  phone.Feed(input.substr(split));
  phone.TakeOutput();
  return 0;
}
