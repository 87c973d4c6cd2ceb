#pragma once
// iMelody ring tones (.imy): "BEGIN:IMELODY" ... "MELODY:" notes ...
// "END:IMELODY", 8-bit text with CR LF line ends.
#include <string>
#include <string_view>

#include "platform/melody/CNoteList.h"

// Tempos iMelody holds (its BEAT values).
constexpr uint32_t kIMelodyMinTempo = 25;
constexpr uint32_t kIMelodyMaxTempo = 900;
// A repeat block inside this many others is refused, and so is a melody
// whose repeats would give more notes than the limit.
constexpr int kIMelodyMaxNesting = 4;
constexpr int kIMelodyMaxNotes = 16384;

class CIMelodyCodec {
 public:
  // Appends the notes of the file (device path) to list and takes its beat
  // as tempo. 0 when the file cannot be read or is refused.
  int ReadFile(platform::WStringView path, CNoteList& list);
  int WriteFile(platform::WStringView path, const CNoteList& list);

  int ReadText(std::string_view text, CNoteList& list);
  static std::string WriteText(const CNoteList& list);

  // Header values of the last text read (only the beat reaches the list).
  std::string beat, version, format, name, composer, style, volume = "V7";

 private:
  bool ReadMelody(std::string_view melody, int depth);
  bool ReadNote(std::string_view melody, size_t& at);

  CNoteList* target_ = nullptr;
  int notes_ = 0;
  long work_ = 0;
};
