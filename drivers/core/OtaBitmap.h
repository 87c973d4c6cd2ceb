#pragma once
// Packing of a one-bit logo picture into the phone's OTA bitmap.
#include "driverapi/DriverTypes.h"

// Packs record.data (one-bit rows bottom-up, each padded to 4 bytes, a set
// bit white) into record.packedBitmap (rows top down, MSB first, 1 = black,
// no row padding) and sets the packed length; then frees data and header.
// False, with the bitmap left empty, when the data is shorter than the
// picture or the picture exceeds the bitmap field.
bool PictureToOtaBitmap(LogoRecord& record);
