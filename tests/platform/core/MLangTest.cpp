#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/core/MLang.h"

class MLangTest : public ::testing::Test {
 protected:
  void TearDown() override { MLang::ReleaseInstance(); }
};

TEST_F(MLangTest, Utf16PagesFollowThePlatformAndTheByteOrderMark) {
  const MLang* m = MLang::GetInstance();
  struct Case {
    int page;
    const char* bytes;  // "AB" in the page, the terminator converted too
  } cases[] = {{1200, "A\0B\0\0\0"}, {1201, "\0A\0B\0\0"}};
  for (const auto& c : cases) {
    char out[16];
    ASSERT_EQ(m->FromUnicode(c.page, u"AB", 0, out, sizeof out), 4) << c.page;
    EXPECT_EQ(std::memcmp(out, c.bytes, 4), 0) << c.page;
    ASSERT_EQ(m->FromUnicode(c.page, u"AB", 2, out, sizeof out), 6) << c.page;
    EXPECT_EQ(std::memcmp(out, c.bytes, 6), 0) << c.page;
    char16_t back[8];
    ASSERT_EQ(m->ToUnicode(c.page, c.bytes, 4, back, 8), 3) << c.page;
    EXPECT_EQ(std::u16string(back), u"AB") << c.page;
    // A byte-order mark overrides the page's order.
    ASSERT_EQ(m->ToUnicode(c.page, "\xFF\xFE" "A\0", 4, back, 8), 2) << c.page;
    EXPECT_EQ(std::u16string(back), u"A") << c.page;
    ASSERT_EQ(m->ToUnicode(c.page, "\xFE\xFF\0A", 4, back, 8), 2) << c.page;
    EXPECT_EQ(std::u16string(back), u"A") << c.page;
  }
}

TEST_F(MLangTest, OutputIsBoundedOnCharacterEdges) {
  const MLang* m = MLang::GetInstance();
  char out[4];
  // "aä€" needs 6 bytes; 4 fit only "aä" (3 bytes) without splitting the euro.
  EXPECT_EQ(m->FromUnicode(65001, u"a\u00e4\u20ac", 0, out, sizeof out), 3);
  EXPECT_EQ(std::string(out, 3), "a\xC3\xA4");
  EXPECT_EQ(m->FromUnicode(65001, u"a\u00e4\u20ac", 0, nullptr, 0), 6);
  char16_t units[3];
  EXPECT_EQ(m->ToUnicode(65001, "abcdef", 0, units, 3), 3);  // cut, no terminator room
  EXPECT_EQ(m->ToUnicode(65001, nullptr, 0, units, 3), 0);
}

// The sync worker and the user-interface thread convert at the same time
// in different pages; neither may see the other's page.
TEST_F(MLangTest, ThreadsConvertingAtOnceKeepTheirOwnPages) {
  const MLang* m = MLang::GetInstance();
  auto convert = [m](int page, const char* expected, size_t length, bool* same) {
    *same = true;
    for (int i = 0; i < 2000 && *same; ++i) {
      char out[8] = {};
      int n = m->FromUnicode(page, u"\u00e4", 0, out, sizeof out);
      *same = n == static_cast<int>(length) && std::memcmp(out, expected, length) == 0;
    }
  };
  bool utf8 = false, western = false;
  std::thread worker(convert, 65001, "\xC3\xA4", 2, &utf8);
  convert(1252, "\xE4", 1, &western);
  worker.join();
  EXPECT_TRUE(utf8);
  EXPECT_TRUE(western);
}

TEST_F(MLangTest, ReleaseCreatesAFreshInstance) {
  MLang::ReleaseInstance();
  const MLang* m = MLang::GetInstance();
  ASSERT_NE(m, nullptr);
  char out[4];
  EXPECT_EQ(m->FromUnicode(1252, u"A", 0, out, sizeof out), 1);
}
