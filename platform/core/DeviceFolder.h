#pragma once
// Folder listing and file operations on device paths, and the storage
// cards: the mounted removable file systems (/media/$USER/*,
// /run/media/$USER/*, at most six, in the mount table's order). A card
// appears as the device folder "\<card name>" unless the root holds a
// folder of that name.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Text.h"

namespace platform {

struct DeviceFolderEntry {
  WString name;
  bool folder = false;
};

// The entries of a device folder in enumeration order (no "." or "..");
// nullopt when it is not a folder.
std::optional<std::vector<DeviceFolderEntry>> ListDeviceFolder(WStringView deviceFolder);

bool DeviceFileExists(WStringView devicePath);
bool DeviceFolderExists(WStringView devicePath);
// Copies a file; without overwrite an existing target fails.
[[nodiscard]] bool CopyDeviceFile(WStringView from, WStringView to, bool overwrite);
[[nodiscard]] bool DeleteDeviceFile(WStringView devicePath);
// Renames a file or folder; an existing target fails (a new name that
// differs only in case renames the one file).
[[nodiscard]] bool MoveDeviceFile(WStringView from, WStringView to);
// Creates one folder; an existing one is fine.
[[nodiscard]] bool CreateDeviceFolder(WStringView devicePath);
// Why the last of the four operations above that failed on this thread
// failed, in the system's words ("No such file or directory", "File
// exists", ...), for the message that tells it.
std::string DeviceFileFailure();
// Notes the errno of a file write that failed (AtomicFile) as that reason.
void NoteDeviceFileFailure(int error);

struct StorageCard {
  WString name;          // the device folder's name
  std::string hostPath;  // where it is mounted
};
constexpr size_t kMaxStorageCards = 6;
// The cards in order, at most kMaxStorageCards.
std::vector<StorageCard> StorageCards();
// Tests and tools name the card folders instead of the mount table
// (nullopt goes back to the mount table).
void SetStorageCardFolders(std::optional<std::vector<std::string>> hostFolders);
// The card whose device folder is the path's first component.
std::optional<StorageCard> StorageCardOf(WStringView devicePath);

}  // namespace platform
