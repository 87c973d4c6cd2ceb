#include <gtest/gtest.h>

#include <cstring>

#include "drivers/core/MLang.h"

class MLangTest : public ::testing::Test {
 protected:
  void TearDown() override { MLang::ReleaseInstance(); }
};

TEST_F(MLangTest, Utf16BigEndianByByteSwap) {
  MLang* m = MLang::GetInstance();
  EXPECT_EQ(m->GetCodePage(), 1252);
  m->SetCodePage(1200);
  char out[16];
  ASSERT_EQ(m->FromUnicode(u"AB", 0, out, sizeof out), 4);
  EXPECT_EQ(std::memcmp(out, "\0A\0B", 4), 0);
  // With a count the terminator is converted too.
  ASSERT_EQ(m->FromUnicode(u"AB", 2, out, sizeof out), 6);
  EXPECT_EQ(std::memcmp(out, "\0A\0B\0\0", 6), 0);
  // Reading under 1200 takes the bytes as Western text.
  char16_t back[8];
  ASSERT_EQ(m->ToUnicode("\xE4x", 0, back, 8), 3);
  EXPECT_EQ(std::u16string(back), u"\u00e4x");
}

TEST_F(MLangTest, OutputIsBoundedOnCharacterEdges) {
  MLang* m = MLang::GetInstance();
  m->SetCodePage(65001);
  char out[4];
  // "aä€" needs 6 bytes; 4 fit only "aä" (3 bytes) without splitting the euro.
  EXPECT_EQ(m->FromUnicode(u"a\u00e4\u20ac", 0, out, sizeof out), 3);
  EXPECT_EQ(std::string(out, 3), "a\xC3\xA4");
  m->sizeOnly1 = m->sizeOnly2 = 1;
  EXPECT_EQ(m->FromUnicode(u"a\u00e4\u20ac", 0, nullptr, 0), 6);
  char16_t units[3];
  EXPECT_EQ(m->ToUnicode("abcdef", 0, units, 3), 3);  // cut, no terminator room
  EXPECT_EQ(m->ToUnicode(nullptr, 0, units, 3), 0);
}

TEST_F(MLangTest, ReleaseCreatesAFreshInstance) {
  MLang::GetInstance()->SetCodePage(65001);
  MLang::ReleaseInstance();
  EXPECT_EQ(MLang::GetInstance()->GetCodePage(), 1252);
}
