#include "app/dialer/CBellHolder.h"

#include "app/dialer/BellWaveFile.h"
#include "platform/core/Debug.h"
#include "platform/ui/Application.h"
#include "platform/ui/WaveMessages.h"

CBellWnd::CBellWnd(std::atomic<int32_t>* playing) : m_pPlaying(playing) {
  MapMessage(ui::MM_WOM_OPEN, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnWaveOpen();
    return 0;
  });
  MapMessage(ui::MM_WOM_DONE, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnWaveDone();
    return 0;
  });
  MapMessage(ui::MM_WOM_CLOSE, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnWaveClose();
    return 0;
  });
}

CBellWnd::~CBellWnd() {
  Stop();
  if (IsAlive()) DestroyWindow();
}

bool CBellWnd::Start(platform::WStringView path, int32_t loops) {
  Stop();
  m_path = platform::WString(path);
  m_nLoops = loops;
  auto wave = LoadBellWave(path);
  if (!wave) return false;
  m_samples = std::make_unique<ui::WaveData>(std::move(*wave));
  m_format = m_samples->format;
  m_header = {};
  m_header.data = m_samples->samples.data();
  m_header.length = static_cast<uint32_t>(m_samples->samples.size());
  m_header.flags = platform::kWaveHeaderBeginLoop | platform::kWaveHeaderEndLoop;
  m_header.loops = static_cast<uint32_t>(loops > 0 ? loops : 1);
  if (!IsAlive()) {
    ui::Window* main = ui::Application::Current() ? ui::Application::Current()->GetMainWindow() : nullptr;
    uint32_t style = main ? ui::WS_CHILD : 0;
    if (!Create(u"BellWnd", style, ui::Rect{0, 0, 0, 0}, main, kWindowId)) {
      Release();
      return false;
    }
  }
  auto result = platform::WaveOut::Open(m_device, m_format, ui::PostWaveNoticesTo(GetSafeHwnd()));
  if (result != platform::WaveResult::Ok || m_device->Prepare(&m_header) != platform::WaveResult::Ok) {
    platform::DebugOutput(std::string("BellWnd: no wave device: ") + platform::WaveResultText(result) + "\n");
    m_device.reset();
    Release();
    return false;
  }
  return true;
}

void CBellWnd::OnWaveOpen() {
  if (!m_device) return;
  if (m_device->Write(&m_header) != platform::WaveResult::Ok) Stop();
}

void CBellWnd::OnWaveDone() {
  // Done notices of a reset device come after Stop: nothing is left then.
  if (!m_device) return;
  if (m_device->Close() != platform::WaveResult::Ok) Stop();
}

void CBellWnd::OnWaveClose() {
  if (m_device) {
    m_device->Unprepare(&m_header);
    m_device.reset();
  }
  Release();
}

void CBellWnd::Stop() {
  if (m_device) {
    m_device->Reset();
    m_device->Unprepare(&m_header);
    m_device->Close();
    m_device.reset();
  }
  Release();
}

void CBellWnd::Release() {
  m_header = {};
  m_samples.reset();
  if (m_pPlaying) *m_pPlaying = 0;
  // The window closes itself; notices still on their way are dropped with it.
  if (IsAlive()) DestroyWindow();
}

CBellHolder::CBellHolder() : m_wnd(&m_bPlaying) {}

CBellHolder::~CBellHolder() { Stop(); }

bool CBellHolder::Play(platform::WStringView path, int32_t loops) {
  if (m_bPlaying) {
    Stop();
    return false;
  }
  if (!m_wnd.Start(path, loops)) return false;
  m_bPlaying = 1;
  return true;
}

void CBellHolder::Stop() {
  if (!m_bPlaying) return;
  m_wnd.Stop();
  m_bPlaying = 0;
}
