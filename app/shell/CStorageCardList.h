#pragma once
// The "My Documents" folders of the storage cards and their subfolders.
#include <vector>

#include "platform/core/Text.h"

class CStorageCardList {
 public:
  static constexpr int kMaxCards = 6;

  bool Enumerate();
  void AddSubfolders(platform::WStringView folder);

  std::vector<platform::WString> m_paths;
};
