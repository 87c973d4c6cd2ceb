#include "app/phonebook/EncFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/phonebook/Rc2KeySchedule.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool MakeSchedule(Rc2KeySchedule& rc2, const std::vector<uint8_t>& key, const std::string& keyError,
                  std::string* error) {
  if (key.empty()) return Fail(error, keyError.empty() ? "empty password" : keyError);
  return rc2.SetKey(key.data(), key.size(), kEncFileKeyBits) || Fail(error, rc2.Error());
}

void Wipe(std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
  bytes.clear();
}

}  // namespace

bool EncFileHasMagic(const uint8_t* bytes, size_t length, bool* wide) {
  const bool isWide = length >= sizeof kEncFileWideMagic && std::memcmp(bytes, kEncFileWideMagic, 8) == 0;
  if (wide) *wide = isWide;
  return isWide || (length >= sizeof kEncFileMagic && std::memcmp(bytes, kEncFileMagic, 8) == 0);
}

EncFileKeys::EncFileKeys(platform::WStringView password) {
  if (password.empty()) return;
  m_legacy = EncFileKey(password);
  m_bLegacyLoses = password.size() > kEncFileMaxPasswordChars ||
                   std::any_of(password.begin(), password.end(), [](char16_t c) { return c > 0xFF; });
  std::vector<uint8_t> units(password.size() * 2);
  for (size_t i = 0; i < password.size(); ++i) platform::PutLE16(units.data() + 2 * i, password[i]);
  uint8_t digest[kSha256Bytes];
  if (Sha256Digest(units.data(), units.size(), digest, &m_error)) m_wide.assign(digest, digest + sizeof digest);
  explicit_bzero(digest, sizeof digest);
  Wipe(units);
}

EncFileKeys::EncFileKeys(const EncFileKeys& other)
    : m_wide(other.m_wide), m_legacy(other.m_legacy), m_bLegacyLoses(other.m_bLegacyLoses), m_error(other.m_error) {}

EncFileKeys& EncFileKeys::operator=(const EncFileKeys& other) {
  if (this == &other) return *this;
  Clear();
  m_wide = other.m_wide;
  m_legacy = other.m_legacy;
  m_bLegacyLoses = other.m_bLegacyLoses;
  m_error = other.m_error;
  return *this;
}

EncFileKeys::~EncFileKeys() { Clear(); }

void EncFileKeys::DropLegacy() { Wipe(m_legacy); }

void EncFileKeys::Clear() {
  Wipe(m_wide);
  Wipe(m_legacy);
  m_bLegacyLoses = false;
  m_error.clear();
}

std::vector<uint8_t> EncFileKey(platform::WStringView password) {
  size_t n = std::min(password.size(), kEncFileMaxPasswordChars);
  std::vector<uint8_t> key(n);
  for (size_t i = 0; i < n; ++i) key[i] = static_cast<uint8_t>(password[i] & 0xFF);
  return key;
}

bool EncFileEncryptBytes(const uint8_t* plain, size_t length, const EncFileKeys& keys, bool withMagic,
                         std::vector<uint8_t>& container, std::string* error) {
  container.clear();
  Rc2KeySchedule rc2;
  if (!MakeSchedule(rc2, withMagic ? keys.Wide() : keys.Legacy(), keys.Error(), error)) return false;
  const size_t head = withMagic ? sizeof kEncFileWideMagic : 0;
  // Always one last block, partly or wholly zero.
  const size_t payload = (length / Rc2KeySchedule::kBlockBytes + 1) * Rc2KeySchedule::kBlockBytes;
  container.assign(head + payload, 0);
  if (withMagic) std::memcpy(container.data(), kEncFileWideMagic, head);
  if (length) std::memcpy(container.data() + head, plain, length);
  if (!rc2.Encrypt(container.data() + head, container.data() + head, payload)) {
    explicit_bzero(container.data(), container.size());
    container.clear();
    return Fail(error, rc2.Error());
  }
  return true;
}

bool EncFileDecryptBytes(const uint8_t* data, size_t length, const EncFileKeys& keys, bool noMagic,
                         std::vector<uint8_t>& plain, std::string* error, bool* legacy) {
  plain.clear();
  size_t head = 0;
  bool wide = false;
  if (!noMagic) {
    if (!EncFileHasMagic(data, length, &wide)) return Fail(error, "not a password container");
    head = sizeof kEncFileMagic;
  }
  if (legacy) *legacy = !wide;
  if ((length - head) % Rc2KeySchedule::kBlockBytes != 0) return Fail(error, "container cut inside a block");
  Rc2KeySchedule rc2;
  if (!MakeSchedule(rc2, wide ? keys.Wide() : keys.Legacy(), wide ? keys.Error() : std::string(), error))
    return false;
  plain.assign(data + head, data + length);
  if (!rc2.Decrypt(plain.data(), plain.data(), plain.size())) {
    plain.clear();
    return Fail(error, rc2.Error());
  }
  return true;
}

bool EncFileEncrypt(const std::vector<uint8_t>& plain, platform::WStringView targetPath, const EncFileKeys& keys,
                    std::string* error) {
  auto host = platform::ResolveDevicePath(targetPath);
  if (!host) return Fail(error, "bad path");
  std::vector<uint8_t> container;
  if (!EncFileEncryptBytes(plain.data(), plain.size(), keys, true, container, error)) return false;
  return platform::WriteFileAtomically(*host, container.data(), container.size()) || Fail(error, "write failed");
}

bool EncFileDecrypt(platform::WStringView sourcePath, const EncFileKeys& keys, bool noMagic,
                    std::vector<uint8_t>& plain, std::string* error) {
  plain.clear();
  auto host = platform::ResolveDevicePath(sourcePath);
  std::vector<uint8_t> container;
  if (!host || !platform::ReadWholeFile(*host, container, kEncFileMaxBytes)) return Fail(error, "cannot read");
  return EncFileDecryptBytes(container.data(), container.size(), keys, noMagic, plain, error);
}

size_t ReadFileHead(platform::WStringView path, uint8_t* head, size_t length) {
  auto host = platform::ResolveDevicePath(path);
  if (!host) return 0;
  int fd = platform::OpenFileToRead(*host);
  if (fd < 0) return 0;
  size_t got = 0;
  while (got < length) {
    ssize_t n = ::read(fd, head + got, length - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got;
}

bool EncFileIsEncrypted(bool* flag, platform::WStringView path) {
  uint8_t head[sizeof kEncFileMagic];
  size_t got = ReadFileHead(path, head, sizeof head);
  if (flag) *flag = EncFileHasMagic(head, got);
  return got > 0;
}
