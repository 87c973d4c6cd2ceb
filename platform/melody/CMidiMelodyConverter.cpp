#include "platform/melody/CMidiMelodyConverter.h"

#include <cstring>

#include "platform/core/ByteOrder.h"
#include "platform/melody/MelodyFiles.h"

namespace {

// A quarter note is 16 ticks in a list and kDivision ticks in our files.
constexpr uint32_t kTicksPerListTick = CMidiMelodyConverter::kDivision / 16;
constexpr uint32_t kMaxVariable = 0x0FFFFFFF;
constexpr uint32_t kMinTempo = 4;  // 60000000 / 4 still fits the 24-bit tempo
constexpr uint32_t kMaxTempo = 60000000;
constexpr uint8_t kVelocity = 100;

void PutVariable(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value && n < 4);
  while (n-- > 0) out.push_back(static_cast<uint8_t>(bytes[n] | (n ? 0x80 : 0)));
}

}  // namespace

int CMidiMelodyConverter::PitchOf(const MelodyNote& note) {
  if (!note.IsTone()) return -1;
  int pitch = 12 * (note.octave + 2) + note.note - 1;
  while (pitch > 127) pitch -= 12;
  return pitch;
}

void CMidiMelodyConverter::NoteOfPitch(int pitch, MelodyNote& note) {
  if (pitch < 0) pitch = 0;
  if (pitch > 127) pitch = 127;
  int octave = pitch / 12 - 2;
  note.Set(pitch % 12 + 1, static_cast<uint8_t>(octave < 0 ? 0 : octave), 0, 0);
}

int CMidiMelodyConverter::ReadFromMemory(const uint8_t* image, size_t size, CNoteList& list) {
  image_ = image;
  size_ = image ? size : 0;
  position_ = 0;
  list_ = &list;
  pendingPitch_ = -1;
  lastNoteEnd_ = 0;
  trackHadNotes_ = false;
  overlapped_ = false;
  failed_ = false;
  division_ = 1;
  timeCode_ = false;
  // A file without a tempo event plays at MIDI's default tempo.
  list.tempo = 120;
  lastError = Read();
  list_ = nullptr;
  image_ = nullptr;
  return lastError >= 0 && !failed_ ? 1 : 0;
}

int CMidiMelodyConverter::ReadFile(platform::WStringView path, CNoteList& list) {
  std::vector<uint8_t> bytes;
  if (!ReadMelodyFile(path, kMaxFileSize, bytes)) return 0;
  return ReadFromMemory(bytes.data(), bytes.size(), list);
}

int CMidiMelodyConverter::Mf_getc() { return position_ < size_ ? image_[position_++] : -1; }

int CMidiMelodyConverter::Mf_error(const char*) { return 0; }

int CMidiMelodyConverter::Mf_header(int, int, int division) {
  if (division > 0) {
    division_ = static_cast<uint64_t>(division);
    return 0;
  }
  if (division == 0) return kMidiBadFormat;
  // Time-code division: frames per second and ticks per frame. Times are
  // then absolute; they are counted in quarter notes of the default tempo.
  uint16_t raw = static_cast<uint16_t>(division);
  uint64_t framesPerSecond = 256 - (raw >> 8);
  uint64_t ticksPerFrame = raw & 0xFF;
  division_ = framesPerSecond * ticksPerFrame / 2;
  if (division_ == 0) return kMidiBadFormat;
  timeCode_ = true;
  return 0;
}

int CMidiMelodyConverter::Mf_starttrack() {
  lastNoteEnd_ = 0;
  pendingPitch_ = -1;
  trackHadNotes_ = false;
  return 0;
}

int CMidiMelodyConverter::Mf_endtrack() { return 0; }

uint8_t CMidiMelodyConverter::Length(uint64_t ticks) const {
  uint64_t length = (ticks * 16 + division_ / 2) / division_;
  // Longer notes are cut to the longest a note can hold rather than wrapped.
  return static_cast<uint8_t>(length > 255 ? 255 : length);
}

bool CMidiMelodyConverter::Add(int note, int octave, uint8_t length) {
  MelodyNote n;
  n.Set(note, static_cast<uint8_t>(octave), length, 0);
  if (list_->AddNote(n)) return true;
  failed_ = true;
  return false;
}

void CMidiMelodyConverter::EndPendingNote() {
  if (pendingPitch_ < 0) return;
  uint8_t length = Length(currentTime - pendingStart_);
  if (!Add(pending_.note, pending_.octave, length ? length : 1)) return;
  lastNoteEnd_ = currentTime;
  pendingPitch_ = -1;
}

