#include "app/phonebook/PhonebookModes.h"

#include "platform/core/Registry.h"

namespace {

constexpr const char16_t* kMainKey = u"SOFTWARE\\Kelto\\Kalumo";

}  // namespace

void PhonebookModes::Read() {
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kMainKey);
  if (!key) return;
  auto take = [&](const char16_t* name, int32_t& member) {
    uint32_t value = 0;
    if (reg.GetDword(*key, name, &value) == platform::RegResult::Ok) member = static_cast<int32_t>(value);
  };
  take(u"PhoneMode", phoneMode);
  take(u"ImpactMode", impactMode);
  take(u"OutLookMode", outlookMode);
  take(u"MediaMode", mediaMode);
  uint32_t shown = 0;
  if (reg.GetDword(*key, u"ShowTheDeleted", &shown) == platform::RegResult::Ok)
    showDeleted = static_cast<int32_t>(shown);
  else
    reg.SetDword(*key, u"ShowTheDeleted", 1);
}

void PhonebookModes::Write() const {
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kMainKey);
  if (!key) return;
  reg.SetDword(*key, u"PhoneMode", static_cast<uint32_t>(phoneMode));
  reg.SetDword(*key, u"ImpactMode", static_cast<uint32_t>(impactMode));
  reg.SetDword(*key, u"MediaMode", static_cast<uint32_t>(mediaMode));
  reg.SetDword(*key, u"OutLookMode", static_cast<uint32_t>(outlookMode));
}

bool IsPhonebookMedia(uint32_t value) { return value == 50 || value == 100 || value == 200 || value == 250; }
