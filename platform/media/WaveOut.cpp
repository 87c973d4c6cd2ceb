#include "platform/media/WaveOut.h"

#include "platform/core/Clock.h"
#include "platform/core/Debug.h"
#include "platform/core/Thread.h"
#include "platform/media/WaveSink.h"

namespace platform {

const char* WaveResultText(WaveResult result) {
  switch (result) {
    case WaveResult::Ok: return "ok";
    case WaveResult::NoDevice: return "no audio device";
    case WaveResult::Busy: return "the audio device is busy";
    case WaveResult::BadFormat: return "the audio device does not take this format";
    case WaveResult::NotOpen: return "the audio device is not open";
    case WaveResult::NotPrepared: return "the buffer is not prepared";
    case WaveResult::StillPlaying: return "buffers are still playing";
    case WaveResult::WrongThread: return "not allowed from a device callback";
    case WaveResult::Failed: return "the audio output failed";
  }
  return "?";
}

namespace {

bool FormatIsPlayable(const WaveFormat& f) {
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.samplesPerSec >= 1000 && f.samplesPerSec <= 192000 && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
         f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

}  // namespace

WaveResult WaveOut::Open(std::unique_ptr<WaveOut>& device, const WaveFormat& format, WaveCallback callback) {
  device.reset();
  if (!FormatIsPlayable(format)) return WaveResult::BadFormat;
  std::unique_ptr<WaveSink> sink;
  WaveResult rc = OpenWaveSink(format, sink);
  if (rc != WaveResult::Ok) return rc;
  device.reset(new WaveOut(format, std::move(sink), std::move(callback)));
  if (device->callback_) device->callback_(WaveMessage::Open, nullptr);
  return WaveResult::Ok;
}

WaveOut::WaveOut(const WaveFormat& format, std::unique_ptr<WaveSink> sink, WaveCallback callback)
    : format_(format), sink_(std::move(sink)), callback_(std::move(callback)) {
  std::unique_lock<std::mutex> lock(mutex_);
  worker_ = StartThread("WaveOut", [this] { Run(); });
  workerId_ = worker_.get_id();
}

WaveOut::~WaveOut() {
  if (OnDeviceThread()) {
    // Destroyed from its own callback: nothing can be joined from here.
    DebugOutput("WaveOut: device destroyed from its own callback\n");
    std::terminate();
  }
  Reset();
  Close();
}

WaveResult WaveOut::Prepare(WaveHeader* header) {
  if (!header) return WaveResult::Failed;
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_) return WaveResult::NotOpen;
  header->flags |= kWaveHeaderPrepared;
  return WaveResult::Ok;
}

WaveResult WaveOut::Unprepare(WaveHeader* header) {
  if (!header) return WaveResult::Failed;
  std::lock_guard<std::mutex> lock(mutex_);
  if (header->flags & kWaveHeaderInQueue) return WaveResult::StillPlaying;
  header->flags &= ~kWaveHeaderPrepared;
  return WaveResult::Ok;
}

WaveResult WaveOut::Write(WaveHeader* header) {
  if (!header) return WaveResult::Failed;
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_ || closing_) return WaveResult::NotOpen;
  if (!(header->flags & kWaveHeaderPrepared)) return WaveResult::NotPrepared;
  if (header->flags & kWaveHeaderInQueue) return WaveResult::StillPlaying;
  header->flags = (header->flags & ~kWaveHeaderDone) | kWaveHeaderInQueue;
  queue_.push_back(header);
  wake_.notify_all();
  return WaveResult::Ok;
}

WaveResult WaveOut::Reset() {
  if (OnDeviceThread()) return WaveResult::WrongThread;
  std::unique_lock<std::mutex> lock(mutex_);
  if (closed_) return WaveResult::NotOpen;
  resetting_ = true;
  cancel_ = true;
  wake_.notify_all();
  Clock::Wait(lock, idle_, [this] { return !resetting_; });
  return WaveResult::Ok;
}

WaveResult WaveOut::Close() {
  if (OnDeviceThread()) return WaveResult::WrongThread;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return WaveResult::NotOpen;
    if (!queue_.empty()) return WaveResult::StillPlaying;
    closing_ = true;
    wake_.notify_all();
  }
  worker_.join();
  bool ok = sink_->Close(!discarded_);
  sink_.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  if (callback_) callback_(WaveMessage::Close, nullptr);
  return ok ? WaveResult::Ok : WaveResult::Failed;
}

void WaveOut::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Clock::Wait(lock, wake_, [this] { return resetting_ || closing_ || !queue_.empty(); });
    if (resetting_) {
      // Every queued buffer goes back to its owner, in order.
      while (!queue_.empty()) {
        WaveHeader* h = queue_.front();
        queue_.pop_front();
        h->flags = (h->flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
        lock.unlock();
        if (callback_) callback_(WaveMessage::Done, h);
        lock.lock();
      }
      lock.unlock();
      sink_->Drop();
      lock.lock();
      discarded_ = true;
      cancel_ = false;
      resetting_ = false;
      idle_.notify_all();
      continue;
    }
    if (!queue_.empty()) {
      PlayBuffer(lock, queue_.front());
      continue;
    }
    if (closing_) return;
  }
}

void WaveOut::PlayBuffer(std::unique_lock<std::mutex>& lock, WaveHeader* header) {
  discarded_ = false;
  uint32_t plays = 1;
  if ((header->flags & kWaveHeaderBeginLoop) && (header->flags & kWaveHeaderEndLoop) && header->loops > 1)
    plays = header->loops;
  const uint8_t* data = header->data;
  size_t size = data ? header->length : 0;
  for (uint32_t i = 0; i < plays && !resetting_; ++i) {
    lock.unlock();
    int64_t wait = sink_->Write(data, size, cancel_);
    lock.lock();
    if (wait < 0) {
      DebugOutput("WaveOut: the device failed while playing\n");
      break;
    }
    // Playing time, not a time-out: it follows the clock's scale.
    if (wait > 0) wake_.wait_for(lock, Clock::Real(static_cast<uint64_t>(wait)), [this] { return resetting_; });
  }
  // A reset meanwhile returns this buffer with the rest of the queue.
  if (resetting_ || queue_.empty() || queue_.front() != header) return;
  queue_.pop_front();
  header->flags = (header->flags & ~kWaveHeaderInQueue) | kWaveHeaderDone;
  lock.unlock();
  if (callback_) callback_(WaveMessage::Done, header);
  lock.lock();
}

}  // namespace platform
