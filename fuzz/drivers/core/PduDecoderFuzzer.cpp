// The SMS PDU decoder over arbitrary TPDUs and listed PDUs, and the encoder
// over whatever record the decoder left.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "drivers/core/SmsPdu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that any read past the PDU is caught.
  std::vector<uint8_t> pdu(data, data + size);
  SmsRecord record{};
  DecodePdu(pdu.empty() ? nullptr : pdu.data(), pdu.size(), record);
  if (record.textLength < 0 || record.textLength > static_cast<int>(kSmsTextMax)) __builtin_trap();
  // The same bytes as a phone lists them, service-centre part first.
  SmsRecord listed{};
  DecodePduWithServiceCentre(pdu.empty() ? nullptr : pdu.data(), pdu.size(), listed);
  if (listed.textLength < 0 || listed.textLength > static_cast<int>(kSmsTextMax)) __builtin_trap();
  std::memcpy(record.destination, record.otherParty, sizeof record.destination);
  uint8_t out[kMaxPduBytes];
  int tpdu = 0;
  EncodeSubmitPdu(record, out, sizeof out, &tpdu);
  return 0;
}
