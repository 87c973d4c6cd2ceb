#pragma once
// MIDI files and note lists: reads the notes of channel 0 of a Standard MIDI
// File as a monophonic melody, and writes a melody as a format-0 file.
//
// Pitches: MIDI key = 12 x (octave + 2) + note - 1, so that a note sounds in
// other MIDI players as it does in our tone player (A of octave 4 is key 81,
// 880 Hz). Keys above 127 are written an octave (or more) lower.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/melody/CMidiFile.h"
#include "platform/melody/CNoteList.h"

class CMidiMelodyConverter : public CMidiFile {
 public:
  // Largest MIDI file read.
  static constexpr size_t kMaxFileSize = 1u << 20;
  // Ticks per quarter note of the files written.
  static constexpr int kDivision = 480;

  // 1 when the reader finished without error, else 0. The list's tempo
  // starts at MIDI's default of 120.
  int ReadFromMemory(const uint8_t* image, size_t size, CNoteList& list);
  // The same for a file (device path) read whole.
  int ReadFile(platform::WStringView path, CNoteList& list);
  // The image into buffer; its length, or 0 when it would not fit (nothing
  // is cut).
  static int BuildMidiFile(uint8_t* buffer, size_t capacity, const CNoteList& list);
  // The whole image; empty only when the melody cannot be written at all.
  static std::vector<uint8_t> BuildMidiImage(const CNoteList& list);
  // 1 when the image was built and the file created anew and written.
  int WriteFile(platform::WStringView path, const CNoteList& list);

  static int PitchOf(const MelodyNote& note);
  static void NoteOfPitch(int pitch, MelodyNote& note);

  // The reader's last result (0 or a MidiFileError).
  int lastError = 0;

 protected:
  int Mf_getc() override;
  int Mf_error(const char* message) override;
  int Mf_header(int format, int tracks, int division) override;
  int Mf_starttrack() override;
  int Mf_endtrack() override;
  int Mf_noteon(int channel, int pitch, int velocity) override;
  int Mf_noteoff(int channel, int pitch, int velocity) override;
  int Mf_pressure(int, int, int) override { return 0; }
  int Mf_controller(int, int, int) override { return 0; }
  int Mf_pitchbend(int, int, int) override { return 0; }
  int Mf_program(int, int) override { return 0; }
  int Mf_chanpressure(int, int) override { return 0; }
  int Mf_sysex(int, const uint8_t*) override { return 0; }
  int Mf_metamisc(int, int, const uint8_t*) override { return 0; }
  int Mf_sqspecific(int, const uint8_t*) override { return 0; }
  int Mf_seqnum(int) override { return 0; }
  int Mf_text(int, int, const uint8_t*) override { return 0; }
  int Mf_eot() override;
  int Mf_timesig(int, int, int, int) override { return 0; }
  int Mf_smpte(int, int, int, int, int) override { return 0; }
  int Mf_tempo(long microsecondsPerQuarter) override;
  int Mf_keysig(int, int) override { return 0; }
  int Mf_arbitrary(int, const uint8_t*) override { return 0; }

 private:
  // Ticks of the file to the list's ticks (a quarter note is 16).
  uint8_t Length(uint64_t ticks) const;
  bool Add(int note, int octave, uint8_t length);
  void EndPendingNote();

  uint64_t lastNoteEnd_ = 0;
  const uint8_t* image_ = nullptr;
  size_t size_ = 0;
  size_t position_ = 0;
  CNoteList* list_ = nullptr;
  MelodyNote pending_;
  int pendingPitch_ = -1;  // -1: no note sounding
  uint64_t pendingStart_ = 0;
  bool trackHadNotes_ = false;
  bool overlapped_ = false;  // a note was struck while another sounded
  bool failed_ = false;      // the list ran out of memory
  // File ticks per quarter note; for a time-code division, per quarter note
  // at the default tempo.
  uint64_t division_ = 1;
  bool timeCode_ = false;
  int channel_ = 0;
};
