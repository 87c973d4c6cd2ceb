#pragma once
// The phonebook data file ("klf") and the old text format ("pbf"), as pure
// readers and a writer over bytes, with the file forms on device paths.
//
// klf: [password-check block, protected files only] [file marker and int32
// version, absent in version 0] then item records, each a uint16 length and
// that many bytes. A protected file is that stream inside the password
// container. The reader is strict: a file is read whole or refused, so a
// damaged file or one of another kind never replaces what is open.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/phonebook/CPhonebookItem.h"
#include "app/phonebook/EncFile.h"
#include "platform/core/Text.h"

constexpr uint8_t kDataFileMarker[8] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x00};
// Tells a right password from a wrong one after decryption.
constexpr uint8_t kPasswordCheckBlock[8] = {'K', 'l', 'f', 'P', 'w', 'd', 0x5A, 0xA5};
// A protected stream's last record ends with the check of every byte before
// it: this tag (one that older readers leave alone, after the record's
// fields), the count byte 2 and the CRC-32 as the two units of a text. The
// cipher has no check of its own, so a damaged container would otherwise
// decrypt to other bytes and open. A book without entries carries the check
// alone after the head. A protected stream without it was cut: it is damaged.
constexpr uint8_t kStreamCheckTag = 3;
constexpr size_t kStreamCheckBytes = 6;

enum class DataFileError {
  None,
  CannotRead,     // missing or unreadable file
  WrongPassword,  // the check block differs
  NeedsPassword,  // a protected file read without a password
  NotProtected,   // a password given for a file without the container
  Damaged,        // a record that does not fit, or a cut container
  OtherKind,      // a marker with a version this program does not know
  NoCipher,       // RC2 is unavailable
  LocationTooLarge,  // an entry beyond location 65535, which an entry id cannot keep apart
  CannotWrite,
};

// What the head of a data file says.
struct DataFileProbe {
  int32_t version = 0;
  bool isProtected = false;
  bool hasMarker = false;
  size_t itemsOffset = 0;  // where the item records begin in the plain stream
  bool legacyKey = false;  // protected with the older key, which drops bits of some passwords
};

struct DataFileContents {
  DataFileProbe probe;
  std::vector<std::unique_ptr<CPhonebookItem>> items;
};

// The plain stream: head and records, every record checked against the
// stream's length, and a protected stream against its check when it has one.
// Trailing zero bytes (the container's last block) end it.
// emptyCarriesCheck: a protected stream without entries carries its check
// too (streams written since the check was given to empty books as well).
DataFileError ParseDataFile(const uint8_t* bytes, size_t length, bool protectedStream, DataFileContents& out,
                            bool emptyCarriesCheck = true);
// Only the head (for probing).
DataFileError ProbeDataFile(const uint8_t* bytes, size_t length, bool protectedStream, DataFileProbe& out);

// The file forms. With usePassword the file must be a container.
DataFileError ReadDataFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                           DataFileContents& out);
// A clear file by its host path, parsed as it is read.
DataFileError ReadClearDataFile(const std::string& hostPath, DataFileContents& out);
DataFileError ProbeDataFilePath(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                                DataFileProbe& out);

// The plain stream of items in the newest layout.
std::vector<uint8_t> BuildDataFile(const std::vector<CPhonebookItem*>& items, bool protectedStream);
// Writes a new file and renames it over path: the old file stays when any
// step fails.
DataFileError WriteDataFile(platform::WStringView path, const std::vector<CPhonebookItem*>& items,
                            bool usePassword, const EncFileKeys& keys);

// One line of a pbf file.
struct PbfEntry {
  bool sim = false;
  platform::WString name;
  platform::WString number;
};

// UTF-16 little-endian text of comma-separated lines: memory flag, unused,
// name, number. Lines whose first field is empty or begins with ";" or "["
// are skipped; a line that ends before the number ends the list.
std::vector<PbfEntry> ParsePbfText(const uint8_t* bytes, size_t length);
// The pbf file forms: a clear file begins with the text "[Cap" (after a
// byte-order mark when it has one); a protected one is whole cipher blocks
// of the container without its magic, decrypted in memory.
bool IsPbfProtected(platform::WStringView path);
DataFileError ReadPbfFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                          std::vector<PbfEntry>& out);
