#pragma once
// The system's short sounds (MessageBeep). The sound backend registers a
// player; without one the request is only traced.
#include <functional>

namespace platform {

enum class SystemSound { Default, Asterisk, Exclamation, Hand, Question };

void PlaySystemSound(SystemSound sound);
void SetSystemSoundPlayer(std::function<void(SystemSound)> player);

}  // namespace platform
