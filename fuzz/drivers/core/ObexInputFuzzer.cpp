// dObex's byte input and response reading over whatever a phone may send:
// the fuzz input is cut into the answers to a connect, a phonebook stream,
// a GET into the reply and an IrMC PUT.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/core/dObex.h"
#include "platform/core/Clock.h"

namespace {

const uint8_t* g_data;
size_t g_size;
size_t g_at;
dObex* g_client;

// Each answer takes a length byte from the input, then that many bytes.
bool Send(const uint8_t*, int32_t) {
  if (g_at >= g_size) return false;
  size_t n = g_data[g_at++];
  n = n * 32 + 3;
  bool complete = false;
  for (size_t i = 0; i < n && g_at < g_size; ++i)
    if (g_client->putByte(g_data[g_at++])) complete = true;
  return complete;
}
bool Enter() { return true; }
void Leave() {}
int Card(const char* card) {
  volatile char first = card[0];
  (void)first;
  return 1;
}

}  // namespace

// A failed send waits a second before it gives up: not in fuzz time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Clock::SetScale(0.00001);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_data = data;
  g_size = size;
  g_at = 0;
  dObex client;
  g_client = &client;
  client.setSendFunction(&Send);
  client.setEnterFunction(&Enter);
  client.setLeaveFunction(&Leave);
  client.setVCardCallback(&Card);
  client.connect(1);
  uint8_t* reply = nullptr;
  int32_t length = 0;
  client.setMode(OBEX_MODE_STREAM, nullptr);
  client.getNarrow("telecom/pb.vcf", &reply, &length);
  client.setMode(OBEX_MODE_GET, nullptr);
  if (client.getNarrow("telecom/pb/info.log", &reply, &length) && (length < 0 || reply[length] != 0)) __builtin_trap();
  client.setMode(OBEX_MODE_IRMC_PUT, nullptr);
  static const uint8_t card[] = "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n";
  client.putNarrow("telecom/pb/luid/.vcf", card, sizeof card - 1, &reply, &length);
  client.disconnect();
  return 0;
}
