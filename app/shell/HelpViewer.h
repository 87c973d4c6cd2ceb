#pragma once
// The program's help file and web links, opened by the desktop's viewer.
#include "platform/core/Text.h"

// "Kalumo20.htm#Main_Contents" from the device's "\Windows" folder.
bool ShowProgramHelp();
// Opens a web address; only http and https addresses (a bare "www." host
// gets "http://") are handed on, never another kind of target.
bool OpenWebLink(platform::WStringView address);
// The address OpenWebLink would open; empty when it refuses the text.
std::string WebLinkTarget(platform::WStringView address);
