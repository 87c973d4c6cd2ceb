#include "app/shell/NumberCleanup.h"

using platform::WString;
using platform::WStringView;

bool IsNumberChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+'; }

WString KeepNumberChars(WStringView number) {
  WString out;
  for (char16_t c : number)
    if (IsNumberChar(c)) out.push_back(c);
  return out;
}

WString DropTrunkZero(WStringView number, bool remove0) {
  if (remove0 && number.size() > 4 && number[0] == u'0' && number[1] != u'0') number.remove_prefix(1);
  WString out;
  for (char16_t c : number)
    if (c == u'+' || (c >= u'0' && c <= u'9')) out.push_back(c);
  return out;
}

WString DropBracketedZero(WStringView number) {
  WString out;
  bool inside = false, firstGroupSeen = false, atGroupStart = false;
  for (char16_t c : number) {
    if (c == u'(') {
      inside = true;
      atGroupStart = !firstGroupSeen;
      firstGroupSeen = true;
      continue;
    }
    if (c == u')') {
      inside = false;
      atGroupStart = false;
      continue;
    }
    if (inside) {
      bool drop = atGroupStart && c == u'0';
      atGroupStart = false;
      if (!drop) out.push_back(c);
    } else if (IsNumberChar(c)) {
      out.push_back(c);
    }
  }
  return out;
}

bool IsDialString(WStringView number) {
  for (char16_t c : number) {
    if (IsNumberChar(c) || c == u'W' || c == u'p' || c == u'w') continue;
    return false;
  }
  return true;
}
