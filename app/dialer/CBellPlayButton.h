#pragma once
// The RingTone dialog's play/stop button: tries the chosen file with a
// wave or melody player of its own, and shows the stop face until the
// sound is over (a worker polls the player and posts the end).
#include <atomic>
#include <cstdint>
#include <thread>

#include "app/dialer/CBellHolder.h"
#include "app/dialer/CBellMidi.h"
#include "platform/core/Text.h"
#include "platform/ui/Window.h"

class CRingToneDlg;

class CBellPlayButton : public ui::Window {
 public:
  static constexpr uint32_t kFacesBitmap = 187;
  static constexpr uint32_t kWindowId = 3010;
  static constexpr uint32_t kPlayEndedMessage = 1144;
  static constexpr uint32_t kPollMs = 50;

  explicit CBellPlayButton(CRingToneDlg* owner);
  ~CBellPlayButton() override;

  // The file a tap plays (the dialog's chosen file).
  void SetFile(platform::WStringView path) { m_file = platform::WString(path); }
  bool IsPlaying() const { return m_bPlaying != 0; }
  // Both players stopped and the worker joined.
  void StopAll();
  // Half the faces' width by their height.
  int FaceWidth() const { return m_nWidth / 2; }
  int FaceHeight() const { return m_nHeight; }

  CRingToneDlg* m_pOwner;
  CBellHolder m_waveBell;
  CBellMidi m_midiBell;
  int m_nWidth = 0, m_nHeight = 0;
  int32_t m_bPlaying = 0;

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnDestroy() override;

 private:
  void StartPolling(bool wave);
  void JoinWorker();
  void OnPlayEnded();

  platform::WString m_file;
  std::thread m_worker;
  std::atomic<bool> m_quitWorker{false};
};
