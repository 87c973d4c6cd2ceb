#pragma once
// eMelody ring tones (.emy): "BEGIN:EMELODY" ... "MELODY:" notes ...
// "END:EMELODY", 8-bit text with CR LF line ends. The format has two octaves
// ("+" marks the upper), short and long notes, and no tempo.
#include <string>
#include <string_view>

#include "platform/melody/CNoteList.h"

class CEMelodyCodec {
 public:
  // Appends the notes of the file (device path) to list; the list keeps its
  // tempo. 0 when the file cannot be read.
  int ReadFile(platform::WStringView path, CNoteList& list);
  int WriteFile(platform::WStringView path, const CNoteList& list);

  int ReadText(std::string_view text, CNoteList& list);
  static std::string WriteText(const CNoteList& list);

  // Lengths of the format's notes in ticks.
  static constexpr uint8_t kShortTicks = 4;
  static constexpr uint8_t kLongTicks = 16;

  // Header values of the last text read; none reaches the list.
  std::string version, name, composer;
};
