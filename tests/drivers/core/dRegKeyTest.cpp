/*
 * Exercises the registry wrapper through typed values, enumeration and the static key helpers.
 * Values are written and read back through the same open key, and failed reads show what becomes
 * of the output arguments. Strings and binary data arrive in arrays that the caller frees with
 * delete[].
 */
#include <gtest/gtest.h>

#include "drivers/core/dRegKey.h"

TEST(dRegKey, TypedValuesKeepDefaultsWhenMissing) {
  dRegKey key(u"SOFTWARE\\Kelto\\Dorsan");
  ASSERT_TRUE(key.isOpen());
  uint32_t level = 2;
  EXPECT_FALSE(key.getDword(u"ErrorLevel", &level));
  EXPECT_EQ(level, 2u);  // untouched
  EXPECT_TRUE(key.setDword(u"ErrorLevel", 1));
  // Value names match without regard to case: the value set as "ErrorLevel" is found here.
  EXPECT_TRUE(key.getDword(u"errorlevel", &level));
  EXPECT_EQ(level, 1u);

  char16_t* text = nullptr;
  EXPECT_TRUE(key.setString(u"Port", u"COM5:"));
  ASSERT_TRUE(key.getString(u"Port", &text));
  EXPECT_EQ(std::u16string(text), u"COM5:");
  delete[] text;
  EXPECT_TRUE(key.setString(u"Port", nullptr));  // removes the value
  // text still holds the freed pointer at this point, so the null check below proves that a failed
  // getString clears its output, where getDword leaves its own alone.
  EXPECT_FALSE(key.getString(u"Port", &text));
  EXPECT_EQ(text, nullptr);
  // A DWORD is not a string.
  EXPECT_FALSE(key.getString(u"ErrorLevel", &text));

  const uint8_t blob[] = {0, 1, 2, 255};
  EXPECT_TRUE(key.setBinary(u"Blob", blob, 4));
  uint8_t* data = nullptr;
  uint32_t len = 0;
  ASSERT_TRUE(key.getBinary(u"Blob", &data, &len));
  EXPECT_EQ(std::vector<uint8_t>(data, data + len), std::vector<uint8_t>(blob, blob + 4));
  delete[] data;
  EXPECT_FALSE(key.getBinary(u"ErrorLevel", &data, &len));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(len, 0u);
}

TEST(dRegKey, EnumerationRestartsAfterTheEnd) {
  dRegKey key(u"SOFTWARE\\Kelto\\Enum");
  key.setDword(u"one", 1);
  key.setDword(u"two", 2);
  EXPECT_EQ(key.getValueCount(), 2);
  EXPECT_EQ(std::u16string(key.nextValueName()), u"one");
  EXPECT_EQ(std::u16string(key.nextValueName()), u"two");
  // The null that marks the end also rewinds the enumeration, so the next call yields "one" again.
  EXPECT_EQ(key.nextValueName(), nullptr);
  EXPECT_EQ(std::u16string(key.nextValueName()), u"one");
}

TEST(dRegKey, StaticHelpersAndClosedKeys) {
  EXPECT_EQ(dRegKey::exists(u"SOFTWARE\\Nothing"), 0);
  { dRegKey k(u"SOFTWARE\\Kelto\\Temp\\Sub"); }
  EXPECT_EQ(dRegKey::exists(u"software\\kelto\\temp"), 1);
  EXPECT_EQ(dRegKey::deleteKey(u"SOFTWARE\\Kelto\\Temp"), 1);
  EXPECT_EQ(dRegKey::exists(u"SOFTWARE\\Kelto\\Temp\\Sub"), 0);
  dRegKey other(u"X", 0x80000001);  // only HKEY_LOCAL_MACHINE exists
  EXPECT_FALSE(other.isOpen());
  uint32_t v = 5;
  EXPECT_FALSE(other.setDword(u"a", 1));
  EXPECT_FALSE(other.getDword(u"a", &v));
  // -1 tells a closed key from an open one without values.
  EXPECT_EQ(other.getValueCount(), -1);
}
