#include "platform/core/Thread.h"

#include <pthread.h>

namespace platform {

std::thread StartThread(const std::string& name, std::function<void()> fn) {
  std::string shortName = name.substr(0, 15);
  return std::thread([shortName, fn = std::move(fn)] {
    pthread_setname_np(pthread_self(), shortName.c_str());
    fn();
  });
}

std::string CurrentThreadName() {
  char buf[32] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

}  // namespace platform
