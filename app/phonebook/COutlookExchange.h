#pragma once
// What each linked entry and its contact held when they were last level,
// field by field, kept in $KALUMO_HOME/contacts-exchange.dat between runs:
// an exchange with the contact store carries only what changed since, and
// finds the fields that changed on both sides.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/core/Text.h"

class CPhonebookEntry;
class COutlookContact;

class COutlookExchange {
 public:
  // The fields an entry and its contact share.
  enum Field : int {
    NAMES,
    COMPANY,
    TITLE,
    ADDRESS,
    NOTE,
    EMAIL,
    GENERAL,
    MOBILE,
    HOME,
    WORK,
    FAX,
    kFields,
  };
  struct Values {
    std::array<std::optional<platform::WString>, kFields> v;  // nullopt: the field is not shared
  };
  struct Pair {
    std::array<bool, kFields> known{};
    std::array<platform::WString, kFields> entry, contact;
  };

  static std::string DefaultPath();  // $KALUMO_HOME/contacts-exchange.dat

  // The entry's side and the contact's side of each field, both in the
  // entry's terms (the contact as an import would give it). allNumbers:
  // the entry keeps all five numbers; otherwise only its preferred one,
  // which goes to the save-to kind's number.
  static Values OfEntry(const CPhonebookEntry& e, bool contactList, bool allNumbers);
  static Values OfContact(const COutlookContact& c, bool contactList, bool allNumbers, int32_t preferredKind,
                          int32_t saveTo);
  // Equal as the user means it: numbers by their dial characters.
  static bool Same(int field, platform::WStringView a, platform::WStringView b);

  bool Load(const std::string& path = DefaultPath());
  bool Save();
  const Pair* Find(int32_t oid) const;
  Pair& At(int32_t oid) { return m_pairs[oid]; }
  void Forget(int32_t oid) { m_pairs.erase(oid); }

 private:
  std::string m_path;
  std::map<int32_t, Pair> m_pairs;
};
