#pragma once
// The dialer's key sounds: WAVE resources 400-409 for the digits, 410 for
// "#" and 411 for "*", short dual tones of the keypad (ITU-T Q.23).
#include <cstdint>
#include <vector>

constexpr uint32_t kKeySoundBase = 300;  // a key's sound is its command id + 300

// The WAV file of one key's sound (8 kHz, 8 bits, mono).
std::vector<uint8_t> MakeKeySound(char key);
// Registers the twelve sounds once.
void RegisterDialerKeySounds();
