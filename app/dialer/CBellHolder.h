#pragma once
// The wave ring player: CBellHolder plays a ".wav" file a number of times
// through CBellWnd, a hidden window that receives the wave device's notices
// and lets the device go once the sound is over.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/core/Text.h"
#include "platform/media/WaveOut.h"
#include "platform/ui/Window.h"
#include "platform/ui/WaveResource.h"

class CBellWnd : public ui::Window {
 public:
  static constexpr uint32_t kWindowId = 1000;

  explicit CBellWnd(std::atomic<int32_t>* playing);
  ~CBellWnd() override;

  // Reads the file and starts playing it loops times; false (nothing
  // playing) when it is no playable wave or the device cannot be opened.
  bool Start(platform::WStringView path, int32_t loops);
  // Resets and closes the device at once and frees the samples.
  void Stop();

  platform::WaveFormat m_format;
  std::unique_ptr<platform::WaveOut> m_device;
  platform::WaveHeader m_header;
  std::unique_ptr<ui::WaveData> m_samples;
  std::atomic<int32_t>* m_pPlaying;
  platform::WString m_path;
  int32_t m_nLoops = 0;

 private:
  void OnWaveOpen();
  void OnWaveDone();
  void OnWaveClose();
  void Release();
};

class CBellHolder {
 public:
  CBellHolder();
  ~CBellHolder();
  CBellHolder(const CBellHolder&) = delete;
  CBellHolder& operator=(const CBellHolder&) = delete;

  // Starts the file, or stops when already playing (the toggle of a play
  // button). False when nothing started.
  bool Play(platform::WStringView path, int32_t loops);
  void Stop();
  bool IsPlaying() const { return m_bPlaying != 0; }

  // Read by the play button's polling worker.
  std::atomic<int32_t> m_bPlaying{0};
  CBellWnd m_wnd;
};
