#include "platform/core/SystemSound.h"

#include <mutex>

#include "platform/core/Debug.h"

namespace platform {
namespace {
std::mutex g_mutex;
std::function<void(SystemSound)> g_player;
}  // namespace

void SetSystemSoundPlayer(std::function<void(SystemSound)> player) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_player = std::move(player);
}

void PlaySystemSound(SystemSound sound) {
  std::function<void(SystemSound)> player;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    player = g_player;
  }
  if (player) {
    player(sound);
  } else {
    DebugOutput(std::string_view("system sound " + std::to_string(static_cast<int>(sound)) + "\n"));
  }
}

}  // namespace platform
