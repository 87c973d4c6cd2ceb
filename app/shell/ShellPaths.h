#pragma once
// Device-path pieces the frame and the choosers take apart: the file name,
// its folder and its extension, all from the name itself (an extension is
// the text after the name's last ".", of any length, or none).
#include "platform/core/Text.h"

platform::WString FileNameOf(platform::WStringView path);
// The path less its last "\" and file name ("" for a bare name).
platform::WString FolderOf(platform::WStringView path);
platform::WString ExtensionOf(platform::WStringView path);
// The path less "." and extension (unchanged without one).
platform::WString StripExtension(platform::WStringView path);
