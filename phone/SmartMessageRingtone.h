#pragma once
// Smart messages of ring tones: a Smart Messaging ringing-tone message
// (8-bit data to port 0x1581) or a text ring tone beginning "L35&", both
// from one note array.
#include <cstddef>
#include <cstdint>

#include "driverapi/DriverTypes.h"

class CNoteList;

constexpr size_t kRingtoneMaxNotes = 255;
constexpr uint8_t kRingtoneRest = 255;

struct RingtoneNote {
  uint8_t duration;  // half ticks: a whole note 128, a quarter 32
  uint8_t code;      // kRingtoneRest, or the note's base + 14 x scale
};

struct RingtoneArray {
  char name[20];
  uint16_t tempo;
  uint8_t count;
  RingtoneNote notes[kRingtoneMaxNotes];
};

// Fills a zeroed array from the list (at most 255 notes). Octaves wrap onto
// the four scales: 4 to 7 are scales 1 to 4, 8 is 1 again, 3 is 4.
int NoteListToRingtoneArray(CNoteList& list, RingtoneArray& array);
// Variant 0; returns the notes consumed.
int EncodeRingtoneSms(SmsRecord& message, const RingtoneArray& array);
// The ringing-tone bit stream in at most *capacity bytes; *capacity becomes
// the bytes written. Returns the notes consumed (leading rests included),
// modulo 256.
int EncodeOtaRingtone(const RingtoneArray& array, uint8_t* out, int* capacity);
// Variant 1.
int EncodeTextRingtoneSms(SmsRecord& message, const RingtoneArray& array);
// One token, such as "C#-4" or "R2"; buffer takes at least 8 bytes.
void FormatTextRingtoneNote(char* buffer, const RingtoneNote& note);
// Appends "&&" and the two check characters to the NUL-terminated text.
void AppendTextRingtoneCheck(char* text);

// Smart Messaging codes of a duration in half ticks.
struct RingtoneDuration {
  uint8_t duration;   // 0 whole ... 5 1/32
  uint8_t specifier;  // 0 none, 1 dotted, 2 double dotted, 3 2/3 length
};
RingtoneDuration RingtoneDurationCode(uint8_t units);
// Index into the tempo table of the first tempo not below bpm.
int RingtoneTempoIndex(uint32_t bpm);
