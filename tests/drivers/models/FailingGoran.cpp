// A stand-in FBUS library that connects and then fails every operation; it
// keeps what the last Connect was given.
#include <cstdio>
#include <string>

#include "platform/fbus/dGoranPhone.h"

namespace {

// Keeps the last Connect's arguments as one string, "connection port", shared by all instances, so
// it can still be read after the phone object is deleted.
std::string g_lastConnect;

class FailingGoran final : public dGoranPhone {
 public:
  int GetMemoryStatus(FbusMemoryStatus*) override { return 0; }
  int GetPhonebookEntry(FbusPhonebookEntry*) override { return 0; }
  int WritePhonebookEntry(FbusPhonebookEntry*) override { return 0; }
  int Reserved4() override { return 0; }
  int Reserved5() override { return 0; }
  int Reserved6() override { return 0; }
  int Reserved7() override { return 0; }
  int Connect(const char* connection, const char16_t* port) override {
    g_lastConnect = connection ? connection : "(null)";
    g_lastConnect += ' ';
    // Each unit is narrowed to one char, which suits ASCII port names; a null port leaves just the
    // trailing space.
    for (; port && *port; ++port) g_lastConnect += char(*port);
    return 1;
  }
  void Disconnect() override {}
};

}  // namespace

extern "C" __attribute__((visibility("default"))) dGoranPhone* dGoranOrdinal30() { return new FailingGoran(); }
// Takes only pointers that dGoranOrdinal30 returned, since the cast relies on that type.
extern "C" __attribute__((visibility("default"))) void dGoranOrdinal31(dGoranPhone* p) {
  delete static_cast<FailingGoran*>(p);
}
// The pointer belongs to g_lastConnect, so copy the text before the next Connect changes it.
extern "C" __attribute__((visibility("default"))) const char* FailingGoranLastConnect() {
  return g_lastConnect.c_str();
}
