#include "app/shell/CStorageCardList.h"

#include "platform/core/DeviceFolder.h"

bool CStorageCardList::Enumerate() {
  m_paths.clear();
  std::vector<platform::StorageCard> cards = platform::StorageCards();
  if (cards.empty()) return false;
  int n = 0;
  for (const platform::StorageCard& card : cards) {
    if (++n > kMaxCards) break;
    platform::WString path = u"\\" + card.name + u"\\My Documents";
    if (!platform::CreateDeviceFolder(path)) continue;
    m_paths.push_back(path);
    AddSubfolders(path);
  }
  return true;
}

void CStorageCardList::AddSubfolders(platform::WStringView folder) {
  auto entries = platform::ListDeviceFolder(folder);
  if (!entries) return;
  for (const platform::DeviceFolderEntry& e : *entries)
    if (e.folder) m_paths.push_back(platform::WString(folder) + u"\\" + e.name);
}
