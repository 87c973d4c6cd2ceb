// Tone synthesis speed: seconds of audio produced per second of CPU, for the
// synthesiser alone and for a whole melody played through the player onto
// the null wave device.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/common/CMelodyPlayer.h"
#include "platform/core/Clock.h"

namespace {

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void Fill(CNoteList& list, int notes) {
  for (int i = 0; i < notes; ++i) {
    MelodyNote n;
    n.Set(i % 13, static_cast<uint8_t>(4 + i % 4), static_cast<uint8_t>(i % 3 ? 16 : 8), 0);
    list.AddNote(n);
  }
}

double AudioSeconds(const CNoteList& list) {
  size_t samples = 0;
  for (const MelodyNoteNode* n = list.head; n; n = n->next) samples += NoteSamples(*n, list.tempo);
  return static_cast<double>(samples) / kMelodySampleRate;
}

}  // namespace

int main() {
  CNoteList list;
  list.tempo = 120;
  Fill(list, 4000);
  const double audio = AudioSeconds(list);

  std::vector<uint8_t> buffer(NoteSamples(MelodyNote{}, 1) + 65536);
  ToneState state;
  double start = CpuSeconds();
  for (const MelodyNoteNode* n = list.head; n; n = n->next)
    SynthesizeTone(buffer.data(), NoteSamples(*n, list.tempo), NoteFrequency(*n), state);
  double synth = CpuSeconds() - start;
  std::printf("synthesiser: %.0f s of audio in %.3f s of CPU: %.0fx real time\n", audio, synth, audio / synth);

  // The device keeps (scaled) time; at this scale it never holds the player
  // back, so the figure is the player's own cost.
  setenv("KALUMO_AUDIO", "null", 1);
  platform::Clock::SetScale(1e-6);
  CMelodyPlayer player;
  std::atomic<bool> over{false};
  start = CpuSeconds();
  if (!player.Open([&](platform::WaveMessage m) {
        if (m == platform::WaveMessage::Done && player.OnBufferDone()) over = true;
      })) {
    std::printf("player: no wave device\n");
    return 0;
  }
  player.Play(&list);
  while (!over) platform::Clock::Sleep(1000);  // a millisecond at this scale
  player.Close();
  double played = CpuSeconds() - start;
  std::printf("player on the null device: %.0f s of audio in %.3f s of CPU: %.0fx real time\n", audio, played,
              audio / played);
  return 0;
}
