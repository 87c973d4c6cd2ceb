/*
 * Start reads the setting afresh, picks one player by the file's extension and falls back to the
 * default bell. m_started, set only after a successful Play, steers Stop and IsRinging.
 */
#include "app/dialer/CDialerBell.h"

#include "app/dialer/DialerRegistry.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DeviceFolder.h"

bool IsWaveFileName(platform::WStringView path) {
  // The length test comes first because size() - 4 would wrap round for a shorter path.
  return path.size() >= 4 && platform::EqualsNoCase(path.substr(path.size() - 4), u".wav");
}

platform::WString ReadBellSetting() {
  platform::WString file;
  if (!dRegKey::exists(kBellKey)) return file;
  dRegKey key(kBellKey);
  ReadRegString(key, kBellValue, file);
  return file;
}

void CDialerBell::Start() {
  // m_started can track just one player, so an earlier ring ends before another begins.
  Stop();
  platform::WString file = ReadBellSetting();
  if (!file.empty() && platform::DeviceFileExists(file)) {
    if (IsWaveFileName(file)) {
      // A wave that fails to play goes straight to the default bell; the melody player is not
      // tried.
      if (m_waveBell.Play(file, kRingPlays)) {
        m_started = Player::Wave;
        m_file = file;
        return;
      }
    } else if (m_midiBell.Play(file, kRingPlays)) {
      m_started = Player::Melody;
      m_file = file;
      return;
    }
  }
  // Missing, or neither a playable wave nor a melody: the default bell
  // rings, never silence.
  if (m_waveBell.Play(kDefaultBell, kRingPlays)) {
    m_started = Player::Wave;
    m_file = kDefaultBell;
  }
}

void CDialerBell::Stop() {
  switch (m_started) {
    case Player::Wave: m_waveBell.Stop(); break;
    case Player::Melody: m_midiBell.Stop(); break;
    case Player::None: break;
  }
  // With None set, a repeated Stop calls no player.
  m_started = Player::None;
  m_file.clear();
}

bool CDialerBell::IsRinging() const {
  switch (m_started) {
    case Player::Wave: return m_waveBell.IsPlaying();
    case Player::Melody: return m_midiBell.IsPlaying();
    case Player::None: return false;
  }
  return false;
}
