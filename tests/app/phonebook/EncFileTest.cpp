#include <gtest/gtest.h>

#include <string>

#include "app/phonebook/EncFile.h"
#include "app/phonebook/Rc2KeySchedule.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/core/Text.h"
#include "tests/app/phonebook/OlderContainer.h"

namespace {

std::vector<uint8_t> Hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

struct Rc2Vector {
  const char* key;
  int bits;
  const char* plain;
  const char* cipher;
};

// RFC 2268 section 5, then the container's effective length of 1024 bits
// (checked with pycryptodome's ARC2).
const Rc2Vector kVectors[] = {
    {"0000000000000000", 63, "0000000000000000", "ebb773f993278eff"},
    {"ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"},
    {"3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"},
    {"88", 64, "0000000000000000", "61a8a244adacccf0"},
    {"88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"},
    {"88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000", "1a807d272bbe5db1"},
    {"88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"},
    {"88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", 129, "0000000000000000",
     "5b78d3a43dfff1f1"},
    {"736563726574", 1024, "0000000000000000", "a7a1e63f3b9a55c7"},  // "secret"
    {"736563726574", 1024, "0102030405060708", "a9a74ffa0a817c01"},
};

TEST(Rc2KeySchedule, ReproducesTheTestVectors) {
  std::string why;
  ASSERT_TRUE(Rc2KeySchedule::Available(&why)) << why;
  for (const Rc2Vector& v : kVectors) {
    SCOPED_TRACE(std::string(v.key) + "/" + std::to_string(v.bits));
    Rc2KeySchedule rc2;
    std::vector<uint8_t> key = Hex(v.key), plain = Hex(v.plain), expected = Hex(v.cipher), out(8), back(8);
    ASSERT_TRUE(rc2.SetKey(key.data(), key.size(), v.bits)) << rc2.Error();
    ASSERT_TRUE(rc2.Encrypt(plain.data(), out.data(), 8));
    EXPECT_EQ(out, expected);
    ASSERT_TRUE(rc2.Decrypt(out.data(), back.data(), 8));
    EXPECT_EQ(back, plain);
  }
  // A 128-byte key at 1024 bits.
  std::vector<uint8_t> key(128), zero(8), out(8);
  for (int i = 0; i < 128; ++i) key[i] = static_cast<uint8_t>(i);
  Rc2KeySchedule rc2;
  ASSERT_TRUE(rc2.SetKey(key.data(), key.size(), 1024));
  ASSERT_TRUE(rc2.Encrypt(zero.data(), out.data(), 8));
  EXPECT_EQ(out, Hex("003a18cadabba0f9"));
}

TEST(Rc2KeySchedule, RefusesKeysOutOfRangeAndPartBlocks) {
  Rc2KeySchedule rc2;
  uint8_t key[129] = {1}, block[9] = {};
  EXPECT_FALSE(rc2.SetKey(key, 0, 1024));
  EXPECT_FALSE(rc2.SetKey(key, 129, 1024));
  EXPECT_FALSE(rc2.SetKey(key, 8, 1025));
  EXPECT_FALSE(rc2.Encrypt(block, block, 8));  // no key yet
  ASSERT_TRUE(rc2.SetKey(key, 8, 1024));
  EXPECT_FALSE(rc2.Encrypt(block, block, 9));
  EXPECT_FALSE(rc2.Error().empty());
}

TEST(EncFile, ContainerLayoutAndRoundTrip) {
  struct Case {
    size_t plain;
    size_t container;
  } cases[] = {{0, 16}, {7, 16}, {8, 24}, {9, 24}, {1000, 8 + 1008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    std::vector<uint8_t> plain(c.plain), container, back;
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(EncFileEncryptBytes(plain.data(), plain.size(), u"pw", true, container));
    ASSERT_EQ(container.size(), c.container);
    EXPECT_EQ(std::string(container.begin(), container.begin() + 8), "dEncFil2");
    ASSERT_TRUE(EncFileDecryptBytes(container.data(), container.size(), u"pw", false, back));
    // The plain bytes, then the zero fill of the last block.
    ASSERT_EQ(back.size(), c.container - 8);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + static_cast<long>(plain.size()), back.end(), [](uint8_t b) { return b == 0; }));
  }
  // Each block on its own, under the key of the password's low bytes.
  std::vector<uint8_t> zeros(8), container;
  ASSERT_TRUE(EncFileEncryptBytes(zeros.data(), 0, u"secret", false, container));
  EXPECT_EQ(container, Hex("a7a1e63f3b9a55c7"));
}

