#pragma once
// A note list with the defaults of an RTTTL header; reads and writes RTTTL
// text and, by file extension, the iMelody, eMelody and MIDI files.
#include <cstddef>
#include <string>

#include "platform/melody/CNoteList.h"

// Tempos RTTTL holds (the b= values of the format).
constexpr uint32_t kRtttlMinTempo = 25;
constexpr uint32_t kRtttlMaxTempo = 900;

class CMelody : public CNoteList {
 public:
  CMelody();

  // RTTTL text "name:d=..,o=..,b=..:notes" into the list (cleared first).
  // 1 when at least one note was read.
  int ParseRtttl(const char* text);
  // The RTTTL text of the melody, NUL-terminated, into buffer. 1 when the
  // whole text fitted; otherwise 0 and an empty buffer.
  int WriteRtttl(char* buffer, size_t capacity) const;
  std::string RtttlText() const;
  void GetDefaults(int* duration, int* octave) const;

  // Device paths; the format follows the last three characters ("mid",
  // "imy", "emy", anything else RTTTL). 1 when read or written.
  int LoadFile(platform::WStringView path);
  int SaveFile(platform::WStringView path);

  int32_t defaultOctave;
  int32_t defaultDuration;
};

// RTTTL duration (1, 2, 4, 8, 16, 32) to ticks; anything else is 16.
int DurationToTicks(int duration, bool dotted);
// Ticks to an index into the duration texts "1".."32" and a dotted flag.
int TicksToDuration(int ticks, bool* dotted);
// Note 0..12 of the name at text ("P", "C", "C#", ...); *end is set after it,
// or to null when text names no note.
int ParseNoteName(const char* text, const char** end);
int ParseRtttlNote(const char* item, MelodyNote& note, int defaultDuration, int defaultOctave);
// "8C.6", "4P", ... into buffer; 0 when it does not fit.
int FormatRtttlNote(const MelodyNote& note, char* buffer, size_t capacity);
// The same text in a buffer of the calling thread (the keyboard's label).
const char* NoteToText(const MelodyNote& note);
