#pragma once
// The dialer's ring: the file the RingTone dialog chose, played as a wave
// (".wav") or as a melody (any other file), with the default bell for a
// file that is missing or does not play. Stop stops the player that
// started, whatever the setting says by then.
#include <cstdint>

#include "app/dialer/CBellHolder.h"
#include "app/dialer/CBellMidi.h"
#include "app/dialer/SkinFiles.h"
#include "platform/core/Text.h"

constexpr const char16_t* kBellKey = u"SOFTWARE\\KELTO\\Dialer\\bell";
constexpr const char16_t* kBellValue = u"wavefile";
constexpr const char16_t* kFilePathValue = u"path";
constexpr const char16_t* kDefaultBell = u"\\Windows\\kalumobell.wav";

// True when the file's last four characters are ".wav" (ignoring case).
bool IsWaveFileName(platform::WStringView path);
// The "wavefile" setting; empty when missing.
platform::WString ReadBellSetting();

class CDialerBell {
 public:
  static constexpr int32_t kRingPlays = 20;
  enum class Player { None, Wave, Melody };

  CDialerBell() = default;
  ~CDialerBell() { Stop(); }
  CDialerBell(const CDialerBell&) = delete;
  CDialerBell& operator=(const CDialerBell&) = delete;

  void Start();
  void Stop();
  bool IsRinging() const;
  Player Started() const { return m_started; }
  // The file that rings (the setting or the default bell).
  const platform::WString& RingingFile() const { return m_file; }

  CBellHolder m_waveBell;
  CBellMidi m_midiBell;

 private:
  Player m_started = Player::None;
  platform::WString m_file;
};
