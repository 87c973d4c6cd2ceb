#pragma once
#include <cstdint>

// Which Pocket Outlook number receives an entry's number.
enum SaveToKind : int32_t {
  SAVE_TO_MOBILE = 0,
  SAVE_TO_HOME = 1,
  SAVE_TO_BUSINESS = 2,
  SAVE_TO_FAX = 3,
  SAVE_TO_PAGER = 4,
};
