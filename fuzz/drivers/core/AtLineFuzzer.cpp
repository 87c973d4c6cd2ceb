// The AT engine's line handling over arbitrary bytes from the phone: the
// first bytes pick the waiting command and the modes, the rest arrive as
// from the serial line and go through assembly, classification and the
// answer parsers into the records of that command.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dATCmd.h"

namespace {

class FuzzEngine : public dATCmd {
 public:
  using dATCmd::dATCmd;
  using dATCmd::Target;
  void Prime(int index, uint8_t flags, const Target& target) {
    std::lock_guard<std::mutex> lock(mutex_);
    commandIndex_ = index;
    waiting_ = true;
    final_ = false;
    rangeMode_ = flags & 1;
    rangeAnswer_ = flags & 2;
    callCommand_ = (flags & 4) ? 33 : -1;
    callState_ = (flags >> 3) & 3;
    target_ = target;
    phoneCharset_ = (flags & 0x20) ? profile_->PhonebookCharSet : "=\"GSM\"";
  }
  void Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = Target{};
    waiting_ = false;
  }
};

const char* const kCharsets[] = {"=\"UCS2\"", "=\"UTF-8\"", "=\"HEX\"", "=\"GSM\""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  PhoneProfile profile{};
  std::strcpy(profile.PhonebookCharSet, kCharsets[data[2] & 3]);
  profile.PhonebookBinary = (data[2] >> 2) & 1;
  profile.Ucs2Active = 1;
  FuzzEngine engine(&profile);

  PhonebookRecord record{};
  PhonebookStatus status{};
  PhonebookList pbList{};
  pbList.first = 1;
  pbList.last = 20;
  SmsRecord sms{};
  SmsList smsList{};
  SmsSettingsRecord settings{};
  OperatorInfo op{};
  float signal = 0;
  FuzzEngine::Target target;
  int index = data[0] % AT_COMMAND_COUNT;
  switch (index) {
    case AT_CPBR: target.status = &status; target.record = &record; target.pbList = &pbList; break;
    case AT_CPBS: target.status = &status; break;
    case AT_CMGL: target.smsList = &smsList; break;
    case AT_CMGR: target.sms = &sms; break;
    case AT_CSCA: target.settings = &settings; break;
    case AT_COPS: case AT_CREG: target.op = &op; break;
    case AT_CSQ: target.signal = &signal; break;
    default: target.storeCount = true; break;
  }
  engine.Prime(index, data[1], target);
  for (size_t i = 3; i < size; ++i) engine.putByte(data[i]);
  engine.Finish();
  FreePhonebookList(pbList);
  FreeSmsList(smsList);
  return 0;
}
