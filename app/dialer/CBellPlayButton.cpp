#include "app/dialer/CBellPlayButton.h"

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "platform/ui/Resources.h"

CBellPlayButton::CBellPlayButton(CRingToneDlg* owner) : m_pOwner(owner) {
  // The melody bell registered the ring-tone pictures.
  if (auto faces = ui::Resources::LoadBitmap(kFacesBitmap)) {
    m_nWidth = faces->Width();
    m_nHeight = faces->Height();
  }
  MapMessage(kPlayEndedMessage, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnPlayEnded();
    return 0;
  });
}

CBellPlayButton::~CBellPlayButton() {
  StopAll();
  if (IsAlive()) DestroyWindow();
}

void CBellPlayButton::OnPaint() {
  ui::PaintDC dc(this);
  // The dialog's own colour under the faces, so no square stands out.
  dc.FillSolidRect(GetClientRect(), gdi::GetSysColor(gdi::COLOR_STATIC));
  if (auto faces = ui::Resources::LoadBitmap(kFacesBitmap))
    dc.BitBlt(0, 0, FaceWidth(), FaceHeight(), *faces, m_bPlaying ? FaceWidth() : 0, 0, gdi::SRCAND);
}

void CBellPlayButton::OnLButtonDown(uint32_t, ui::Point) {
  if (m_bPlaying) {
    StopAll();
  } else {
    bool wave = m_file.size() >= 4 && m_file.compare(m_file.size() - 4, 4, u".wav") == 0;
    bool started = wave ? m_waveBell.Play(m_file, 1) : m_midiBell.Play(m_file, 1);
    // Nothing sounds (an empty choice, a file that does not play): the
    // button stays on its play face.
    if (started) {
      m_bPlaying = 1;
      StartPolling(wave);
    }
  }
  Invalidate();
}

void CBellPlayButton::StartPolling(bool wave) {
  JoinWorker();
  m_quitWorker = false;
  ui::Handle self = GetSafeHwnd();
  const std::atomic<int32_t>* flag = wave ? &m_waveBell.m_bPlaying : nullptr;
  CBellMidi* midi = wave ? nullptr : &m_midiBell;
  m_worker = platform::StartThread("BellPoll", [this, self, flag, midi] {
    while (!m_quitWorker) {
      bool playing = flag ? flag->load() != 0 : midi->PlaysLeft() > 0;
      if (!playing) {
        ui::Window::Post(self, kPlayEndedMessage);
        return;
      }
      platform::Clock::Sleep(kPollMs);
    }
  });
}

void CBellPlayButton::JoinWorker() {
  m_quitWorker = true;
  if (m_worker.joinable()) m_worker.join();
}

void CBellPlayButton::OnPlayEnded() {
  JoinWorker();
  m_bPlaying = 0;
  Invalidate();
}

void CBellPlayButton::StopAll() {
  // The worker reads the players: it goes before them.
  JoinWorker();
  m_waveBell.Stop();
  m_midiBell.Stop();
  m_bPlaying = 0;
}

void CBellPlayButton::OnDestroy() {
  StopAll();
  ui::Window::OnDestroy();
}
