#pragma once
// The phone's IrMC object store (phonebook, levels 2 and 4) over the
// phone-memory phonebook of the state: the objects a client GETs under
// "telecom/" and the cards it PUTs, which change the phonebook itself.
// Pure: the OBEX side hands it names and bodies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/phonesim/PhoneState.h"

namespace phonesim {

struct IrmcAnswer {
  uint8_t code = 0xA0;     // OBEX response code (final bit set)
  std::string body;        // GET: the object
  std::string appParams;   // PUT: application parameters of the response (tag, length, value ...)
  int64_t length = -1;     // GET: the Length the answer announces; -1 none
};

class IrmcStore {
 public:
  explicit IrmcStore(PhoneState& state) : state_(state) {}

  IrmcAnswer Get(std::string_view name);
  // body: nullopt when the PUT carried none (a delete). appParams: the
  // request's application parameters (0x11 expected change counter, 0x12
  // hard delete).
  IrmcAnswer Put(std::string_view name, const std::optional<std::string>& body, std::string_view appParams);

  // LUIDs for entries that have none, and deletions noted for LUIDs whose
  // entry went (written by AT commands meanwhile).
  void Refresh();

  // The phonebook as a factory reset leaves it: empty, the counter at 0, the
  // log and every LUID given so far forgotten (new entries get the first
  // LUIDs again); databaseId, when given, the phonebook's new id.
  void FactoryReset(const std::string& databaseId = {});
  // An older backup of the phone restored: its phonebook, LUIDs, counter
  // and log come back as they were then, so the counter goes back.
  void RestoreBackup(const PhoneState& older);

  std::string DeviceInfo() const;
  std::string CardOf(int location) const;

 private:
  Phonebook& Book();
  std::string Serial() const;
  std::string InfoLog();
  std::string ChangeLog(uint32_t since);
  // The counter as the phone shows it, and the counter a client's shown
  // value stands for (the last one that showed so); nullopt for a value the
  // phone never shows.
  uint32_t Shown(uint32_t counter) const;
  std::optional<uint32_t> CounterOf(uint32_t shown) const;
  void Note(char kind, const std::string& luid);
  std::string NewLuid();
  std::optional<int> LocationOfLuid(std::string_view luid) const;
  // The card's name and number into the entry; false when it has neither.
  bool ReadCard(const std::string& card, PhonebookEntry& entry) const;
  // Drops the picture and the pager of a location whose new card (empty:
  // none) does not carry them.
  void ForgetOwnProperties(int location, const std::string& card);
  int IndexToLocation(int index);

  PhoneState& state_;
};

}  // namespace phonesim
