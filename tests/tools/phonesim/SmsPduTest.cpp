/*
 * Checks SMS PDU reading and building against fixed hex strings, so a change in either direction
 * shows up as a field or byte that differs. Parse turns hex into a PduInfo for the reading tests,
 * while the building test compares hex output directly. The last test hands cut and malformed PDUs
 * straight to ParsePdu, since Parse would record their refusal as a failure.
 */
#include "tools/phonesim/SmsPdu.h"

#include <gtest/gtest.h>

#include "tools/phonesim/GsmText.h"

namespace phonesim {
namespace {

const MessageTime kMay1{2024, 5, 1, 12, 34, 56, 0};

// EXPECT doesn't stop the test, so bad hex goes on as empty bytes and a refused PDU comes back as
// a default PduInfo.
PduInfo Parse(const std::string& hex, bool withSca = true) {
  auto bytes = FromHex(hex);
  EXPECT_TRUE(bytes);
  std::string error;
  auto info = ParsePdu(bytes ? *bytes : std::string(), withSca, &error);
  EXPECT_TRUE(info) << error;
  return info ? *info : PduInfo();
}

TEST(SmsPdu, ReadsDeliverSubmitAndStatusReport) {
  PduInfo d = Parse("0791947101670000000C9194711032547600004250102143650005C8309BFD06");
  EXPECT_EQ(d.kind, PduKind::Deliver);
  EXPECT_EQ(d.scaOctets, 8u);
  EXPECT_EQ(d.serviceCentre, "+491710760000");
  EXPECT_EQ(d.address, "+491701234567");
  EXPECT_EQ(d.addressType, 145);
  EXPECT_EQ(d.text, u"Hallo");
  EXPECT_EQ(TimestampText(d.timestamp), "24/05/01,12:34:56+00");

  // Data coding 08 selects 16-bit text, so length 06 counts octets: three units, 005A 006F 00EB.
  PduInfo u = Parse("0791947101670000000C9194711032547600084250102143650006005A006F00EB");
  EXPECT_EQ(u.alphabet, 2);
  EXPECT_EQ(u.text, u"Zoë");

  PduInfo s = Parse("079194710167000011000C9194619078563400000020C2B41B746697D36334881C6681C4F2B4FB0C022CEB6374D90D6AA7E9");
  EXPECT_EQ(s.kind, PduKind::Submit);
  EXPECT_EQ(s.address, "+491609876543");
  // Code 0 in the GSM alphabet is @, so a zero septet in mid-text must not end it; the 32 septets
  // fill 28 octets.
  EXPECT_EQ(s.text, u"Bin gleich da, bring @Kuchen mit");

  // Without a service-centre part, and with an alphanumeric sender.
  PduInfo a = Parse("040ED0D637396C7EBBCB0004425010214365000548656C6C6F", false);
  EXPECT_EQ(a.addressType, 0xD0);
  EXPECT_EQ(a.address, "Vodafone");
  EXPECT_EQ(a.alphabet, 1);
  EXPECT_EQ(a.text, u"Hello");
}

// Length 09 counts septets: the header's 6 octets are 48 bits, one fill bit makes 49, or 7
// septets, and "Hi" adds 2.
TEST(SmsPdu, UserDataHeaderIsSkippedWithItsFillBits) {
  // Concatenated message part 1 of 2 (header 050003AB0201), text "Hi".
  std::string pdu = "00" "44" "0C91947110325476" "00" "00" "42501021436500" "09" "050003AB0201" +
                    ToHex(PackSeptets("Hi", 1));
  PduInfo info = Parse(pdu);
  EXPECT_EQ(info.text, u"Hi");
}

TEST(SmsPdu, BuildsGoldenBytes) {
  EXPECT_EQ(ToHex(BuildDeliver("+491710760000", "+491701234567", u"Hallo", kMay1)),
            "0791947101670000040C9194711032547600004250102143650005C8309BFD06");
  EXPECT_EQ(ToHex(BuildDeliver("+491710760000", "+491701234567", u"Zoë", kMay1)),
            "0791947101670000040C9194711032547600084250102143650006005A006F00EB");
  EXPECT_EQ(ToHex(BuildSubmit("+491710760000", "01701234567", 129, u"Hallo", 7)),
            "07919471016700001107" "0B811007214365F7" "0000A7" "05C8309BFD06");
  EXPECT_EQ(ToHex(BuildStatusReport("", 7, "+491701234567", 145, kMay1, kMay1, 0)),
            "000607" "0C91947110325476" "42501021436500" "42501021436500" "00");
  EXPECT_EQ(ToHex(EncodeServiceCentre("")), "00");
  EXPECT_EQ(ToHex(EncodeAddress("Vodafone", 0)), "0ED0D637396C7EBBCB");
  // Digits are swapped in each octet, so 24 becomes 42. The zone -4 counts quarter hours: 04 swaps
  // to 40, and the minus sign sets bit 3, giving 48.
  EXPECT_EQ(ToHex(EncodeTimestamp({2024, 12, 31, 23, 59, 58, -4})), "42211332958548");
}

TEST(SmsPdu, EveryTruncationIsRefusedWithoutReadingPastTheEnd) {
  const std::string hex[] = {
      "079194710167000011000C9194619078563400000020C2B41B746697D36334881C6681C4F2B4FB0C022CEB6374D90D6AA7E9",
      "0791947101670000040C9194711032547600084250102143650006005A006F00EB",
      "000607" "0C91947110325476" "42501021436500" "42501021436500" "00",
  };
  for (const auto& h : hex) {
    std::string bytes = *FromHex(h);
    // The whole PDU must parse first, or the refusals below would prove nothing about the cut.
    ASSERT_TRUE(ParsePdu(bytes));
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::string error;
      EXPECT_FALSE(ParsePdu(bytes.substr(0, n), true, &error)) << h << " cut to " << n;
      EXPECT_FALSE(error.empty());
    }
  }
  std::string error;
  EXPECT_FALSE(ParsePdu(*FromHex("0791947101670000040C9194711032547600004250102143650005C8309BFD0600"), true, &error));
  EXPECT_EQ(error, "bytes after the user data");
  EXPECT_FALSE(ParsePdu(*FromHex("0003"), true, &error));  // reserved message type
  EXPECT_FALSE(ParsePdu(*FromHex("0C"), true, &error));    // service-centre address too long
}

}  // namespace
}  // namespace phonesim
