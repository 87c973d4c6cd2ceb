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

// The magic of containers keyed with the low byte of each password
// character, as files written before were, and of those keyed with every
// bit of the password, as every container is written now.
constexpr uint8_t kEncFileMagic[8] = {'d', 'E', 'n', 'c', 'F', 'i', 'l', 'e'};
constexpr uint8_t kEncFileWideMagic[8] = {'d', 'E', 'n', 'c', 'F', 'i', 'l', '2'};
constexpr int kEncFileKeyBits = 1024;
constexpr size_t kEncFileMaxPasswordChars = 128;
// Containers larger than this are not read.
constexpr size_t kEncFileMaxBytes = size_t{256} << 20;

// Whether bytes begin with either magic; *wide: the one of the new keys.
bool EncFileHasMagic(const uint8_t* bytes, size_t length, bool* wide = nullptr);

// The keys a password gives, so that the password itself need not be kept:
// the key of containers written now (SHA-256 of the password's UTF-16LE
// bytes, so every bit of every character counts) and, until DropLegacy,
// the key of older ones (the low byte of each of the first 128 characters).
// Key bytes are wiped when they go. Built from the typed text at once, so
// callers may pass a password wherever keys are asked for.
class EncFileKeys {
 public:
  EncFileKeys() = default;
  EncFileKeys(platform::WStringView password);  // NOLINT: a password is its keys
  EncFileKeys(const char16_t* password) : EncFileKeys(platform::WStringView(password)) {}
  EncFileKeys(const platform::WString& password) : EncFileKeys(platform::WStringView(password)) {}
  EncFileKeys(const EncFileKeys& other);
  EncFileKeys& operator=(const EncFileKeys& other);
  ~EncFileKeys();

  // No password at all (an unprotected file).
  bool Empty() const { return m_wide.empty() && m_legacy.empty(); }
  const std::vector<uint8_t>& Wide() const { return m_wide; }
  const std::vector<uint8_t>& Legacy() const { return m_legacy; }
  // The older key gives up part of this password: a character beyond
  // Latin-1 or past the 128th.
  bool LegacyLosesBits() const { return m_bLegacyLoses; }
  // Once the file is open only the key it is saved with is kept.
  void DropLegacy();
  void Clear();
  // Why the new key could not be made (no libcrypto).
  const std::string& Error() const { return m_error; }

 private:
  std::vector<uint8_t> m_wide, m_legacy;
  bool m_bLegacyLoses = false;
  std::string m_error;
};

// The older key bytes of a password: the low byte of each of its first
// kEncFileMaxPasswordChars characters.
std::vector<uint8_t> EncFileKey(platform::WStringView password);

// Plain bytes to a container: with the magic under the new key and its
// magic, without (the old text format's form, which has no mark) under the
// older key. False for no password or when RC2 is unavailable (error says why).
bool EncFileEncryptBytes(const uint8_t* plain, size_t length, const EncFileKeys& keys, bool withMagic,
                         std::vector<uint8_t>& container, std::string* error = nullptr);
// A container to the plain bytes followed by the 1 to 8 zero bytes of the
// last block, under the key its magic names (the older key without magic);
// *legacy tells that it was the older one. False for no password, a missing
// magic (unless noMagic), a payload that does not end on a block boundary,
// or no RC2.
bool EncFileDecryptBytes(const uint8_t* data, size_t length, const EncFileKeys& keys, bool noMagic,
                         std::vector<uint8_t>& plain, std::string* error = nullptr, bool* legacy = nullptr);

// The file forms, on device paths. Encrypting writes the whole container to
// a new file and renames it over the target, so a failure keeps the old file.
bool EncFileEncrypt(const std::vector<uint8_t>& plain, platform::WStringView targetPath, const EncFileKeys& keys,
                    std::string* error = nullptr);
bool EncFileDecrypt(platform::WStringView sourcePath, const EncFileKeys& keys, bool noMagic,
                    std::vector<uint8_t>& plain, std::string* error = nullptr);
// Up to length first bytes of a file; how many were read (0 for a missing
// file).
size_t ReadFileHead(platform::WStringView path, uint8_t* head, size_t length);
// True when the file's first bytes could be read; flag: they are a magic.
bool EncFileIsEncrypted(bool* flag, platform::WStringView path);
