#pragma once
// Reports every change of a contact store, made by this process or by
// another one, as a ChangeNotice. A named thread sleeps on a file watch of
// the store's folder (with a long safety time-out on the platform clock) and
// reads the store's change log when the file changed; notices come in the
// order of the changes, on that thread: the receiver hands them on (the
// frame posts them as its window message).
#include <functional>
#include <string>
#include <thread>

#include "platform/pim/ContactStore.h"

namespace pim {

class ChangeWatcher {
 public:
  using Callback = std::function<void(const ChangeNotice&)>;

  ChangeWatcher() = default;
  ~ChangeWatcher();  // stops and joins
  ChangeWatcher(const ChangeWatcher&) = delete;
  ChangeWatcher& operator=(const ChangeWatcher&) = delete;

  // Watches the store at path; changes made before Start are not reported.
  // False when the store cannot be opened.
  bool Start(const std::string& path, Callback callback);
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }

 private:
  void Run();
  void Deliver();

  ContactStore store_;
  Callback callback_;
  std::thread thread_;
  int stopFd_ = -1;
  int watchFd_ = -1;
  int64_t seq_ = 0;
  std::string fileName_;
};

}  // namespace pim
