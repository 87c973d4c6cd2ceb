#pragma once
// A password container as the program wrote it before: the old magic and
// the key of the password's low bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/phonebook/EncFile.h"
#include "app/phonebook/Rc2KeySchedule.h"

inline std::vector<uint8_t> OlderContainer(const std::vector<uint8_t>& plain, std::u16string_view password) {
  std::vector<uint8_t> container(kEncFileMagic, kEncFileMagic + 8);
  std::vector<uint8_t> blocks = plain;
  blocks.resize((plain.size() / 8 + 1) * 8, 0);
  Rc2KeySchedule rc2;
  const std::vector<uint8_t> key = EncFileKey(password);
  EXPECT_TRUE(rc2.SetKey(key.data(), key.size(), kEncFileKeyBits));
  EXPECT_TRUE(rc2.Encrypt(blocks.data(), blocks.data(), blocks.size()));
  container.insert(container.end(), blocks.begin(), blocks.end());
  return container;
}
