#include "tools/phonesim/FaultScript.h"

namespace phonesim {

void FaultScript::Add(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back({fault, 0, 0});
}

void FaultScript::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
}

bool FaultScript::Match(std::string_view command, Fault* hit) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& armed : faults_) {
    if (armed.fault.command != "*" && armed.fault.command != command) continue;
    if (armed.fault.times >= 0 && armed.hits >= armed.fault.times) continue;
    if (armed.seen++ < armed.fault.after) continue;
    ++armed.hits;
    if (hit) *hit = armed.fault;
    return true;
  }
  return false;
}

}  // namespace phonesim
