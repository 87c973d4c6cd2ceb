#pragma once
// Smart messages of pictures: operator and caller-group logos and picture
// messages as 8-bit user data addressed by port to the phone's picture
// application. The multi-part state is process-wide: one multi-part message
// is encoded, and all its parts sent, before the next one starts.
#include <cstdint>

#include "driverapi/DriverTypes.h"

// Settings every smart message carries: 8-bit class-1 data kept three days.
void SetSmartMessageSettings(SmsRecord& message);

// One-message logo. 0 when the picture does not pack or does not fit one
// message (the text area takes 133 bytes after its port header).
int EncodeLogoSms(LogoRecord& logo, SmsRecord& message);
// A 78 x 21 logo in parts. Given partCount (first part) the state is built
// and the number of parts returned through it; given null, the next part.
int EncodeMultipartLogoSms(LogoRecord& logo, SmsRecord& message, int32_t* partCount);
// A 72 x 28 picture with its text, in parts, by the same convention.
int EncodePictureSms(LogoRecord& logo, SmsRecord& message, int32_t* partCount);
