#pragma once

// The words the phonebook page's reports share: counts in their form for
// one, a list cut to what a box can show, and why a run met other contacts.

#include <cstddef>
#include <cstdint>

#include "platform/core/Text.h"

namespace phonebook_page {

// A report lists this many entries and counts the rest.
constexpr size_t kListedEntries = 10;

// A count's text in its form for one when there is one, else as given.
platform::WString CountText(uint32_t textId, int32_t count);

// The letters of name the phone's kept form lacks when the phone's
// character set could not hold them: left out of its middle, put in place
// of another, or a tail of letters outside the GSM alphabet; empty for a
// name cut for the text length.
platform::WString LettersLeftOut(const platform::WString& name, const platform::WString& kept);

// The line after a list cut to kListedEntries; empty when it was not cut.
platform::WString MoreLine(size_t count);

// Why a run found contacts that are not the ones of the last run.
platform::WString WhyNotTheSame(int32_t why);

// A box of the page's own texts (type as CTextStore's, OK by default).
int MessageBox(int textId, uint32_t type = 0);

}  // namespace phonebook_page
