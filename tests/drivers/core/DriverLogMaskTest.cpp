// The driver log's masking of the user's data, line by line as the log
// gets it: the commands of every driver and the answers of every phone that
// carry a number, a name, a text or the phone's location come out masked,
// while what tells the exchange apart (command names, modes, states,
// results) stays readable.
#include <gtest/gtest.h>

#include <string>

#include "drivers/core/dDriverLog.h"

namespace {

struct Case {
  const char* line;
  const char* masked;
};

TEST(DriverLogMask, EveryCommandAndAnswerCarryingTheUsersDataIsMasked) {
  const Case cases[] = {
      // The T39/T68 driver's dial, over a cable and by keypad over Bluetooth.
      {"AT*EVD=\"030987654\"\r", "AT*EVD=\"*********\"\r"},
      {"AT+CKPD=\"017654321S\",,2\r", "AT+CKPD=\"**********\",,*\r"},
      {"AT+CKPD=\"C\"\r", "AT+CKPD=\"*\"\r"},
      {"AT+VTS=1234\r", "AT+VTS=****\r"},
      {"ATD017654321;\r", "ATD*********;\r"},
      // The registration's location area and cell, quoted or not; its
      // mode and state stay.
      {"+CREG: 2,1,\"1A2B\",\"00C3D4\"", "+CREG: 2,1,\"****\",\"******\""},
      {"+CREG: 1,\"1A2B\",\"00C3D4\",7", "+CREG: 1,\"****\",\"******\",7"},
      {"+CGREG: 2,1,1A2B,00C3D4", "+CGREG: 2,1,****,******"},
      {"+CREG: 0,1", "+CREG: 0,1"},
      // Service centre, USSD, forwarding, the subscriber and the phone.
      {"AT+CSCA=\"+491710760000\",145\r", "AT+CSCA=\"*************\",***\r"},
      {"+CSCA: \"+491710760000\",145", "+CSCA: \"*************\",***"},
      {"AT+CUSD=1,\"*100#\",15\r", "AT+CUSD=1,\"*****\",**\r"},
      {"+CUSD: 0,\"Guthaben 12,34 EUR\",15", "+CUSD: 0,\"******** ***** ***\",**"},
      {"AT+CCFC=0,3,\"+4930123456\",145\r", "AT+CCFC=0,3,\"***********\",***\r"},
      {"262019876543210", "***************"},
      {"+CGSN: 351234567890123", "+CGSN: ***************"},
      // Names and numbers of the phonebook, as before.
      {"+CPBR: 1,\"030123\",129,\"Anna\"", "+CPBR: 1,\"******\",129,\"****\""},
      // What carries none stays as it is.
      {"AT+CGMI\r", "AT+CGMI\r"},
      {"+CSQ: 17,99", "+CSQ: 17,99"},
      {"OK", "OK"},
      {"0", "0"},
      {"+CME ERROR: 10", "+CME ERROR: 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool messageFollows = false;
    EXPECT_EQ(dMaskContents(c.line, &messageFollows), c.masked);
  }
}

}  // namespace
