#pragma once
// The melody record shared by the program, the phone-access library and the
// drivers: a tempo, a short 8-bit name and a linked list of notes.
#include <cstddef>
#include <cstdint>

#include "platform/core/Text.h"

// One note. note: 0 rest, 1..12 = C, C#, D, D#, E, F, F#, G, G#, A, A#, B.
// duration in ticks: a whole note is 64, a quarter 16, dotted notes 1.5 times.
struct MelodyNote {
  int32_t note = 0;
  uint8_t octave = 1;
  uint8_t duration = 1;
  uint32_t reserved = 0;

  void Set(int32_t n, uint8_t o, uint8_t d, uint32_t r) {
    note = n;
    octave = o;
    duration = d;
    reserved = r;
  }
  // Anything outside 1..12 sounds and is written as a rest.
  bool IsTone() const { return note >= 1 && note <= 12; }
};

struct MelodyNoteNode : MelodyNote {
  MelodyNoteNode* next = nullptr;
};

// Highest octave the readers produce (iMelody's "*8"); writers and the player
// also cope with higher ones.
constexpr int kMelodyMaxOctave = 8;

// Tempo a list holding 0 plays and is written with.
constexpr uint32_t kMelodyZeroTempo = 160;
// tempo with 0 read as kMelodyZeroTempo, then kept within [lowest, highest].
uint32_t ClampTempo(uint32_t tempo, uint32_t lowest, uint32_t highest);

class CNoteList {
 public:
  CNoteList();
  ~CNoteList();
  CNoteList(const CNoteList&) = delete;
  CNoteList& operator=(const CNoteList&) = delete;

  // Appends a copy at the end of the list and makes it the cursor. 0 when no
  // memory.
  int AddNote(const MelodyNote& note);
  // Copies of all of other's notes (from its head) and its tempo, not its
  // name. Stops quietly when memory runs out.
  void Append(const CNoteList& other);
  // cursor = head; answers the count.
  int Rewind();
  int GetNoteCount() { return Rewind(); }
  // The note under the cursor (the cursor moves on), or null at the end.
  MelodyNote* NextNote();
  void Clear();
  // Low byte of each character, at most 19, zero-filled.
  void SetName(platform::WStringView name);
  // The name widened into buffer (capacity units, terminator included).
  int GetName(char16_t* buffer, size_t capacity) const;
  uint32_t GetTempo() const { return tempo; }
  int CopyTo(CNoteList& other) const;
  int CopyFrom(const CNoteList& other);

  uint32_t tempo;
  char name[20];
  MelodyNoteNode* head;
  // The append position while filling and the read cursor while reading.
  MelodyNoteNode* cursor;
  int32_t count;
};
