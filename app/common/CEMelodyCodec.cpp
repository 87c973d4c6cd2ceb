#include "app/common/CEMelodyCodec.h"

#include "platform/melody/MelodyFiles.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

int PlainNote(char lower) {
  switch (lower) {
    case 'a': return 10;
    case 'b': return 12;
    case 'c': return 1;
    case 'd': return 3;
    case 'e': return 5;
    case 'f': return 6;
    case 'g': return 8;
  }
  return 0;
}

int FlatNote(char lower) {
  switch (lower) {
    case 'a': return 9;
    case 'b': return 11;
    case 'd': return 2;
    case 'e': return 4;
    case 'g': return 7;
  }
  return 0;
}

std::string Header(std::string_view text, std::string_view key) {
  auto value = FindMelodyKey(text, key);
  return value ? std::string(value->substr(0, 63)) : std::string();
}

}  // namespace

int CEMelodyCodec::ReadFile(platform::WStringView path, CNoteList& list) {
  auto text = ReadMelodyText(path);
  return text ? ReadText(*text, list) : 0;
}

int CEMelodyCodec::ReadText(std::string_view text, CNoteList& list) {
  if (!IsMelodyText(text, "BEGIN:EMELODY")) return 0;
  version = Header(text, "VERSION:");
  name = Header(text, "NAME:");
  composer = Header(text, "COMPOSER:");
  auto found = FindMelodyKey(text, "MELODY:");
  if (!found) return 1;
  std::string_view m = *found;
  auto add = [&](int note, int octave, char letter) {
    MelodyNote n;
    n.Set(note, static_cast<uint8_t>(note ? octave : 1), IsUpper(letter) ? kLongTicks : kShortTicks, 0);
    return list.AddNote(n) != 0;
  };
  size_t i = 0;
  while (i < m.size()) {
    // The length of a pause is not written; it lasts as long as a short note.
    if (m[i] == 'p') {
      if (!add(0, 1, 'p')) return 0;
      ++i;
      continue;
    }
    size_t p = i;
    int octave = 4;
    if (m[p] == '+') {
      octave = 5;
      if (++p >= m.size()) break;
    }
    if (m.substr(p, 3) == "(b)" && p + 3 < m.size()) {
      char letter = m[p + 3];
      int note = FlatNote(Lower(letter));
      if (note) {
        if (!add(note, octave, letter)) return 0;
        i = p + 4;
      } else {
        // "(b)c" and "(b)f" are no notes; the group is passed over whole.
        i = p + (PlainNote(Lower(letter)) ? 4 : 3);
      }
      continue;
    }
    if (m[p] == '#' && p + 1 < m.size() && PlainNote(Lower(m[p + 1]))) {
      char letter = m[p + 1];
      char l = Lower(letter);
      int note = PlainNote(l) + 1;
      // E and B have no sharp of their own: "#e" sounds as F, "#b" as the C
      // above.
      if (l == 'b') {
        note = 1;
        ++octave;
      }
      if (!add(note, octave, letter)) return 0;
      i = p + 2;
      continue;
    }
    if (int note = PlainNote(Lower(m[p]))) {
      if (!add(note, octave, m[p])) return 0;
      i = p + 1;
      continue;
    }
    ++i;  // any other character is skipped
  }
  return 1;
}

std::string CEMelodyCodec::WriteText(const CNoteList& list) {
  // Sharps are written as the flat of the next letter.
  static const char kLetter[13] = {'p', 'c', 'd', 'd', 'e', 'e', 'f', 'g', 'g', 'a', 'a', 'b', 'b'};
  static const bool kFlat[13] = {false, false, true, false, true, false, false, true, false, true, false, true, false};
  std::string melody;
  for (const MelodyNoteNode* n = list.head; n; n = n->next) {
    if (!n->IsTone()) {
      melody += 'p';
      continue;
    }
    if (n->octave == 5) melody += '+';
    if (kFlat[n->note]) melody += "(b)";
    char letter = kLetter[n->note];
    melody += n->duration > 8 ? static_cast<char>(letter - 'a' + 'A') : letter;
  }
  std::string text = "BEGIN:EMELODY\r\nVERSION:1.0\r\nNAME:";
  text += MelodyHeaderName(list.name, sizeof list.name);
  text += "\r\nMELODY:" + melody + "\r\nEND:EMELODY\r\n";
  return text;
}

int CEMelodyCodec::WriteFile(platform::WStringView path, const CNoteList& list) {
  return WriteMelodyText(path, WriteText(list));
}
