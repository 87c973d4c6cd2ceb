#pragma once
// Messages as phones list them, for the end-to-end tests of reading them:
// real networks' messages that must come through whole, and damaged or
// hostile PDUs, each of which must still be listed.
#include <string>
#include <vector>

#include "platform/core/Text.h"

namespace smstest {

struct RealMessage {
  const char* what;
  std::string pdu;  // as the phone lists it, service-centre part first
  std::string sender;
  platform::WString text;
};

inline platform::WString HundredLetters() {
  platform::WString s;
  for (int i = 0; i < 10; ++i) s += u"abcdefghij";
  return s;
}

// "Ωmega " and 150 letters, twice: three parts of 153, 153 and 6 septets.
inline platform::WString OmegaText() {
  platform::WString half = u"\u03A9mega ";
  for (int i = 0; i < 15; ++i) half += u"abcdefghij";
  return half + half;
}

// Seven- and four-character alphanumeric senders, 7-bit texts beyond
// Latin-1 of 102 characters, 117 septets and three parts (python-gammu's
// PDUs), and a network's message with octets after its user data.
inline std::vector<RealMessage> RealMessages() {
  return {
      {"sipgate", "0791447758100650040DD0F334FC1CA6970100008080312170224008D4F29CDE0EA7D9", "sipgate", u"Testmail"},
      {"Telekom", "00040DD0D432BBBC7EB70100005210521150404002E834", "Telekom", u"hi"},
      {"Bank", "01810008D0C2B07B0D00001230405060700002E834", "Bank", u"hi"},
      {"102 characters with extension characters, the pound sign and Greek capitals",
       "07912104442961F4040B916171957291F800001120821105050A6AC8B2BC7C9A83C220F6DB7D2ECB41EDF27C1E3E97411BDE06754FD3"
       "D1A0F9BB5D0695F1F4B29B5C2683C6E8B03C3CA697E5F34D6AE303D1D1F2F7DD0D4ABB59A0797D8C0685E7A00028EC26832A960B28EC"
       "2683BE6050780EBA97D96C17",
       "+16175927198",
       u"Here's a longer message [{with some extended characters}] thrown in, such as \u00A3 and \u03A9\u03A0\u03A8 "
       u"and \u00A7\u00BF as well."},
      {"a euro sign and 100 letters",
       "0791947101670000000C9194711232547600001230405060700075D4373DCC06C560B04D1944AE975DA0B0784C2E9BCFE8B43A2C1E93C"
       "BE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3"
       "EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD06",
       "+491721234567", u"Total 100\u20AC due. " + HundredLetters()},
      {"a network's message with 77 octets after its user data",
       "07914336120011F10404A14949000021807001253040356C76B81D268741F0B29C9C268741E4B20EB49AD16CB19BAD368BD96EA0B71B0"
       "4BBBD603810284C078162315D2CE70289EBFAE1AC0CB2BFF52C10FC2D0799C3F6B71CC46687DB6550980D8AC962",
       "9494", u"llamada perdida de: +34617653167 on 07/08  at  11:19."},
  };
}

// The three parts of OmegaText from "+491721234567".
inline std::vector<std::string> OmegaParts() {
  return {
      "0791947101670000400C91947112325476000012304050607000A00500039C03012AEDF2390C0A8BC7E4B2F98C4EABC3E231B96C3EA3"
      "D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AA"
      "D0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EA"
      "B0784C2E9BCF",
      "0791947101670000400C91947112325476000012304050607000A00500039C0302D06975A55D3E874161F1985C369FD16975583C2697"
      "CD67745A1D168FC965F3199D5687C56372D97C46A7D561F1985C369FD16975583C2697CD67745A1D168FC965F3199D5687C56372D97C"
      "46A7D561F1985C369FD16975583C2697CD67745A1D168FC965F3199D5687C56372D97C46A7D561F1985C369FD16975583C2697CD6774"
      "5A1D168FC9",
      "0791947101670000400C919471123254760000123040506070000D0500039C0303CAE6333AAD06",
  };
}

struct HostilePdu {
  const char* what;
  std::string pdu;  // listed as it is, hex or not
  bool undecodable;  // shown as unreadable with its raw data
  const char* sender;  // what could be read of the sender
};

// Every one of these is listed by the phone and must be shown.
inline std::vector<HostilePdu> HostilePdus() {
  const std::string sc = "0791947101670000", from = "0B919471123456F7", stamp = "52109181040080";
  auto deliver = [&](const std::string& first, const std::string& dcs, const std::string& ud) {
    return sc + first + from + "00" + dcs + stamp + ud;
  };
  const std::string ucs2 = "042204350441044200200054006500730074";
  return {
      {"user-data length past the data", deliver("04", "00", "0AC8329BFD06"), true, "+49172143657"},
      {"UCS-2 past the data", deliver("04", "08", "0A00480069"), true, "+49172143657"},
      {"odd UCS-2", deliver("04", "08", "050048006900"), false, "+49172143657"},
      {"a header length of FF", deliver("44", "08", "09FF0003070100480069"), true, "+49172143657"},
      {"concatenation part 1 of 15", deliver("44", "08", "0A050003070F0100480069"), false, "+49172143657"},
      {"concatenation part 0", deliver("44", "08", "0A05000307020000480069"), false, "+49172143657"},
      {"concatenation part 9 of 2", deliver("44", "08", "0A05000307020900480069"), false, "+49172143657"},
      {"concatenation part 2 of 2 without its part 1", deliver("44", "08", "0A05000308020200480069"), false,
       "+49172143657"},
      {"an address length of FF", sc + "04FF919471123456F70000" + stamp + "05C8329BFD06", true, ""},
      {"not hex", sc + "040B91947112ZZ56F70000" + stamp + "05C8329BFD06", true, ""},
      {"a reserved coding whose length fits another", deliver("04", "F9", "12" + ucs2), true, "+49172143657"},
      {"an odd number of hex digits", deliver("04", "00", "05C8329BFD06") + "0", true, ""},
      {"no user data", deliver("04", "00", "00"), false, "+49172143657"},
      {"a header and no text", deliver("44", "04", "06050415811581"), false, "+49172143657"},
      {"8-bit data that begins with a zero octet", deliver("04", "04", "03000102"), false, "+49172143657"},
      {"a time stamp that is no time", sc + "04" + from + "0000" + "FFFFFFFFFFFFFF" + "05C8329BFD06", false,
       "+49172143657"},
      {"message type 3", sc + "07" + from + "0000" + stamp + "05C8329BFD06", true, ""},
      {"an empty PDU line", "", true, ""},
  };
}

}  // namespace smstest
