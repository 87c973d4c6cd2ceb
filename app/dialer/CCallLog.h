#pragma once
// The calls the dialer made, answered or rejected, and missed, in three
// lists kept in "\windows\calllog.txt". The file is read on first use and
// written (as a whole, replacing the old one) after every change, so a
// crash loses nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

enum CallType : int32_t { CALL_DIALLED = 0, CALL_RECEIVED = 1, CALL_MISSED = 2 };

struct CallLogRecord {
  int32_t type = CALL_DIALLED;
  platform::WString name;
  platform::WString number;
  // Records read from the file know day, month, hour and minute only.
  platform::LocalTime time{};
  platform::WString timeText;  // "9:05 17/3"
  platform::WString duration;  // "0:59", "1:00:00" or empty
};

class CCallLog {
 public:
  static constexpr const char16_t* kFilePath = u"\\windows\\calllog.txt";
  // Each list keeps its newest records; older ones fall off.
  static constexpr size_t kMaxRecords = 100;

  explicit CCallLog(const char16_t* path = kFilePath);
  ~CCallLog();
  CCallLog(const CCallLog&) = delete;
  CCallLog& operator=(const CCallLog&) = delete;

  int Load();
  // True when nothing was left to write or the file was written.
  bool Save();
  void Add(int type, platform::WStringView name, platform::WStringView number, const platform::LocalTime& time,
           platform::WStringView duration);
  // The last record of that type's list gets the duration; false on an empty list.
  bool SetDuration(int type, platform::WStringView text);
  bool Delete(int type, int index);
  void DeleteAll(int type);
  // Null for an unknown type.
  const std::vector<CallLogRecord>* GetList(int type) const;

  bool IsLoaded() const { return m_bLoaded != 0; }
  bool LastSaveFailed() const { return m_bSaveFailed != 0; }
  // Why the last save failed, in the system's words (may be empty).
  const std::string& LastSaveFailure() const { return m_saveFailure; }
  const platform::WString& Path() const { return m_path; }
  // Called when a save fails after the file was last written (or at the
  // first save), so that the user hears of it once, not at every call.
  void OnSaveFailed(std::function<void()> tell) { m_onSaveFailed = std::move(tell); }

  static platform::WString FormatTimeText(const platform::LocalTime& time);
  // Decodes "h:mm d/m" (or "d.m"); the stored text uses "/". False when the
  // text does not follow the pattern.
  static bool DecodeTimeText(platform::WStringView text, platform::LocalTime& time, platform::WString& stored);

 private:
  std::vector<CallLogRecord>* List(int type);
  void Changed();

  std::array<std::vector<CallLogRecord>, 3> m_lists;
  int32_t m_bLoaded = 0;
  int32_t m_bChanged = 0;
  int32_t m_bSaveFailed = 0;
  platform::WString m_path;
  std::string m_saveFailure;
  std::function<void()> m_onSaveFailed;
};

// The talk time text: "%d:%02d" of minutes and seconds below an hour, else
// "%d:%02d:%02d" (hours counted modulo a day).
platform::WString FormatTalkTime(uint32_t seconds);
