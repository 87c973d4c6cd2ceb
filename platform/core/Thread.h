#pragma once
// Named threads. Every thread the system starts has a name (visible in a
// debugger and in /proc) and is joined by its owner.
#include <functional>
#include <string>
#include <thread>

namespace platform {

// Starts fn on a new thread named name (at most 15 characters are kept).
std::thread StartThread(const std::string& name, std::function<void()> fn);

// Name of the calling thread.
std::string CurrentThreadName();

}  // namespace platform