int CMidiMelodyConverter::Mf_noteon(int channel, int pitch, int velocity) {
  if (channel != channel_) return 0;
  if (velocity == 0) return Mf_noteoff(channel, pitch, 0);
  if (pendingPitch_ >= 0) {
    // One note at a time. Of notes struck together the first is kept; a note
    // struck later ends the one still sounding (editors overlap legato notes).
    overlapped_ = true;
    if (currentTime == pendingStart_) return 0;
    EndPendingNote();
    if (failed_) return kMidiNoMemory;
  }
  if (currentTime > lastNoteEnd_) {
    uint8_t rest = Length(currentTime - lastNoteEnd_);
    if (rest && !Add(0, 1, rest)) return kMidiNoMemory;
  }
  NoteOfPitch(pitch, pending_);
  pendingPitch_ = pitch;
  pendingStart_ = currentTime;
  trackHadNotes_ = true;
  return 0;
}

int CMidiMelodyConverter::Mf_noteoff(int channel, int pitch, int) {
  // Only the end of the sounding note ends it; the end of a note left out
  // does not.
  if (channel != channel_ || pitch != pendingPitch_) return 0;
  EndPendingNote();
  return failed_ ? kMidiNoMemory : 0;
}

int CMidiMelodyConverter::Mf_eot() {
  // A note still sounding ends with its track; silence before the end is the
  // melody's closing rest.
  EndPendingNote();
  if (trackHadNotes_ && currentTime > lastNoteEnd_) {
    uint8_t rest = Length(currentTime - lastNoteEnd_);
    if (rest && !Add(0, 1, rest)) return kMidiNoMemory;
  }
  return failed_ ? kMidiNoMemory : 0;
}

int CMidiMelodyConverter::Mf_tempo(long microsecondsPerQuarter) {
  // With a time-code division the tempo does not change timing; a tempo of 0
  // means nothing.
  if (timeCode_ || microsecondsPerQuarter <= 0) return 0;
  list_->tempo = static_cast<uint32_t>(60000000L / microsecondsPerQuarter);
  return 0;
}

std::vector<uint8_t> CMidiMelodyConverter::BuildMidiImage(const CNoteList& list) {
  static const uint8_t kHeader[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, kDivision >> 8, kDivision & 0xFF};
  std::vector<uint8_t> out(kHeader, kHeader + sizeof kHeader);
  const uint8_t trackTag[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
  out.insert(out.end(), trackTag, trackTag + sizeof trackTag);
  uint32_t quarter = 60000000u / ClampTempo(list.tempo, kMinTempo, kMaxTempo);
  const uint8_t tempo[7] = {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(quarter >> 16),
                            static_cast<uint8_t>(quarter >> 8), static_cast<uint8_t>(quarter)};
  out.insert(out.end(), tempo, tempo + sizeof tempo);
  uint64_t waiting = 0;
  for (const MelodyNoteNode* n = list.head; n; n = n->next) {
    if (!n->IsTone()) {
      waiting += static_cast<uint64_t>(n->duration) * kTicksPerListTick;
      continue;
    }
    if (waiting > kMaxVariable) return {};
    auto pitch = static_cast<uint8_t>(PitchOf(*n));
    PutVariable(out, static_cast<uint32_t>(waiting));
    out.insert(out.end(), {0x90, pitch, kVelocity});
    PutVariable(out, n->duration * kTicksPerListTick);
    out.insert(out.end(), {0x80, pitch, kVelocity});
    waiting = 0;
  }
  // A closing rest is kept as the time before the end of the track.
  if (waiting > kMaxVariable) return {};
  PutVariable(out, static_cast<uint32_t>(waiting));
  out.insert(out.end(), {0xFF, 0x2F, 0x00});
  platform::PutBE32(&out[18], static_cast<uint32_t>(out.size() - 22));
  return out;
}

int CMidiMelodyConverter::BuildMidiFile(uint8_t* buffer, size_t capacity, const CNoteList& list) {
  std::vector<uint8_t> image = BuildMidiImage(list);
  if (!buffer || image.empty() || image.size() > capacity) return 0;
  std::memcpy(buffer, image.data(), image.size());
  return static_cast<int>(image.size());
}

int CMidiMelodyConverter::WriteFile(platform::WStringView path, const CNoteList& list) {
  std::vector<uint8_t> image = BuildMidiImage(list);
  if (image.empty()) return 0;
  return WriteMelodyFile(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size())) ? 1 : 0;
}
