#pragma once
// The OBEX driver's conversions: a phone-memory record to and from its IrMC
// vCard, and a note list to the eMelody text the phone takes. Pure: the
// engine does the transfers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driverapi/DriverTypes.h"

class CNoteList;

// The name field keeps the family name from its start and the given name
// from this unit on.
constexpr size_t kPbGivenNameUnit = 25;

// Fills a zeroed record from one card's text (name, numbers as items with
// the last one found as the main number, e-mail, organisation, title,
// LUID). False when the text is no card.
bool CardToRecord(const char* text, size_t length, PhonebookRecord& record);

// The card of a record; empty when it could not be written.
std::string RecordToCard(const PhonebookRecord& record);

// The answer's headers to an IrMC PUT: application parameters with the
// LUID (tag 1) first and the change counter (tag 2, digits) next. The LUID
// into luid (kPbLuidUnits, zero-filled); false for any other layout.
bool LuidOfPutReply(const uint8_t* reply, int32_t length, char16_t* luid);

// The MELODY value of the notes: at most 41 notes and below 121 characters.
std::string EMelodyText(CNoteList& notes);