TEST(EncFile, EveryBitOfThePasswordMakesTheKeyOfNewContainers) {
  // SHA-256 of the password's UTF-16LE bytes (Python's hashlib).
  EXPECT_EQ(EncFileKeys(u"secret").Wide(), Hex("b3a8deb9283b154ae3f5606a323d066d246e7440e2d8d4c9a87aa61b95183a26"));
  // Cyrillic letters and their Latin-1 twins of the same low bytes, a
  // character beyond the 128th, and plain ASCII.
  struct Case {
    std::u16string password, twin;
    bool legacyLoses;
  };
  std::u16string longer(200, u'x'), cut(128, u'x');
  longer[150] = u'y';
  const Case cases[] = {{u"\u043f\u0430\u0440\u043e\u043b\u044c", u"?0@>;L", true},
                        {u"\u4161b", u"ab", true},
                        {longer, cut, true}};
  const std::vector<uint8_t> plain = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.twin));
    // The older key makes twins of them, as files written before show.
    EXPECT_EQ(EncFileKey(c.password), EncFileKey(c.twin));
    EXPECT_EQ(EncFileKeys(c.password).LegacyLosesBits(), c.legacyLoses);
    EXPECT_NE(EncFileKeys(c.password).Wide(), EncFileKeys(c.twin).Wide());
    std::vector<uint8_t> a, b, back;
    ASSERT_TRUE(EncFileEncryptBytes(plain.data(), plain.size(), c.password, true, a));
    ASSERT_TRUE(EncFileEncryptBytes(plain.data(), plain.size(), c.twin, true, b));
    EXPECT_NE(a, b);
    // The twin's key decrypts the new container to other bytes.
    bool legacy = true;
    ASSERT_TRUE(EncFileDecryptBytes(a.data(), a.size(), c.twin, false, back, nullptr, &legacy));
    EXPECT_FALSE(legacy);
    EXPECT_FALSE(std::equal(plain.begin(), plain.end(), back.begin()));
    ASSERT_TRUE(EncFileDecryptBytes(a.data(), a.size(), c.password, false, back));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
    // A container of before opens as it did, with either twin, and says so.
    const std::vector<uint8_t> old = OlderContainer(plain, c.password);
    for (const std::u16string& password : {c.password, c.twin}) {
      ASSERT_TRUE(EncFileDecryptBytes(old.data(), old.size(), password, false, back, nullptr, &legacy));
      EXPECT_TRUE(legacy);
      EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
    }
  }
  EXPECT_FALSE(EncFileKeys(u"plain ascii").LegacyLosesBits());
  EXPECT_FALSE(EncFileKeys(u"caf\u00e9").LegacyLosesBits());
  // Only the new key stays once a file is open.
  EncFileKeys keys(u"secret");
  keys.DropLegacy();
  EXPECT_TRUE(keys.Legacy().empty());
  EXPECT_FALSE(keys.Empty());
}

TEST(EncFile, RefusesWhatItCannotDecrypt) {
  std::vector<uint8_t> plain(20, 0x41), container, back;
  ASSERT_TRUE(EncFileEncryptBytes(plain.data(), plain.size(), u"pw", true, container));
  // Cut inside a block, no magic, empty password.
  EXPECT_FALSE(EncFileDecryptBytes(container.data(), container.size() - 3, u"pw", false, back));
  EXPECT_FALSE(EncFileDecryptBytes(container.data() + 8, container.size() - 8, u"pw", false, back));
  EXPECT_FALSE(EncFileDecryptBytes(container.data(), container.size(), u"", false, back));
  EXPECT_FALSE(EncFileEncryptBytes(plain.data(), plain.size(), u"", true, container));
  // Without magic when asked so; a wrong password yields other bytes.
  ASSERT_TRUE(EncFileEncryptBytes(plain.data(), plain.size(), u"pw", false, container));
  ASSERT_TRUE(EncFileDecryptBytes(container.data(), container.size(), u"pw", true, back));
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
  ASSERT_TRUE(EncFileDecryptBytes(container.data(), container.size(), u"px", true, back));
  EXPECT_FALSE(std::equal(plain.begin(), plain.end(), back.begin()));
}

TEST(EncFile, FilesOnTheDevice) {
  std::vector<uint8_t> plain = {'k', 'l', 'f'}, back;
  ASSERT_TRUE(EncFileEncrypt(plain, u"\\Safe.klf", u"pw"));
  bool encrypted = false;
  ASSERT_TRUE(EncFileIsEncrypted(&encrypted, u"\\Safe.klf"));
  EXPECT_TRUE(encrypted);
  ASSERT_TRUE(EncFileDecrypt(u"\\Safe.klf", u"pw", false, back));
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
  // A failed encryption keeps the old file.
  std::vector<uint8_t> before, after;
  ASSERT_TRUE(platform::ReadWholeFile(*platform::ResolveDevicePath(u"\\Safe.klf"), before));
  EXPECT_FALSE(EncFileEncrypt(plain, u"\\Safe.klf", u""));
  ASSERT_TRUE(platform::ReadWholeFile(*platform::ResolveDevicePath(u"\\Safe.klf"), after));
  EXPECT_EQ(before, after);
  // A clear file, and one that is missing.
  ASSERT_TRUE(platform::WriteFileAtomically(*platform::ResolveDevicePath(u"\\Clear.klf"), "plain text", 10));
  EXPECT_TRUE(EncFileIsEncrypted(&encrypted, u"\\Clear.klf"));
  EXPECT_FALSE(encrypted);
  EXPECT_FALSE(EncFileIsEncrypted(&encrypted, u"\\Missing.klf"));
  EXPECT_FALSE(EncFileDecrypt(u"\\Missing.klf", u"pw", false, back));
}

}  // namespace
