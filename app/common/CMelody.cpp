/*
 * Turns a note list into RTTTL text and back, and picks the reader or writer of a melody file from
 * its path. Reading runs from ParseRtttl, which takes the header and cuts the rest at commas,
 * through ParseRtttlNote to ParseNoteName and DurationToTicks; writing runs from RtttlText through
 * FormatRtttlNote and TicksToDuration. In between, a length is held in ticks, 64 for a whole note,
 * and a pitch as an index into the name table. The other formats go to their own codecs, which
 * fill or read this same object.
 */
#include "app/common/CMelody.h"

#include <cstdio>
#include <cstring>

#include "app/common/CEMelodyCodec.h"
#include "app/common/CIMelodyCodec.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "platform/melody/MelodyFiles.h"

namespace {

// The index is the note number stored in a MelodyNote, 0 being the pause. Parsing and formatting
// share the table, so reordering it would change the pitch of stored notes.
const char* const kNoteNames[13] = {"P", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Same order as the tick tables in TicksToDuration, whose result indexes it.
const char* const kDurationTexts[6] = {"1", "2", "4", "8", "16", "32"};

// Values beyond these mean nothing to RTTTL and are kept from overflowing.
constexpr uint32_t kNumberLimit = 100000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Unsigned decimal after optional blanks; no digits gives 0.
uint32_t ReadNumber(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
  size_t used = 0;
  uint32_t v = ParseMelodyNumber(std::string_view(p, std::strlen(p)), kNumberLimit, &used);
  p += used;
  return v;
}

// Clamps before narrowing: an octave of 260 cast directly to eight bits would become 4.
uint8_t ClampOctave(uint32_t octave) {
  return static_cast<uint8_t>(octave > kMelodyMaxOctave ? kMelodyMaxOctave : octave);
}

}  // namespace

CMelody::CMelody() : defaultOctave(6), defaultDuration(4) { tempo = 160; }

// An unlisted duration gives 16 even when dotted. Multiplying before halving keeps the shortest
// dotted note exact: 2 * 3 / 2 is 3.
int DurationToTicks(int duration, bool dotted) {
  int ticks;
  switch (duration) {
    case 1: ticks = 64; break;
    case 2: ticks = 32; break;
    case 4: ticks = 16; break;
    case 8: ticks = 8; break;
    case 16: ticks = 4; break;
    case 32: ticks = 2; break;
    default: return 16;
  }
  return dotted ? ticks * 3 / 2 : ticks;
}

// Only exact lengths match: 24 gives index 2 and dotted, a dotted quarter. Any other count, such
// as 20, falls back to index 5, a plain 32nd.
int TicksToDuration(int ticks, bool* dotted) {
  static const int kDotted[6] = {96, 48, 24, 12, 6, 3};
  static const int kPlain[6] = {64, 32, 16, 8, 4, 2};
  for (int i = 0; i < 6; ++i) {
    if (ticks == kDotted[i] || ticks == kPlain[i]) {
      if (dotted) *dotted = ticks == kDotted[i];
      return i;
    }
  }
  if (dotted) *dotted = false;
  return 5;
}

// 0 is returned both for a pause and for no match, so callers must look at *end to tell them
// apart. A sharp missing from the table, such as "E#", is no match.
int ParseNoteName(const char* text, const char** end) {
  if (end) *end = nullptr;
  if (!text || !*text) return 0;
  char letter = *text;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  bool sharp = text[1] == '#';
  for (int i = 0; i < 13; ++i) {
    const char* n = kNoteNames[i];
    if (n[0] == letter && (n[1] == '#') == sharp) {
      if (end) *end = text + (sharp ? 2 : 1);
      return i;
    }
  }
  return 0;
}

// The dot may stand before or after the name. "8C.6" gives note 1, octave 6 and 8 * 3 / 2 = 12
// ticks.
int ParseRtttlNote(const char* item, MelodyNote& note, int defaultDuration, int defaultOctave) {
  const char* p = item;
  while (IsBlank(*p)) ++p;
  int duration = IsDigit(*p) ? static_cast<int>(ReadNumber(p)) : defaultDuration;
  bool dotted = false;
  if (*p == '.') {
    dotted = true;
    ++p;
  }
  const char* end = nullptr;
  int n = ParseNoteName(p, &end);
  if (!end) return 0;
  p = end;
  if (*p == '.') {
    dotted = true;
    ++p;
  }
  uint8_t octave = 1;
  // A negative default is raised to 0 first; as an unsigned number it would be huge and clamp to
  // the highest octave.
  if (n != 0) octave = IsDigit(*p) ? ClampOctave(ReadNumber(p)) : ClampOctave(defaultOctave < 0 ? 0 : defaultOctave);
  note.Set(n, octave, static_cast<uint8_t>(DurationToTicks(duration, dotted)), 0);
  return 1;
}

int FormatRtttlNote(const MelodyNote& note, char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  bool dotted = false;
  const char* duration = kDurationTexts[TicksToDuration(note.duration, &dotted)];
  const char* name = kNoteNames[note.IsTone() ? note.note : 0];
  int n;
  if (note.IsTone())
    n = dotted ? std::snprintf(buffer, capacity, "%s%s.%d", duration, name, note.octave)
               : std::snprintf(buffer, capacity, "%s%s%d", duration, name, note.octave);
  else
    n = dotted ? std::snprintf(buffer, capacity, "%s%s.", duration, name)
               : std::snprintf(buffer, capacity, "%s%s", duration, name);
  // snprintf returns the length it needed without the terminator, so a result equal to capacity is
  // already cut short.
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

const char* NoteToText(const MelodyNote& note) {
  // The next call on the same thread overwrites the text; copy it to keep it.
  thread_local char text[10];
  FormatRtttlNote(note, text, sizeof text);
  return text;
}

// A bad item ends the parse with 0 but leaves the notes before it in the list; LoadFile clears
// them.
int CMelody::ParseRtttl(const char* text) {
  Clear();
  if (!text) return 0;
  const char* colon = std::strchr(text, ':');
  if (!colon) return 0;
  std::memset(name, 0, sizeof name);
  size_t nameLength = static_cast<size_t>(colon - text);
  std::memcpy(name, text, nameLength < sizeof name - 1 ? nameLength : sizeof name - 1);

  // Each search starts after the previous value, so the fields must come in the order d, o, b.
  const char* p = std::strstr(colon + 1, "d=");
  if (!p) return 0;
  p += 2;
  uint32_t duration = ReadNumber(p);
  p = std::strstr(p, "o=");
  if (!p) return 0;
  p += 2;
  uint32_t octave = ReadNumber(p);
  p = std::strstr(p, "b=");
  if (!p) return 0;
  p += 2;
  uint32_t beats = ReadNumber(p);
  p = std::strchr(p, ':');
  if (!p) return 0;
  ++p;
  defaultDuration = static_cast<int32_t>(duration);
  defaultOctave = ClampOctave(octave);
  tempo = ClampTempo(beats, kRtttlMinTempo, kRtttlMaxTempo);

  for (;;) {
    const char* comma = std::strchr(p, ',');
    size_t length = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    if (!(length >= 2 && p[0] == 'S' && p[1] == 'S')) {
      // Six characters hold the longest form, as in "16C#.5", and leave item zero-terminated. An
      // empty item, as after a trailing comma, rejects the text.
      if (length < 1 || length > 6) return 0;
      char item[8] = {};
      std::memcpy(item, p, length);
      MelodyNote note;
      if (!ParseRtttlNote(item, note, defaultDuration, defaultOctave)) return 0;
      if (!AddNote(note)) return 0;
    }
    if (!comma) break;
    p = comma + 1;
  }
  return count > 0 ? 1 : 0;
}

std::string CMelody::RtttlText() const {
  std::string text(name, strnlen(name, sizeof name));
  // The header is fixed because each tone carries its own duration and octave; the defaults of a
  // parsed text are not written back.
  text += ":d=4,o=6,b=" + std::to_string(ClampTempo(tempo, kRtttlMinTempo, kRtttlMaxTempo)) + ":";
  bool first = true;
  for (const MelodyNoteNode* n = head; n; n = n->next) {
    char item[16];
    FormatRtttlNote(*n, item, sizeof item);
    if (!first) text += ',';
    text += item;
    first = false;
  }
  return text;
}

int CMelody::WriteRtttl(char* buffer, size_t capacity) const {
  if (!buffer || capacity == 0) return 0;
  std::string text = RtttlText();
  if (text.size() + 1 > capacity) {
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

void CMelody::GetDefaults(int* duration, int* octave) const {
  if (duration) *duration = defaultDuration;
  if (octave) *octave = defaultOctave;
}

namespace {

enum class MelodyFormat { Rtttl, Midi, IMelody, EMelody };

// The length check keeps size() - 3 from wrapping on a short path.
MelodyFormat FormatOf(platform::WStringView path) {
  if (path.size() < 3) return MelodyFormat::Rtttl;
  // Any letter case: a "RING.MID" from a phone or a PC is a MIDI file, and
  // the ring-tone page lists it as one.
  platform::WStringView ext = path.substr(path.size() - 3);
  if (platform::EqualsNoCase(ext, u"mid")) return MelodyFormat::Midi;
  if (platform::EqualsNoCase(ext, u"imy")) return MelodyFormat::IMelody;
  if (platform::EqualsNoCase(ext, u"emy")) return MelodyFormat::EMelody;
  return MelodyFormat::Rtttl;
}

}  // namespace

int CMelody::LoadFile(platform::WStringView path) {
  Clear();
  int ok = 0;
  MelodyFormat format = FormatOf(path);
  switch (format) {
    case MelodyFormat::Midi: ok = CMidiMelodyConverter().ReadFile(path, *this); break;
    case MelodyFormat::IMelody: ok = CIMelodyCodec().ReadFile(path, *this); break;
    case MelodyFormat::EMelody: ok = CEMelodyCodec().ReadFile(path, *this); break;
    case MelodyFormat::Rtttl: {
      auto text = ReadMelodyText(path);
      ok = text ? ParseRtttl(text->c_str()) : 0;
      break;
    }
  }
  if (!ok) {
    Clear();
    return 0;
  }
  // RTTTL text brings its own name. Without a folder separator, npos + 1 wraps to 0 and the whole
  // path is taken.
  if (format != MelodyFormat::Rtttl) {
    // The file's name without folder and extension (SetName cuts it to 19).
    platform::WStringView name = path.substr(path.find_last_of(u"\\/") + 1);
    // Four characters are the dot and extension: "RING.MID" becomes "RING".
    SetName(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
  }
  return 1;
}

int CMelody::SaveFile(platform::WStringView path) {
  switch (FormatOf(path)) {
    case MelodyFormat::Midi: return CMidiMelodyConverter().WriteFile(path, *this);
    case MelodyFormat::IMelody: return CIMelodyCodec().WriteFile(path, *this);
    case MelodyFormat::EMelody: return CEMelodyCodec().WriteFile(path, *this);
    case MelodyFormat::Rtttl: break;
  }
  return WriteMelodyText(path, RtttlText());
}
