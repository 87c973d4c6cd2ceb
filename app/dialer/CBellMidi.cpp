#include "app/dialer/CBellMidi.h"

#include "app/media/CMelodyPlayButton.h"
#include "platform/ui/Application.h"

namespace {

enum : uint32_t {
  kRepeatTimer = 1,  // the next play, once the button takes a start again
  kStopTimer = 2,    // a stop asked while the device was still opening
};
// Longer than the button's pause after a close, so the repeat is taken.
constexpr uint32_t kRepeatDelayMs = CMelodyPlayButton::kClosedPauseMs + 100;
constexpr uint32_t kStopRetryMs = 20;

}  // namespace

class CBellMidi::Button : public CMelodyPlayButton {
 public:
  explicit Button(CBellMidi& bell) : m_bell(bell) {}
  void Tap() { OnLButtonDown(0, ui::Point{1, 1}); }

 protected:
  void OnTimer(uint32_t id) override { m_bell.OnTimer(id); }

 private:
  CBellMidi& m_bell;
};

CBellMidi::CBellMidi() : m_button(std::make_unique<Button>(*this)) {
  m_button->m_onFinished = [this] { OnFinished(); };
  m_button->m_onClosed = [this] { OnClosed(); };
  Create();
}

CBellMidi::~CBellMidi() {
  Stop();
  // The button goes first; with it go its callbacks and timers.
  m_button.reset();
}

bool CBellMidi::Create() {
  if (m_button->IsAlive()) return true;
  ui::Window* main = ui::Application::Current() ? ui::Application::Current()->GetMainWindow() : nullptr;
  return m_button->Create(u"BellMidi", main ? ui::WS_CHILD : 0, ui::Rect{0, 0, 2, 2}, main, kWindowId);
}

bool CBellMidi::Play(platform::WStringView path, int32_t count) {
  if (!Create()) return false;
  m_button->KillTimer(kRepeatTimer);
  m_button->KillTimer(kStopTimer);
  m_nPlaysLeft = count;
  m_nPlaysAsked = count;
  m_nPlayed = 0;
  m_bFinished = 0;
  m_bStop = 0;
  m_button->ShowWindow(ui::SW_HIDE);
  m_button->SetFile(path);
  // Already sounding (a new ring while ringing): it plays on with the new
  // count.
  if (!m_button->IsIdle()) return true;
  Tap();
  if (m_button->IsIdle()) {
    m_nPlaysLeft = 0;
    return false;
  }
  return true;
}

void CBellMidi::Tap() { m_button->Tap(); }

void CBellMidi::Stop() {
  m_bStop = 1;
  if (!m_button->IsAlive()) return;
  m_button->KillTimer(kRepeatTimer);
  // Between two plays it is over now; a sounding melody ends at its close.
  if (m_button->IsIdle()) {
    m_nPlaysLeft = 0;
    return;
  }
  if (m_button->IsStopping()) return;
  // The button takes no tap until its first note played.
  if (m_button->IsOpening()) {
    m_button->SetTimer(kStopTimer, kStopRetryMs);
    return;
  }
  Tap();
}

bool CBellMidi::IsPlaying() const {
  return m_nPlaysLeft > 0 || (m_button && (!m_button->IsIdle() || m_button->IsStopping()));
}

void CBellMidi::OnFinished() { m_bFinished = 1; }

void CBellMidi::OnClosed() {
  bool finished = m_bFinished != 0;
  m_bFinished = 0;
  if (m_nPlaysLeft > 0) --m_nPlaysLeft;
  if (finished) ++m_nPlayed;
  // The next play starts only now that the device is closed, and after the
  // button's pause.
  if (!m_bStop && finished && m_nPlayed < m_nPlaysAsked && m_nPlaysLeft > 0) {
    m_button->SetTimer(kRepeatTimer, kRepeatDelayMs);
    return;
  }
  m_nPlaysLeft = 0;
}

void CBellMidi::OnTimer(uint32_t id) {
  if (id == kStopTimer) {
    if (m_button->IsIdle() || m_button->IsStopping()) {
      m_button->KillTimer(kStopTimer);
    } else if (!m_button->IsOpening()) {
      m_button->KillTimer(kStopTimer);
      Tap();
    }
    return;
  }
  if (id != kRepeatTimer) return;
  if (m_bStop || m_nPlaysLeft <= 0) {
    m_button->KillTimer(kRepeatTimer);
    return;
  }
  m_button->KillTimer(kRepeatTimer);
  if (!m_button->IsIdle()) return;
  Tap();
  // The file is gone or the device taken: the ring ends here.
  if (m_button->IsIdle()) m_nPlaysLeft = 0;
}
