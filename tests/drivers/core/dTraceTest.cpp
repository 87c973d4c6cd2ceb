/*
 * Runs dTrace over a table of formats and levels and compares what reaches stderr with the
 * expected text, including the widening of 8-bit arguments to UTF-8.
 */
#include "drivers/core/dTrace.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/core/Debug.h"

namespace {

TEST(dTrace, ConversionsAndLevels) {
  // Debug output is read once per process; this test's process shows it.
  setenv("KALUMO_DEBUG", "1", 1);
  ASSERT_GT(platform::DebugLevel(), 0) << "debug level read before the test could set it";
  // The arguments differ in number and type, so each case brings its own call as a lambda; without
  // captures it converts to a plain function pointer.
  const struct {
    const char* what;
    int level;
    std::string expected;
    void (*trace)(int level);
  } cases[] = {
      {"%s widens the 8-bit argument", 0, "port COM1: \xC3\xA9 open\n",
       [](int l) { dTrace(l, u"port %s open\n", "COM1: \xE9"); }},
      {"%s of a null or empty string", 0, "[][]",
       [](int l) { dTrace(l, u"[%s][%s]", static_cast<const char*>(nullptr), ""); }},
      {"%d, %x and %f in turn; another letter stands alone", 0, "7 ff -2.500000 q",
       [](int l) { dTrace(l, u"%d %x %f %q", 7, 255, -2.5); }},
      {"level 1 is shown", 1, "x", [](int l) { dTrace(l, u"x"); }},
      {"above the trace level nothing", 2, "", [](int l) { dTrace(l, u"x%s", "y"); }},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case keeps earlier output out of the comparison.
    testing::internal::CaptureStderr();
    c.trace(c.level);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << c.what;
  }
}

}  // namespace
