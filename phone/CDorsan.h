#pragma once
// CDorsan: a class the library has always exported for its assignment
// operator alone; nothing calls it.
#include <cstdint>

class __attribute__((visibility("default"))) CDorsan {
 public:
  CDorsan& operator=(const CDorsan& other);

 private:
  int32_t value_ = 0;
};
