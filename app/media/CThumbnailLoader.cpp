#include "app/media/CThumbnailLoader.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/common/CLogoPicture.h"
#include "platform/core/Thread.h"

void CThumbnailLoader::SetTarget(ui::Handle window, uint32_t message) {
  std::lock_guard lock(m_mutex);
  m_target = window;
  m_message = message;
}

void CThumbnailLoader::Add(Job job) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopping) return;
    m_jobs.push_back(std::move(job));
    if (m_threads.empty())
      for (int i = 0; i < m_workers; ++i) m_threads.push_back(platform::StartThread("thumbnails", [this] { Work(); }));
  }
  m_wake.notify_one();
}

void CThumbnailLoader::Hurry(const std::vector<uint64_t>& tickets) {
  std::lock_guard lock(m_mutex);
  std::deque<Job> first;
  for (uint64_t t : tickets) {
    auto it = std::find_if(m_jobs.begin(), m_jobs.end(), [t](const Job& j) { return j.ticket == t; });
    if (it == m_jobs.end()) continue;
    first.push_back(std::move(*it));
    m_jobs.erase(it);
  }
  m_jobs.insert(m_jobs.begin(), std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()));
}

void CThumbnailLoader::Clear() {
  std::lock_guard lock(m_mutex);
  ++m_generation;
  m_jobs.clear();
  m_results.clear();
}

std::vector<CThumbnailLoader::Result> CThumbnailLoader::TakeResults() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_results, {});
}

bool CThumbnailLoader::IsIdle() const {
  std::lock_guard lock(m_mutex);
  return m_jobs.empty() && m_busy == 0 && m_results.empty();
}

void CThumbnailLoader::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_jobs.clear();
  }
  m_wake.notify_all();
  for (std::thread& t : m_threads) t.join();
  m_threads.clear();
  std::lock_guard lock(m_mutex);
  m_results.clear();
  m_stopping = false;
}

void CThumbnailLoader::Work() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
    if (m_stopping) return;
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    const uint64_t generation = m_generation;
    ++m_busy;
    lock.unlock();
    Result result{job.ticket, CLogoPicture::MakeThumbnail(job.hostPath, job.imageWidth, job.imageHeight,
                                                          job.areaWidth, job.areaHeight)};
    lock.lock();
    --m_busy;
    if (generation != m_generation || m_stopping) continue;
    const bool first = m_results.empty();
    m_results.push_back(std::move(result));
    if (!first || !m_target) continue;
    const ui::Handle target = m_target;
    const uint32_t message = m_message;
    lock.unlock();
    ui::Window::Post(target, message);
    lock.lock();
  }
}
