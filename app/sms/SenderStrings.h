#pragma once
// The texts of the Write SMS dialog and the phrases dialog: ids and the
// built-in English table.
enum SenderText : int {
  kTextNoRecipientOrBody = 65079,
  kTextTextSms = 65237,
  kTextFlashSms = 65193,
  kTextBlinkSms = 65194,
};

// The framework's own message when a dialog cannot make its controls.
constexpr const char16_t* kCannotInitControls = u"Can't initialize controls";

// Adds the table once (with the message page's texts).
void AddSenderStrings();
