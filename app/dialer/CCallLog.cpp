#include "app/dialer/CCallLog.h"

#include "platform/core/DeviceFolder.h"
#include "platform/text/CUnicodeTextFile.h"

using platform::WString;
using platform::WStringView;

CCallLog::CCallLog(const char16_t* path) : m_path(path ? path : kFilePath) {}

CCallLog::~CCallLog() {
  if (m_bLoaded) {
    Save();
    m_bLoaded = 0;
  }
}

std::vector<CallLogRecord>* CCallLog::List(int type) {
  return type >= 0 && type < 3 ? &m_lists[type] : nullptr;
}

const std::vector<CallLogRecord>* CCallLog::GetList(int type) const {
  return type >= 0 && type < 3 ? &m_lists[type] : nullptr;
}

int CCallLog::Load() {
  if (m_bLoaded) return 1;
  m_bLoaded = 1;
  CUnicodeTextFile file;
  if (!file.Open(m_path, TextFileAccess::Read, TextFileCreation::OpenExisting)) return 1;
  char16_t field[130];
  while (file.ReadLine()) {
    CallLogRecord r;
    char16_t type[10];
    if (!file.GetField(type, 10, false)) continue;
    r.type = platform::ParseInt(type);
    if (!file.GetField(field, 130, false)) continue;
    r.name = field;
    if (!file.GetField(field, 130, false)) continue;
    r.number = field;
    if (!file.GetField(field, 130, false)) continue;
    if (!DecodeTimeText(field, r.time, r.timeText)) r.timeText = field;
    if (file.GetField(field, 130, false)) r.duration = field;
    std::vector<CallLogRecord>* list = List(r.type);
    if (!list) continue;  // an unknown call type is dropped
    list->push_back(std::move(r));
    if (list->size() > kMaxRecords) list->erase(list->begin());
  }
  return 1;
}

bool CCallLog::Save() {
  if (!m_bChanged) return true;
  CUnicodeTextFile file;
  bool ok = file.Open(m_path, TextFileAccess::Write, TextFileCreation::CreateAlways);
  for (const auto& list : m_lists)
    for (const auto& r : list) {
      if (!ok) break;
      ok = file.AddField(platform::FormatText(u"%d", r.type)) && file.AddField(r.name) && file.AddField(r.number) &&
           file.AddField(r.timeText) && file.AddField(r.duration) && file.WriteLineBuffer();
    }
  ok = file.Close() && ok;
  // A failed write keeps the old file; the changes are written next time.
  const bool wasFailing = m_bSaveFailed != 0;
  m_bSaveFailed = ok ? 0 : 1;
  m_saveFailure = ok ? std::string() : platform::DeviceFileFailure();
  if (ok) m_bChanged = 0;
  if (!ok && !wasFailing && m_onSaveFailed) m_onSaveFailed();
  return ok;
}

void CCallLog::Changed() {
  m_bChanged = 1;
  Save();
}

void CCallLog::Add(int type, WStringView name, WStringView number, const platform::LocalTime& time,
                   WStringView duration) {
  Load();
  std::vector<CallLogRecord>* list = List(type);
  if (!list) return;
  CallLogRecord r;
  r.type = type;
  r.name = WString(name);
  r.number = WString(number);
  r.time = time;
  r.timeText = FormatTimeText(time);
  r.duration = WString(duration);
  list->push_back(std::move(r));
  if (list->size() > kMaxRecords) list->erase(list->begin());
  Changed();
}

bool CCallLog::SetDuration(int type, WStringView text) {
  Load();
  std::vector<CallLogRecord>* list = List(type);
  if (!list || list->empty()) return false;
  list->back().duration = WString(text);
  Changed();
  return true;
}

bool CCallLog::Delete(int type, int index) {
  std::vector<CallLogRecord>* list = List(type);
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return false;
  list->erase(list->begin() + index);
  Changed();
  return true;
}

void CCallLog::DeleteAll(int type) {
  std::vector<CallLogRecord>* list = List(type);
  if (!list) return;
  list->clear();
  Changed();
}

WString CCallLog::FormatTimeText(const platform::LocalTime& t) {
  return platform::FormatText(u"%d:%02d %d/%d", t.hour, t.minute, t.day, t.month);
}

bool CCallLog::DecodeTimeText(WStringView text, platform::LocalTime& time, WString& stored) {
  size_t colon = text.find(u':');
  size_t blank = text.find(u' ', colon == WStringView::npos ? 0 : colon);
  if (colon == WStringView::npos || blank == WStringView::npos) return false;
  size_t sep = text.find_first_of(u"/.", blank);
  if (sep == WStringView::npos) return false;
  auto number = [](WStringView digits, int& out) {
    if (digits.empty() || digits.size() > 4) return false;
    out = 0;
    for (char16_t c : digits) {
      if (c < u'0' || c > u'9') return false;
      out = out * 10 + (c - u'0');
    }
    return true;
  };
  platform::LocalTime t{};
  if (!number(text.substr(0, colon), t.hour) || !number(text.substr(colon + 1, blank - colon - 1), t.minute) ||
      !number(text.substr(blank + 1, sep - blank - 1), t.day) || !number(text.substr(sep + 1), t.month))
    return false;
  time = t;
  stored = WString(text);
  stored[sep] = u'/';
  return true;
}

WString FormatTalkTime(uint32_t seconds) {
  uint32_t h = (seconds / 3600) % 24, m = (seconds / 60) % 60, s = seconds % 60;
  if (h == 0) return platform::FormatText(u"%d:%02d", static_cast<int>(m), static_cast<int>(s));
  return platform::FormatText(u"%d:%02d:%02d", static_cast<int>(h), static_cast<int>(m), static_cast<int>(s));
}
