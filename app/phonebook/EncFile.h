#pragma once
// The password container of protected data files: the magic "dEncFile"
// followed by the plain bytes in RC2 blocks (electronic codebook) under a
// key made from the password, the last block filled up with zero bytes. The
// protected form of the old text format is the payload without the magic.
//
// Everything happens in memory: the plain bytes never touch the disk, and a
// container is written to a new file that replaces the old one only when
// it is whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Text.h"

constexpr uint8_t kEncFileMagic[8] = {'d', 'E', 'n', 'c', 'F', 'i', 'l', 'e'};
constexpr int kEncFileKeyBits = 1024;
constexpr size_t kEncFileMaxPasswordChars = 128;
// Containers larger than this are not read.
constexpr size_t kEncFileMaxBytes = size_t{256} << 20;

// The key bytes of a password: the low byte of each of its first
// kEncFileMaxPasswordChars characters.
std::vector<uint8_t> EncFileKey(platform::WStringView password);

// Plain bytes to a container (with or without the magic). False for an
// empty password or when RC2 is unavailable (error says why).
bool EncFileEncryptBytes(const uint8_t* plain, size_t length, platform::WStringView password, bool withMagic,
                         std::vector<uint8_t>& container, std::string* error = nullptr);
// A container to the plain bytes followed by the 1 to 8 zero bytes of the
// last block. False for an empty password, a missing magic (unless noMagic),
// a payload that does not end on a block boundary, or no RC2.
bool EncFileDecryptBytes(const uint8_t* data, size_t length, platform::WStringView password, bool noMagic,
                         std::vector<uint8_t>& plain, std::string* error = nullptr);

// The file forms, on device paths. Encrypting writes the whole container to
// a new file and renames it over the target, so a failure keeps the old file.
bool EncFileEncrypt(const std::vector<uint8_t>& plain, platform::WStringView targetPath,
                    platform::WStringView password, std::string* error = nullptr);
bool EncFileDecrypt(platform::WStringView sourcePath, platform::WStringView password, bool noMagic,
                    std::vector<uint8_t>& plain, std::string* error = nullptr);
// Up to length first bytes of a file; how many were read (0 for a missing
// file).
size_t ReadFileHead(platform::WStringView path, uint8_t* head, size_t length);
// True when the file's first bytes could be read; flag: they are the magic.
bool EncFileIsEncrypted(bool* flag, platform::WStringView path);
