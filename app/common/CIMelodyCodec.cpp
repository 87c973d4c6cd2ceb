#include "app/common/CIMelodyCodec.h"

#include <cstdlib>

#include "platform/melody/MelodyFiles.h"

namespace {

// Scanning work (characters read, repeats included) one text may cost, so
// that nested repeats of empty blocks cannot spin either.
constexpr long kMaxWork = 1L << 20;

int NoteOfLetter(char c) {
  switch (c) {
    case 'c': return 1;
    case 'd': return 3;
    case 'e': return 5;
    case 'f': return 6;
    case 'g': return 8;
    case 'a': return 10;
    case 'b': return 12;
  }
  return 0;
}

bool IsOneOf(char c, const char* set) {
  for (; *set; ++set)
    if (*set == c) return true;
  return false;
}

std::string Header(std::string_view text, std::string_view key, size_t limit) {
  auto value = FindMelodyKey(text, key);
  if (!value) return {};
  return std::string(value->substr(0, limit));
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

struct DurationCode {
  int ticks;
  const char* text;
};
const DurationCode kDurations[] = {{2, "5"},   {3, "5."},  {4, "4"},   {6, "4."},  {8, "3"},  {12, "3."},
                                   {16, "2"},  {24, "2."}, {32, "1"},  {48, "1."}, {64, "0"}, {96, "0."}};

// A length the format has no digit for is written as the nearest one it has,
// so that the note is not lost.
const char* DurationText(int ticks) {
  const DurationCode* best = &kDurations[0];
  for (const auto& d : kDurations) {
    if (d.ticks == ticks) return d.text;
    if (std::abs(d.ticks - ticks) < std::abs(best->ticks - ticks)) best = &d;
  }
  return best->text;
}

}  // namespace

int CIMelodyCodec::ReadFile(platform::WStringView path, CNoteList& list) {
  auto text = ReadMelodyText(path);
  return text ? ReadText(*text, list) : 0;
}

int CIMelodyCodec::ReadText(std::string_view text, CNoteList& list) {
  // A text without the begin line is still read, but one without any line
  // of the format is no melody.
  if (!IsMelodyText(text, "BEGIN:IMELODY")) return 0;
  beat = Header(text, "BEAT:", 63);
  version = Header(text, "VERSION:", 63);
  format = Header(text, "FORMAT:", 63);
  name = Header(text, "NAME:", 63);
  composer = Header(text, "COMPOSER:", 63);
  style = Header(text, "STYLE:", 15);
  volume = Header(text, "VOLUME:", 15);
  if (volume.empty()) volume = "V7";
  if (FindMelodyKey(text, "BEAT:"))
    list.tempo = ClampTempo(ParseMelodyNumber(TrimLeft(beat), 1u << 20), kIMelodyMinTempo, kIMelodyMaxTempo);

  auto melody = FindMelodyKey(text, "MELODY:");
  if (!melody) return 1;
  target_ = &list;
  notes_ = 0;
  work_ = 0;
  bool ok = ReadMelody(*melody, 0);
  target_ = nullptr;
  return ok ? 1 : 0;
}

bool CIMelodyCodec::ReadMelody(std::string_view melody, int depth) {
  work_ += static_cast<long>(melody.size()) + 1;
  if (work_ > kMaxWork) return false;
  size_t i = 0;
  while (i < melody.size()) {
    if (melody[i] == '(') {
      size_t close = i;
      int level = 0;
      for (; close < melody.size(); ++close) {
        if (melody[close] == '(') ++level;
        if (melody[close] == ')' && --level == 0) break;
      }
      if (close >= melody.size()) {  // never closed: not a block
        ++i;
        continue;
      }
      std::string_view block = melody.substr(i + 1, close - i - 1);
      i = close + 1;
      size_t at = std::string_view::npos;
      level = 0;
      for (size_t k = 0; k < block.size(); ++k) {
        if (block[k] == '(') ++level;
        if (block[k] == ')') --level;
        if (block[k] == '@' && level == 0) at = k;
      }
      if (at == std::string_view::npos) continue;  // no count: adds nothing
      size_t used = 0;
      uint32_t repeats = ParseMelodyNumber(block.substr(at + 1), kIMelodyMaxNotes + 1, &used);
      std::string inner(block.substr(0, at));
      inner += block.substr(at + 1 + used);
      // "@0" repeats for ever on a phone; read once, its notes are kept.
      if (repeats == 0) repeats = 1;
      if (depth + 1 > kIMelodyMaxNesting) return false;
      for (uint32_t r = 0; r < repeats; ++r)
        if (!ReadMelody(inner, depth + 1)) return false;
      continue;
    }
    if (ReadNote(melody, i)) {
      if (notes_ > kIMelodyMaxNotes) return false;
    } else {
      ++i;  // any other character is skipped
    }
  }
  return true;
}

bool CIMelodyCodec::ReadNote(std::string_view m, size_t& at) {
  size_t p = at;
  int octave = 4;
  auto has = [&](size_t k) { return k < m.size(); };
  if (m[p] == '*') {
    if (!has(p + 1) || m[p + 1] < '0' || m[p + 1] > '8') return false;
    octave = m[p + 1] - '0';
    p += 2;
    if (!has(p)) return false;
  }
  int note = 0;
  char c = m[p];
  if (c == 'r' && p == at) {
    ++p;
  } else if (NoteOfLetter(c)) {
    note = NoteOfLetter(c);
    ++p;
  } else if (c == '#' && has(p + 1) && IsOneOf(m[p + 1], "cdfga")) {
    note = NoteOfLetter(m[p + 1]) + 1;
    p += 2;
  } else if (c == '&' && has(p + 1) && IsOneOf(m[p + 1], "degab")) {
    note = NoteOfLetter(m[p + 1]) - 1;
    p += 2;
  } else {
    return false;
  }
  if (!has(p) || m[p] < '0' || m[p] > '5') return false;
  static const uint8_t kPlain[6] = {64, 32, 16, 8, 4, 2};
  static const uint8_t kDotted[6] = {96, 48, 24, 12, 6, 3};
  int digit = m[p] - '0';
  ++p;
  bool modified = has(p) && IsOneOf(m[p], ".:;");
  if (modified) ++p;
  MelodyNote n;
  n.Set(note, static_cast<uint8_t>(note ? octave : 1), modified ? kDotted[digit] : kPlain[digit], 0);
  if (!target_->AddNote(n)) return false;
  ++notes_;
  at = p;
  return true;
}

std::string CIMelodyCodec::WriteText(const CNoteList& list) {
  static const char* const kPitch[13] = {"r", "c", "#c", "d", "#d", "e", "f", "#f", "g", "#g", "a", "#a", "b"};
  std::string melody;
  for (const MelodyNoteNode* n = list.head; n; n = n->next) {
    if (n->IsTone()) {
      int octave = n->octave > kMelodyMaxOctave ? kMelodyMaxOctave : n->octave;
      if (octave != 4) {
        melody += '*';
        melody += static_cast<char>('0' + octave);
      }
    }
    melody += kPitch[n->IsTone() ? n->note : 0];
    melody += DurationText(n->duration);
  }
  std::string text = "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nNAME:";
  text += MelodyHeaderName(list.name, sizeof list.name);
  text += "\r\nBEAT:" + std::to_string(ClampTempo(list.tempo, kIMelodyMinTempo, kIMelodyMaxTempo));
  text += "\r\nMELODY:" + melody + "\r\nEND:IMELODY\r\n";
  return text;
}

int CIMelodyCodec::WriteFile(platform::WStringView path, const CNoteList& list) {
  return WriteMelodyText(path, WriteText(list));
}
