#pragma once
// The handheld's file system: "\" is $KALUMO_HOME/root. Paths keep
// backslashes inside the program; each component is matched against what
// exists without regard to case, and nothing resolves outside the root.
#include <optional>
#include <string>

#include "platform/core/Text.h"

namespace platform {

// Where the program keeps its data: $KALUMO_HOME, else $XDG_DATA_HOME/kalumo,
// else ~/.local/share/kalumo; nullopt when none of them is set.
std::optional<std::string> ChooseKalumoHome();
// What a program says when ChooseKalumoHome has no folder.
extern const char* const kNoHomeMessage;
// ChooseKalumoHome's folder (created on first use). Without one the process
// ends with kNoHomeMessage.
std::string KalumoHome();
// The device root, KalumoHome()/root (created on first use).
std::string DeviceRoot();

// Maps a device path ("\Windows\kal2Res.txt", "Windows/x", a relative path is
// taken from the root) to a host path. Existing components are matched
// without case; missing ones are kept as written. Fails (nullopt) for ".."
// components that would leave the root, embedded NULs, empty input and
// symbolic links that lead outside the root, whether or not their target
// exists.
[[nodiscard]] std::optional<std::string> ResolveDevicePath(WStringView devicePath);
// Host file names are bytes, mostly UTF-8. A name that is not keeps its
// bytes in its device form: each byte outside a UTF-8 sequence becomes the
// lone surrogate U+DC00 + byte, which no UTF-8 name can give, so two names
// never meet in one device name and the host name comes back whole.
WString HostNameToDevice(std::string_view hostName);
std::string DeviceNameToHost(WStringView deviceName);
// A device name as the user sees it: such bytes written as "\xE9".
WString ShownFileName(WStringView deviceName);

// Whether ResolveDevicePath gives nothing for the path because a symbolic
// link on it leads out of the root (so that the user can be told why).
bool LeadsOutOfTheRoot(WStringView devicePath);

// Opens a file below the root for writing (created with mode, truncated),
// following no symbolic link below the root, so a link planted after
// ResolveDevicePath checked the path cannot redirect it. hostPath is what
// ResolveDevicePath gave. The descriptor (close-on-exec), or -1 with errno.
int OpenDeviceFileForWriting(const std::string& hostPath, int mode);

// The device path of a host path inside the root ("\Windows\x"), or nullopt.
std::optional<WString> ToDevicePath(const std::string& hostPath);

// Creates every folder of a device path's parent chain. False on failure.
[[nodiscard]] bool CreateDeviceFolders(WStringView deviceFolder);

// The folder the program's shipped data files come from (build tree's
// resources/ or the installed share folder); $KALUMO_DATA_DIR overrides.
std::string ShippedDataDir();

// Copies every file of srcDir (recursively) into the device folder
// destFolder unless a file of that name (without case) is there already.
// Returns false when a copy failed.
[[nodiscard]] bool SeedShippedFiles(const std::string& srcDir, WStringView destFolder = u"\\Windows");

}  // namespace platform
