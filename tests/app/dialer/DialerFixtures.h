/*
 * Gives the dialer tests a network table with known names, so that their expected texts do not
 * depend on shipped data.
 */
#pragma once
// A small network table for the dialer's tests, written where the program
// reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"

namespace dialerfixtures {

// Network keys are three digits, a blank and two or three digits; lookups in the tests depend on
// this exact spelling.
inline const char16_t* kNetworkTable =
    u"\uFEFF[GSM_Countries]\r\n"
    u"262,\"Germany\",49\r\n"
    u"310,\"United States\",1\r\n"
    u"[GSM_Networks]\r\n"
    u"\"226 01\",\"Vodafone RO\"\r\n"
    u"\"231 45\",\"Orange SK\"\r\n"
    u"\"262 01\",\"Telekom\"\r\n"
    u"\"262 02\",\"Vodafone\"\r\n"
    u"\"262 07\",\"O2\"\r\n"
    u"\"310 026\",\"T-Mobile 026\"\r\n"
    u"\"310 260\",\"T-Mobile\"\r\n"
    u"\"310 410\",\"AT&T\"\r\n"
    u"\"311 480\",\"Verizon\"\r\n";

inline void WriteNetworkTable() {
  ASSERT_TRUE(platform::CreateDeviceFolders(u"\\Windows"));
  auto host = platform::ResolveDevicePath(u"\\Windows\\GSM_country.txt");
  ASSERT_TRUE(host);
  std::vector<uint8_t> bytes;
  for (const char16_t* p = kNetworkTable; *p; ++p) {
    // Low byte first, so the leading U+FEFF is written as FF FE, the mark of little-endian UTF-16.
    bytes.push_back(static_cast<uint8_t>(*p & 0xFF));
    bytes.push_back(static_cast<uint8_t>(*p >> 8));
  }
  testsupport::WriteFileBytes(*host, bytes);
}

}  // namespace dialerfixtures
