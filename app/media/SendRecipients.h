#pragma once
// The recipients of the send dialogs (logo, ring tone): a number typed into
// the recipient combo or one of its last-used entries, and the combo's text
// after "To..." picked them.
#include "platform/core/Text.h"

class CLastUsedNumbers;
class CNameNumberArray;
namespace ui {
class ComboBox;
}

// With text in the combo: the recipients become the chosen last-used entry
// (name and number), else the typed text as a number without a name. The
// combo reports no selection once its text was edited, so a typed number
// that is also in the list goes without the entry's name.
void TakeTypedRecipient(const ui::ComboBox& combo, const CLastUsedNumbers& lastUsed, CNameNumberArray& recipients);

// Nothing, the only recipient's display text, or the first one's and ",...".
platform::WString RecipientsText(const CNameNumberArray& recipients);
