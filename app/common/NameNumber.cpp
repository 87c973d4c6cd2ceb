#include "app/common/NameNumber.h"

platform::WString NameNumber::GetDisplayText() const {
  if (name.empty()) return number;
  return name + u"(" + number + u")";
}
