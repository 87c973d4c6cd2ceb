// The contacts index on a store of a few thousand contacts: the rebuild at
// a first start, and the caller look-ups the frame makes per call.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/common/CContactIndex.h"
#include "platform/core/Text.h"
#include "platform/pim/ContactProperties.h"
#include "platform/pim/ContactStore.h"

namespace {
double MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

int main() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kalumo-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return 1;
  setenv("KALUMO_HOME", tmpl.c_str(), 1);
  const int kContacts = 3000;
  pim::ContactStore store;
  if (!store.Open()) return 1;
  auto t = std::chrono::steady_clock::now();
  for (int i = 0; i < kContacts; ++i) {
    pim::ContactItem c;
    c.SetById(pim::prop::LastName, platform::FormatText(u"Name%d", i));
    c.SetById(pim::prop::FirstName, u"First");
    c.SetById(pim::prop::MobileTelephoneNumber, platform::FormatText(u"+49 170 %07d", i * 7919 % 10000000));
    c.SetById(pim::prop::HomeTelephoneNumber, platform::FormatText(u"030 %07d", i * 104729 % 10000000));
    store.CreateContact(c);
  }
  std::printf("create %d contacts: %.1f ms\n", kContacts, MsSince(t));

  CContactIndex index;
  t = std::chrono::steady_clock::now();
  index.Open();
  std::printf("first open (rebuild): %.1f ms\n", MsSince(t));
  CContactIndex again;
  t = std::chrono::steady_clock::now();
  again.Open();
  std::printf("second open (file current): %.1f ms\n", MsSince(t));

  const int kLookups = 2000;
  int found = 0;
  t = std::chrono::steady_clock::now();
  for (int i = 0; i < kLookups; ++i) {
    platform::WString name;
    if (again.FindNameForNumber(platform::FormatText(u"0170 %07d", i * 7919 % 10000000), name, 0)) ++found;
  }
  double ms = MsSince(t);
  std::printf("%d look-ups (%d found): %.3f ms each\n", kLookups, found, ms / kLookups);
  std::filesystem::remove_all(tmpl);
  return 0;
}
