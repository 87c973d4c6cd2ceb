// The binary-object engine's reading of an object over arbitrary bytes from
// the phone: the first byte picks the object type, the rest arrive as from
// the serial line (block headers, hex lines, anything else) and the read is
// then finished as after its final response.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driverapi/PhoneProfile.h"
#include "drivers/models/dATCmdSiemens.h"
#include "platform/melody/CNoteList.h"

namespace {

class FuzzEngine : public dATCmdSiemens {
 public:
  using dATCmdSiemens::dATCmdSiemens;
  void Begin(bool picture, LogoRecord* logo, CNoteList* notes) {
    beginObjectRead(picture ? "bmp" : "mid", logo, notes);
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_ = true;
    final_ = false;
  }
  void Finish(LogoRecord* logo) {
    DriverResult result;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      waiting_ = false;
      result = final_ ? static_cast<DriverResult>(result_) : RES_TIMEOUT;
    }
    (void)finishObjectRead(result, logo);  // the fuzzer looks at the record only
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  PhoneProfile profile{};
  FuzzEngine engine(&profile);
  LogoRecord logo{};
  CNoteList notes;
  bool picture = data[0] & 1;
  engine.Begin(picture, &logo, &notes);
  for (size_t i = 1; i < size; ++i) engine.putByte(data[i]);
  engine.Finish(&logo);
  std::free(logo.data);
  return 0;
}
