#pragma once
// The melody ring player: drives a hidden melody play button and repeats
// the melody until it played the number of times asked or is stopped. Each
// bell keeps its own counters, and the button's callbacks reach only the
// bell that owns it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/Text.h"

class CBellMidi {
 public:
  static constexpr uint32_t kWindowId = 1001;

  CBellMidi();
  ~CBellMidi();
  CBellMidi(const CBellMidi&) = delete;
  CBellMidi& operator=(const CBellMidi&) = delete;

  // Starts the melody of the file count times; false when it could not
  // start (no melody in the file, or the device is busy).
  bool Play(platform::WStringView path, int32_t count);
  // Stops a playing melody and any repeat still to come; starts nothing.
  void Stop();
  // True from Play until the last play ended or a stop took effect.
  bool IsPlaying() const;
  int32_t PlaysLeft() const { return m_nPlaysLeft.load(); }
  int32_t PlaysAsked() const { return m_nPlaysAsked; }
  // Plays of this ring that reached their last note.
  int32_t PlaysDone() const { return m_nPlayed; }

  int32_t m_bStop = 0;

 private:
  class Button;
  void OnFinished();
  void OnClosed();
  void OnTimer(uint32_t id);
  void Tap();
  bool Create();

  std::unique_ptr<Button> m_button;
  std::atomic<int32_t> m_nPlaysLeft{0};  // read by the play button's polling worker
  int32_t m_nPlaysAsked = 0;
  int32_t m_nPlayed = 0;
  int32_t m_bFinished = 0;  // the play now ending reached its last note
};
