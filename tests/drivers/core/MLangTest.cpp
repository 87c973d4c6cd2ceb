#include <gtest/gtest.h>

#include <cstring>

#include "drivers/core/MLang.h"

class MLangTest : public ::testing::Test {
 protected:
  void TearDown() override { MLang::ReleaseInstance(); }
};

TEST_F(MLangTest, Utf16PagesFollowThePlatformAndTheByteOrderMark) {
  MLang* m = MLang::GetInstance();
  EXPECT_EQ(m->GetCodePage(), 1252);
  struct Case {
    int page;
    const char* bytes;  // "AB" in the page, the terminator converted too
  } cases[] = {{1200, "A\0B\0\0\0"}, {1201, "\0A\0B\0\0"}};
  for (const auto& c : cases) {
    m->SetCodePage(c.page);
    char out[16];
    ASSERT_EQ(m->FromUnicode(u"AB", 0, out, sizeof out), 4) << c.page;
    EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << c.page;
    ASSERT_EQ(m->FromUnicode(u"AB", 2, out, sizeof out), 6) << c.page;
    EXPECT_EQ(std::memcmp(out, c.bytes, 6), 0) << c.page;
    char16_t back[8];
    ASSERT_EQ(m->ToUnicode(c.bytes, 4, back, 8), 3) << c.page;
    EXPECT_EQ(std::u16string(back), u"AB") << c.page;
    // A byte-order mark overrides the page's order.
    ASSERT_EQ(m->ToUnicode("\xFF\xFE" "A\0", 4, back, 8), 2) << c.page;
    EXPECT_EQ(std::u16string(back), u"A") << c.page;
    ASSERT_EQ(m->ToUnicode("\xFE\xFF\0A", 4, back, 8), 2) << c.page;
    EXPECT_EQ(std::u16string(back), u"A") << c.page;
  }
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
