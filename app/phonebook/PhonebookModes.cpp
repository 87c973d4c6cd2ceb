/*
 * Loads and stores the page's settings as DWORDs under one registry key. Read changes the members
 * in place and Write stores four of them. Both go through CreateKey and give up when it yields no
 * key.
 */
#include "app/phonebook/PhonebookModes.h"

#include "platform/core/Registry.h"

namespace {

constexpr const char16_t* kMainKey = u"SOFTWARE\\Kelto\\Kalumo";

}  // namespace

void PhonebookModes::Read() {
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kMainKey);
  if (!key) return;
  // A value that cannot be read leaves its member alone, so the defaults survive a first run.
  auto read = [&](const char16_t* name, int32_t& member) {
    uint32_t v = 0;
    if (reg.GetDword(*key, name, &v) == platform::RegResult::Ok) member = static_cast<int32_t>(v);
  };
  read(u"PhoneMode", m_nPhoneMode);
  read(u"ImpactMode", m_nImpactMode);
  read(u"OutLookMode", m_nOutlookMode);
  read(u"MediaMode", m_nMediaMode);
  uint32_t shown = 0;
  if (reg.GetDword(*key, u"ShowTheDeleted", &shown) == platform::RegResult::Ok)
    m_bShowTheDeleted = static_cast<int32_t>(shown);
  else  // the default, written for the options dialog; it holds unwritten too
    (void)reg.SetDword(*key, u"ShowTheDeleted", 1);
}

bool PhonebookModes::Write() const {
  auto& reg = platform::Registry::Instance();
  auto key = reg.CreateKey(kMainKey);
  if (!key) return false;
  bool ok = true;
  const std::pair<const char16_t*, int32_t> values[] = {
      {u"PhoneMode", m_nPhoneMode}, {u"ImpactMode", m_nImpactMode}, {u"MediaMode", m_nMediaMode},
      {u"OutLookMode", m_nOutlookMode}};
  for (const auto& [name, value] : values)
    ok = reg.SetDword(*key, name, static_cast<uint32_t>(value)) == platform::RegResult::Ok && ok;
  return ok;
}
