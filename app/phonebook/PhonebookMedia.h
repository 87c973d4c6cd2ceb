#pragma once
// The page's list types (the media of the phonebook lists, kept as
// "LastSelectedListType") and the entry memory each stands for.
#include <cstdint>

#include "app/phonebook/CPhonebookEntry.h"

enum PhonebookMedia : int32_t {
  LIST_ALL = 50,
  LIST_PHONE = 100,
  LIST_SIM = 200,
  LIST_CONTACTS = 250,
};

// Phone 0, SIM Card 1, anything else the contact list (12).
constexpr int32_t MemoryOfMedia(int32_t media) {
  return media == LIST_PHONE ? MEMORY_PHONE : media == LIST_SIM ? MEMORY_SIM : MEMORY_CONTACT_LIST;
}
