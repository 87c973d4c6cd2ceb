#include "app/phonebook/EncFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/phonebook/Rc2KeySchedule.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool MakeSchedule(Rc2KeySchedule& rc2, platform::WStringView password, std::string* error) {
  if (password.empty()) return Fail(error, "empty password");
  std::vector<uint8_t> key = EncFileKey(password);
  bool ok = rc2.SetKey(key.data(), key.size(), kEncFileKeyBits);
  explicit_bzero(key.data(), key.size());
  return ok || Fail(error, rc2.Error());
}

}  // namespace

std::vector<uint8_t> EncFileKey(platform::WStringView password) {
  size_t n = std::min(password.size(), kEncFileMaxPasswordChars);
  std::vector<uint8_t> key(n);
  for (size_t i = 0; i < n; ++i) key[i] = static_cast<uint8_t>(password[i] & 0xFF);
  return key;
}

bool EncFileEncryptBytes(const uint8_t* plain, size_t length, platform::WStringView password, bool withMagic,
                         std::vector<uint8_t>& container, std::string* error) {
  container.clear();
  Rc2KeySchedule rc2;
  if (!MakeSchedule(rc2, password, error)) return false;
  const size_t head = withMagic ? sizeof kEncFileMagic : 0;
  // Always one last block, partly or wholly zero.
  const size_t payload = (length / Rc2KeySchedule::kBlockBytes + 1) * Rc2KeySchedule::kBlockBytes;
  container.assign(head + payload, 0);
  if (withMagic) std::memcpy(container.data(), kEncFileMagic, head);
  if (length) std::memcpy(container.data() + head, plain, length);
  if (!rc2.Encrypt(container.data() + head, container.data() + head, payload)) {
    explicit_bzero(container.data(), container.size());
    container.clear();
    return Fail(error, rc2.Error());
  }
  return true;
}

bool EncFileDecryptBytes(const uint8_t* data, size_t length, platform::WStringView password, bool noMagic,
                         std::vector<uint8_t>& plain, std::string* error) {
  plain.clear();
  size_t head = 0;
  if (!noMagic) {
    if (length < sizeof kEncFileMagic || std::memcmp(data, kEncFileMagic, sizeof kEncFileMagic) != 0)
      return Fail(error, "not a password container");
    head = sizeof kEncFileMagic;
  }
  if ((length - head) % Rc2KeySchedule::kBlockBytes != 0) return Fail(error, "container cut inside a block");
  Rc2KeySchedule rc2;
  if (!MakeSchedule(rc2, password, error)) return false;
  plain.assign(data + head, data + length);
  if (!rc2.Decrypt(plain.data(), plain.data(), plain.size())) {
    plain.clear();
    return Fail(error, rc2.Error());
  }
  return true;
}

bool EncFileEncrypt(const std::vector<uint8_t>& plain, platform::WStringView targetPath,
                    platform::WStringView password, std::string* error) {
  auto host = platform::ResolveDevicePath(targetPath);
  if (!host) return Fail(error, "bad path");
  std::vector<uint8_t> container;
  if (!EncFileEncryptBytes(plain.data(), plain.size(), password, true, container, error)) return false;
  return platform::WriteFileAtomically(*host, container.data(), container.size()) || Fail(error, "write failed");
}

bool EncFileDecrypt(platform::WStringView sourcePath, platform::WStringView password, bool noMagic,
                    std::vector<uint8_t>& plain, std::string* error) {
  plain.clear();
  auto host = platform::ResolveDevicePath(sourcePath);
  std::vector<uint8_t> container;
  if (!host || !platform::ReadWholeFile(*host, container, kEncFileMaxBytes)) return Fail(error, "cannot read");
  return EncFileDecryptBytes(container.data(), container.size(), password, noMagic, plain, error);
}

size_t ReadFileHead(platform::WStringView path, uint8_t* head, size_t length) {
  auto host = platform::ResolveDevicePath(path);
  if (!host) return 0;
  int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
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
  if (flag) *flag = got == sizeof head && std::memcmp(head, kEncFileMagic, sizeof head) == 0;
  return got > 0;
}
