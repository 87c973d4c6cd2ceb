#include "app/sms/CSmsFolderTable.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cwchar>
#include <set>

#include "app/shell/CUiHelper.h"
#include "app/shell/ShellStrings.h"
#include "app/sms/CSmsStore.h"
#include "app/sms/SmsStrings.h"
#include "platform/core/Registry.h"
#include "platform/text/CUnicodeTextFile.h"

using platform::WString;
using platform::WStringView;

namespace {

std::atomic<CSmsFolderTable*> g_current{nullptr};

// A decimal folder number of at most kNumberUnits digits; false otherwise.
bool ParseNumber(WStringView text, int* out) {
  if (text.empty() || text.size() > static_cast<size_t>(CSmsFolderTable::kNumberUnits)) return false;
  long long value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
    if (value > INT32_MAX) return false;
  }
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

CSmsFolderTable::CSmsFolderTable() {
  AddShellStrings();  // the root's "SMS"
  AddSmsStrings();
  g_current = this;
}

CSmsFolderTable::~CSmsFolderTable() {
  CSmsFolderTable* self = this;
  g_current.compare_exchange_strong(self, nullptr);
}

CSmsFolderTable* CSmsFolderTable::Current() { return g_current; }

void CSmsFolderTable::AddFolder(int number, WStringView name) { m_entries.push_back({WString(name), number}); }

void CSmsFolderTable::AddFixedFolders() {
  SetFixedMax(kFixedMax);
  const std::pair<int, int> fixed[] = {{0, kTextSms},
                                       {SMS_FOLDER_OUTBOX, kTextOutbox},
                                       {SMS_FOLDER_INBOX, kTextInbox},
                                       {SMS_FOLDER_SENT, kTextSent},
                                       {SMS_FOLDER_SENT_PHONE, kTextSentPhone},
                                       {SMS_FOLDER_DELETED, kTextDeleted},
                                       {SMS_FOLDER_MESSAGES, kTextMessages}};
  for (const auto& [number, text] : fixed) AddFolder(number, LoadText(text));
}

bool CSmsFolderTable::Contains(int number) const {
  for (const Entry& e : m_entries)
    if (e.number == number) return true;
  return false;
}

bool CSmsFolderTable::Load(WStringView folderFilePath, bool fromRegistry) {
  m_path = WString(folderFilePath.substr(0, std::min<size_t>(folderFilePath.size(), kMaxPath - 1)));
  // The table is filled anew, so a second load cannot add the folders twice.
  std::erase_if(m_entries, [this](const Entry& e) { return !IsFixed(e.number); });
  auto take = [this](WStringView name, WStringView numberText) {
    int number = 0;
    if (!ParseNumber(numberText, &number) || IsFixed(number) || Contains(number)) return;
    AddFolder(number, name.substr(0, std::min<size_t>(name.size(), kNameUnits)));
  };
  if (fromRegistry) {
    auto& reg = platform::Registry::Instance();
    auto key = reg.OpenKey(kRegistryKey);
    if (!key) return true;
    auto names = reg.ValueNames(*key);
    if (!names) return true;
    for (const WString& valueName : *names) {
      WString name;
      if (reg.GetString(*key, valueName, &name) == platform::RegResult::Ok) take(name, valueName);
    }
    return true;
  }
  if (m_path.empty()) return true;
  CUnicodeTextFile file;
  if (!file.Open(m_path, TextFileAccess::Read, TextFileCreation::OpenExisting)) return true;
  while (file.ReadLine()) {
    char16_t name[kNameUnits + 1] = {};
    char16_t number[kNumberUnits + 2] = {};
    file.GetField(name, kNameUnits + 1, false);
    if (!file.GetField(number, kNumberUnits + 2, false) || !number[0]) break;
    take(name, number);
  }
  file.Close();
  return true;
}

bool CSmsFolderTable::Save(WStringView folderFilePath) {
  WString path = folderFilePath.empty() ? m_path : WString(folderFilePath);
  if (path.empty()) return false;
  CUnicodeTextFile file;
  if (!file.Open(path, TextFileAccess::Write, TextFileCreation::CreateAlways)) return false;
  bool ok = true;
  for (const Entry& e : m_entries) {
    if (IsFixed(e.number)) continue;
    ok = file.AddField(e.name) && ok;
    ok = file.AddField(platform::Utf8ToUtf16(std::to_string(e.number))) && ok;
    ok = file.WriteLineBuffer() && ok;
  }
  // Names are bounded by the dialogs and Load, so every line fits.
  if (!file.Close() || !ok) return false;
  // The message file moved: its folders are kept in the new place from now on.
  if (path.size() < static_cast<size_t>(kMaxPath)) m_path = path;
  return true;
}

bool CSmsFolderTable::SaveIfKept() { return m_path.empty() || Save({}); }

bool CSmsFolderTable::FindByName(WStringView name, int* number) const {
  for (const Entry& e : m_entries) {
    if (e.name != name) continue;
    if (number) *number = e.number;
    return true;
  }
  return false;
}

void CSmsFolderTable::GetName(int number, WString& name) const {
  for (const Entry& e : m_entries) {
    if (e.number != number) continue;
    name = e.name;
    return;
  }
}

int CSmsFolderTable::NextFreeNumber() const {
  std::set<int> used;
  for (const Entry& e : m_entries) used.insert(e.number);
  for (long long n = static_cast<long long>(m_nFixedMax) + 10; n <= INT32_MAX; n += 10) {
    int number = static_cast<int>(n);
    if (used.count(number) || (m_numberInUse && m_numberInUse(number))) continue;
    return number;
  }
  return -1;
}

int CSmsFolderTable::CreateFolder(WStringView name) {
  int number = NextFreeNumber();
  if (number < 0) return -1;
  AddFolder(number, name.substr(0, std::min<size_t>(name.size(), kNameUnits)));
  if (!SaveIfKept()) {
    m_entries.pop_back();
    return -1;
  }
  return number;
}

bool CSmsFolderTable::Rename(int number, WStringView name) {
  for (Entry& e : m_entries) {
    if (e.number != number) continue;
    WString old = e.name;
    e.name = WString(name.substr(0, std::min<size_t>(name.size(), kNameUnits)));
    if (SaveIfKept()) return true;
    e.name = old;
    return false;
  }
  return true;
}

bool CSmsFolderTable::Delete(int number) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].number != number) continue;
    Entry old = m_entries[i];
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
    if (SaveIfKept()) return true;
    m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(i), old);
    return false;
  }
  return true;
}

int CSmsFolderTable::ImageOf(size_t position) const {
  if (!IsFixed(m_entries[position].number)) return kUserImage;
  int p = static_cast<int>(position);
  return p >= 4 ? p - 1 : p;
}

ui::TreeItem CSmsFolderTable::FillTree(ui::TreeControl& tree, bool allFolders, const std::vector<int>& also) const {
  tree.DeleteAllItems();
  if (m_entries.empty()) return nullptr;
  int image = ImageOf(0);
  ui::TreeItem root = tree.InsertItem(m_entries[0].name, image, image);
  tree.SetItemData(root, static_cast<uintptr_t>(m_entries[0].number));
  for (size_t i = 1; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    if (!allFolders && e.number < m_nFixedMax && std::find(also.begin(), also.end(), e.number) == also.end()) continue;
    image = ImageOf(i);
    ui::TreeItem item = tree.InsertItem(e.name, image, image, root);
    tree.SetItemData(item, static_cast<uintptr_t>(static_cast<uint32_t>(e.number)));
  }
  tree.Expand(root, ui::TVE_EXPAND);
  return root;
}
