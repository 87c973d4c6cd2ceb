// The password container: any bytes and password, never a crash, under
// either key (the old magic's or the new one's); whatever decrypts under
// the new key encrypts back to the same container, and an older container
// saved again reads back to the same bytes.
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
  const EncFileKeys keys(password);
  for (bool noMagic : {false, true}) {
    std::vector<uint8_t> plain, container, back;
    bool legacy = false;
    if (!EncFileDecryptBytes(body, length, keys, noMagic, plain, nullptr, &legacy)) continue;
    // Without magic the older key; with it, the key its magic names.
    if (legacy != (noMagic || body[7] == 'e')) __builtin_trap();
    if (!EncFileEncryptBytes(plain.data(), plain.size(), keys, !noMagic, container)) __builtin_trap();
    if (!legacy || noMagic) {
      // Blocks are encrypted on their own: encrypting the decrypted blocks
      // gives the input again, followed by one zero-fill block.
      if (container.size() != length + 8 || !std::equal(body, body + length, container.begin())) __builtin_trap();
      continue;
    }
    // Saved again, an older container takes the new magic and key.
    bool wide = false;
    if (!EncFileHasMagic(container.data(), container.size(), &wide) || !wide) __builtin_trap();
    if (!EncFileDecryptBytes(container.data(), container.size(), keys, false, back) ||
        !std::equal(plain.begin(), plain.end(), back.begin()))
      __builtin_trap();
  }
  return 0;
}
