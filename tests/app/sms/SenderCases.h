#pragma once
// The counter's cases: editor text (markers and CR LF as the editor holds
// them), type, what the counter shows and the PDUs the phone receives.
#include <string>
#include <vector>

#include "app/sms/CSenderDlg.h"

namespace sendertest {

struct CounterCase {
  const char* name;
  platform::WString text;
  int type;
  const char16_t* counter;
  int pdus;
  bool ucs2;
  int messageClass;  // as python-gammu tells it: -1 none
  platform::WString signature = {};
};

inline platform::WString Repeat(platform::WStringView piece, size_t n) {
  platform::WString out;
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

inline std::vector<CounterCase> CounterCases() {
  using S = platform::WString;
  const int text = CSenderDlg::kTypeText, flash = CSenderDlg::kTypeFlash, blink = CSenderDlg::kTypeBlink;
  return {
      {"160 GSM", Repeat(u"a", 160), text, u"160[1]", 1, false, -1},
      {"161 GSM", Repeat(u"a", 161), text, u"161[2]", 2, false, -1},
      {"306 GSM", Repeat(u"a", 306), text, u"306[2]", 2, false, -1},
      {"307 GSM", Repeat(u"a", 307), text, u"307[3]", 3, false, -1},
      // The brackets take two septets each.
      {"158 and two [", Repeat(u"a", 158) + u"[[", text, u"160[2]", 2, false, -1},
      // "_" and "@" are one code each.
      {"_ and @", Repeat(u"_@", 80), text, u"160[1]", 1, false, -1},
      {"euro sign", S(u"\u20AC") + Repeat(u"a", 70), text, u"71[2]", 2, true, -1},
      {"Cyrillic 70", Repeat(u"\u0416", 70), text, u"70[1]", 1, true, -1},
      {"Cyrillic 71", Repeat(u"\u0416", 71), text, u"71[2]", 2, true, -1},
      {"c cedilla", S(u"\u00E7") + Repeat(u"a", 69), text, u"70[1]", 1, true, -1},
      {"c cedilla 71", S(u"\u00E7") + Repeat(u"a", 70), text, u"71[2]", 2, true, -1},
      // A character without a GSM code makes the text UCS-2, never dropped.
      {"U+0080", S(u"cost \u0080 5"), text, u"8[1]", 1, true, -1},
      // The page break goes as its escape pair.
      {"page break", S(u"a\fb"), text, u"3[1]", 1, false, -1},
      // The CR of each line break is not sent.
      {"CR LF lines", Repeat(u"a", 79) + u"\r\n" + Repeat(u"b", 80), text, u"160[1]", 1, false, -1},
      {"signature", Repeat(u"a", 155), text, u"160[1]", 1, false, -1, u"Anna"},
      // The markers go with the text, which makes it UCS-2.
      {"blink field", Repeat(u"a", 67) + u"\x0001" u"b\x0001", blink, u"70[1]", 1, true, -1},
      {"blink field 71", Repeat(u"a", 68) + u"\x0001" u"b\x0001", blink, u"71[2]", 2, true, -1},
      {"blink type without fields", Repeat(u"a", 160), blink, u"160[1]", 1, false, -1},
      {"flash 70", Repeat(u"a", 70), flash, u"70[1]", 1, true, 0},
      // Too long for one flash message: a text message, never cut.
      {"flash 71", Repeat(u"a", 71), flash, u"71[1]", 1, false, -1},
      {"flash 160", Repeat(u"a", 160), flash, u"160[1]", 1, false, -1},
      {"flash Cyrillic 71", Repeat(u"\u0416", 71), flash, u"71[2]", 2, true, -1},
  };
}

// The editor text the dialog opens with for a case.
inline platform::WString OpeningText(const CounterCase& c) {
  return c.signature.empty() ? c.text : CSenderDlg::ApplySignature(c.text, c.signature, true);
}

}  // namespace sendertest
