// The final results' one table, as the engine reads a line and as the
// driver log's masker tells where a message's text ends.
#include <gtest/gtest.h>

#include <string>

#include "drivers/core/FinalResult.h"
#include "drivers/core/dDriverLog.h"

namespace {

TEST(ClassifyFinal, ResultsAndLinesThatOnlyLookLikeOne) {
  const struct {
    const char* line;
    FinalKind kind;
    int code;
  } cases[] = {
      {"OK", FinalKind::Ok, 0},
      {"0", FinalKind::Ok, 0},  // ATV0
      {"ERROR", FinalKind::Error, 0},
      {"4", FinalKind::Error, 0},
      {"NO CARRIER", FinalKind::NoCarrier, 0},
      {"3", FinalKind::NoCarrier, 0},
      {"BUSY", FinalKind::Busy, 0},
      {"7", FinalKind::Busy, 0},
      {"NO ANSWER", FinalKind::NoAnswer, 0},
      {"8", FinalKind::NoAnswer, 0},
      {"NO DIALTONE", FinalKind::NoDialtone, 0},
      {"6", FinalKind::NoDialtone, 0},
      {"+CME ERROR: 30", FinalKind::CmeError, 30},
      {"+CME ERROR:20", FinalKind::CmeError, 20},
      {"+CMS ERROR: 314", FinalKind::CmsError, 314},
      // Verbose errors (AT+CMEE=2) without regard to case.
      {"+CME ERROR: memory full", FinalKind::CmeError, 20},
      {"+CMS ERROR: Memory Full", FinalKind::CmsError, 322},
      {"+CME ERROR: SIM busy", FinalKind::CmeError, 14},
      {"+CMS ERROR: SIM busy", FinalKind::CmsError, 314},
      {"+CME ERROR: network not allowed - emergency calls only", FinalKind::CmeError, 32},
      // A result word is matched whole and as written.
      {"Okay, bis 8 bei Anna", FinalKind::None, 0},
      {"OK, Kino um 8, PIN 1234", FinalKind::None, 0},
      {"ok", FinalKind::None, 0},
      {"Error: Konto 12345678 gesperrt", FinalKind::None, 0},
      {"ERRORS", FinalKind::None, 0},
      {"BUSY tonight", FinalKind::None, 0},
      {"+CME ERROR: Konto 12345678 gesperrt", FinalKind::None, 0},
      {"+CME ERROR:", FinalKind::None, 0},
      {"+CPBR: 1,\"0301234\",129,\"OK\"", FinalKind::None, 0},
      {"RING", FinalKind::None, 0},
      {"CONNECT", FinalKind::None, 0},
      {"", FinalKind::None, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    FinalResult r = ClassifyFinal(c.line);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.code, c.code);
  }
  EXPECT_STREQ(PhoneErrorName(FinalKind::CmeError, 30), "no network service");
  EXPECT_STREQ(PhoneErrorName(FinalKind::CmsError, 314), "SIM busy");
  EXPECT_EQ(PhoneErrorName(FinalKind::CmeError, 999), nullptr);
}

// Text-mode messages in the log are masked whole up to the final result
// that ends their answer, whatever their lines begin with.
TEST(MaskContents, MessageLinesUpToTheFinalResult) {
  const struct {
    const char* what;
    std::string text;
    std::string masked;
  } cases[] = {
      {"a text that begins like OK", "+CMGR: \"REC READ\",\"+4917\"\r\nOkay, bis 8 bei Anna\r\nOK\r\n",
       "+CMGR: \"********\",\"*****\"\r\n********************\r\nOK\r\n"},
      {"a text that begins like ERROR", "+CMGR: \"REC READ\",\"+4917\"\r\nError: Konto 12345678 gesperrt\r\nOK\r\n",
       "+CMGR: \"********\",\"*****\"\r\n******************************\r\nOK\r\n"},
      {"a text that begins with OK and a comma", "+CMGL: 1,\"REC READ\",\"+4917\"\r\nOK, Kino um 8, PIN 1234\r\nOK\r\n",
       "+CMGL: 1,\"********\",\"*****\"\r\n***********************\r\nOK\r\n"},
      {"a list ended by an error", "+CMGL: 1,\"REC READ\",\"+4917\"\r\nHallo\r\n+CMS ERROR: 321\r\nAT\r\n",
       "+CMGL: 1,\"********\",\"*****\"\r\n*****\r\n+CMS ERROR: 321\r\nAT\r\n"},
      {"a verbose error ends it too", "+CMGR: \"REC READ\",\"+4917\"\r\nHallo\r\n+CMS ERROR: SIM busy\r\nATI\r\n",
       "+CMGR: \"********\",\"*****\"\r\n*****\r\n+CMS ERROR: SIM busy\r\nATI\r\n"},
      {"an error text that is no result", "+CMGR: \"REC READ\",\"+4917\"\r\n+CMS ERROR: Konto 1234\r\nOK\r\n",
       "+CMGR: \"********\",\"*****\"\r\n**********************\r\nOK\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool messageFollows = false;
    EXPECT_EQ(dMaskContents(c.text, &messageFollows), c.masked);
    EXPECT_FALSE(messageFollows);
  }
}

}  // namespace
