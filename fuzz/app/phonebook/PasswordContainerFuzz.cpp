// The password container: any bytes and password, never a crash; whatever
// decrypts encrypts back to the same container.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/phonebook/EncFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte says how long the password is (UTF-16 units from the
  // bytes that follow it).
  size_t units = data[0] % 140;
  if (size < 1 + 2 * units) return 0;
  std::u16string password;
  for (size_t i = 0; i < units; ++i) password += static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
  const uint8_t* body = data + 1 + 2 * units;
  size_t length = size - 1 - 2 * units;
  for (bool noMagic : {false, true}) {
    std::vector<uint8_t> plain, container;
    if (!EncFileDecryptBytes(body, length, password, noMagic, plain)) continue;
    // Blocks are encrypted on their own: encrypting the decrypted blocks
    // gives the input again, followed by one zero-fill block.
    if (!EncFileEncryptBytes(plain.data(), plain.size(), password, !noMagic, container)) __builtin_trap();
    if (container.size() != length + 8 || !std::equal(body, body + length, container.begin())) __builtin_trap();
  }
  return 0;
}
