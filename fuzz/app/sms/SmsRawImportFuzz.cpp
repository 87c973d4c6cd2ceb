// Raw message records from another program: any bytes, never a crash; every
// record the store takes goes through the PDU encoder within its bounds.
#include <cstdint>
#include <cstdio>

#include "app/sms/CSmsStore.h"
#include "drivers/core/SmsPdu.h"
#include "fuzz/support/FuzzHome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string host = fuzzsupport::PrepareFuzzHome(u"\\My Documents", u"\\PAVRINXO.DAT");
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  static CSmsStore store;  // built once: it reads the registry
  store.DeleteAll();
  store.ImportRawFile(u"\\PAVRINXO.DAT", 300, true);
  for (const auto& m : store.Messages()) {
    (void)m->GetText();
    SmsRecord record = m->m_record;
    uint8_t pdu[kMaxPduBytes];
    int tpdu = 0;
    EncodeSubmitPdu(record, pdu, sizeof pdu, &tpdu);
  }
  return 0;
}
