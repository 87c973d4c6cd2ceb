#pragma once
// The files around skins: the folder the dialer searches for skins and ring
// tones, the search for skins below it, and whether a file can be read.
#include <vector>

#include "platform/core/Text.h"

constexpr const char16_t* kFilePathKey = u"SOFTWARE\\KELTO\\Dialer\\FilePath";
// Where skins and ring tones are looked for when no installer named a
// folder: the folder the program makes at its first start.
constexpr const char16_t* kDefaultFilePath = u"\\My Documents\\";

// The "path" value, ending in "\". A missing value is written first with
// kDefaultFilePath, as an installer would have, so the folder is known from
// the program's first start on.
platform::WString ReadDialerFilePath();

// A regular file below the device root that opens for reading.
bool CanReadDeviceFile(platform::WStringView devicePath);

struct SkinFileEntry {
  platform::WString sknPath;   // folder + name, ".skn" included
  platform::WString baseName;  // the name without ".skn"
};
// The skins below folder (which ends in "\"), depth first in listing order:
// every "*.skn" (the extension's case as written) whose ".bmp" and
// "_Mask.bmp" can be read. A folder reached again through a symbolic link
// is not searched again, so a link to a parent cannot loop.
std::vector<SkinFileEntry> FindSkins(platform::WStringView folder);
