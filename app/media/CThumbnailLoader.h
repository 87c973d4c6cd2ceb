#pragma once
// Decodes the thumbnails of a picture list's files on worker threads, so
// that a folder of large photos neither holds the list's first paint nor
// fills memory: the rows on screen are decoded first, each at list size.
// Finished thumbnails wait here until the list's window, woken by a posted
// message, takes them on the user-interface thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Window.h"

class CThumbnailLoader {
 public:
  struct Job {
    uint64_t ticket = 0;
    std::string hostPath;
    int imageWidth = 0, imageHeight = 0;
    int areaWidth = 0, areaHeight = 0;
  };
  // thumbnail null: the file did not load.
  struct Result {
    uint64_t ticket = 0;
    std::unique_ptr<gdi::Bitmap> thumbnail;
  };

  explicit CThumbnailLoader(int workers = 2) : m_workers(workers < 1 ? 1 : workers) {}
  ~CThumbnailLoader() { Stop(); }
  CThumbnailLoader(const CThumbnailLoader&) = delete;
  CThumbnailLoader& operator=(const CThumbnailLoader&) = delete;

  // Where message is posted when results wait and none waited before.
  void SetTarget(ui::Handle window, uint32_t message);
  void Add(Job job);
  // Those of the tickets still waiting go first, in the order given.
  void Hurry(const std::vector<uint64_t>& tickets);
  // Drops every waiting job and every result not taken; jobs being
  // decoded finish, and their results are dropped too.
  void Clear();
  std::vector<Result> TakeResults();
  // No job waits or is being decoded and no result waits.
  bool IsIdle() const;
  // Ends and joins the workers; waiting jobs are dropped.
  void Stop();

 private:
  void Work();

  const int m_workers;
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_jobs;
  std::vector<Result> m_results;
  std::vector<std::thread> m_threads;
  uint64_t m_generation = 0;
  int m_busy = 0;
  bool m_stopping = false;
  ui::Handle m_target = 0;
  uint32_t m_message = 0;
};
