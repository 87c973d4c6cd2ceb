/*
 * Pulls a Standard MIDI File in through Mf_getc one byte at a time and hands each event to the Mf_
 * operation a subclass overrides. Read takes the header, then as many tracks as it announces.
 * ReadTrack sets bytesLeft from the track's length, and the event readers draw on it through
 * TrackByte, so no event reaches into the next track. The clocks advance before an event is
 * delivered, so an override can use currentTime as the event's time. A negative answer from an
 * event operation passes up through the readers and ends Read.
 */
#include "platform/melody/CMidiFile.h"

#include <cstdlib>
#include <new>
#include <vector>

const char* MidiErrorText(int code) {
  static const char* const kTexts[] = {
      "No error",
      "Premature end of file",
      "'MThd' expected",
      "'Mf_getc' undefined",
      "Illegal header length",
      "User disapproval",
      "Illegal file format",
      "'MTrk' expected",
      "Illegal system-exclusive message type",
      "Insufficient memory",
      "Illegal status byte",
      "Illegal meta-event length",
      "Illegal value in meta-event",
      "Unknown meta-event",
      "Missing end-of-track meta-event",
  };
  // Codes are negative and the texts stand in order of magnitude: -10 gives entry 10, "Illegal
  // status byte". Operations may answer values of their own, hence the range check.
  int index = std::abs(code);
  if (index >= static_cast<int>(sizeof kTexts / sizeof kTexts[0])) return "Unknown error";
  return kTexts[index];
}

// Each default refuses with -1, which Read returns as the same value as kMidiPrematureEnd. A
// subclass must therefore override Mf_getc and the operation for every event it wants to get past,
// even one it ignores.
int CMidiFile::Mf_getc() { return -1; }
int CMidiFile::Mf_error(const char*) { return -1; }
int CMidiFile::Mf_header(int, int, int) { return -1; }
int CMidiFile::Mf_starttrack() { return -1; }
int CMidiFile::Mf_endtrack() { return -1; }
int CMidiFile::Mf_noteon(int, int, int) { return -1; }
int CMidiFile::Mf_noteoff(int, int, int) { return -1; }
int CMidiFile::Mf_pressure(int, int, int) { return -1; }
int CMidiFile::Mf_controller(int, int, int) { return -1; }
int CMidiFile::Mf_pitchbend(int, int, int) { return -1; }
int CMidiFile::Mf_program(int, int) { return -1; }
int CMidiFile::Mf_chanpressure(int, int) { return -1; }
int CMidiFile::Mf_sysex(int, const uint8_t*) { return -1; }
int CMidiFile::Mf_metamisc(int, int, const uint8_t*) { return -1; }
int CMidiFile::Mf_sqspecific(int, const uint8_t*) { return -1; }
int CMidiFile::Mf_seqnum(int) { return -1; }
int CMidiFile::Mf_text(int, int, const uint8_t*) { return -1; }
int CMidiFile::Mf_eot() { return -1; }
int CMidiFile::Mf_timesig(int, int, int, int) { return -1; }
int CMidiFile::Mf_smpte(int, int, int, int, int) { return -1; }
int CMidiFile::Mf_tempo(long) { return -1; }
int CMidiFile::Mf_keysig(int, int) { return -1; }
int CMidiFile::Mf_arbitrary(int, const uint8_t*) { return -1; }

int CMidiFile::Read() {
  int rc = ReadHeader();
  if (rc < 0) return rc;
  for (int t = 0; t < tracks_; ++t) {
    rc = ReadTrack();
    if (rc < 0) return rc;
  }
  return kMidiNoError;
}

int CMidiFile::ReadBE(int bytes, uint32_t& value) {
  value = 0;
  for (int i = 0; i < bytes; ++i) {
    int c = Mf_getc();
    if (c < 0) return kMidiPrematureEnd;
    // Earlier bytes move up as each new one arrives: 0x01 0xE0 gives 480.
    value = (value << 8) | static_cast<uint32_t>(c & 0xFF);
  }
  return 0;
}

int CMidiFile::ReadHeader() {
  static const char kTag[4] = {'M', 'T', 'h', 'd'};
  for (char expected : kTag) {
    int c = Mf_getc();
    if (c < 0) return kMidiPrematureEnd;
    if (c != static_cast<unsigned char>(expected)) return kMidiNoHeader;
  }
  uint32_t length, format, tracks, division;
  if (ReadBE(4, length) < 0) return kMidiPrematureEnd;
  // Exactly the three two-byte fields below are read, and the first track tag is expected right
  // after them.
  if (length != 6) return kMidiBadHeaderLength;
  if (ReadBE(2, format) < 0 || ReadBE(2, tracks) < 0 || ReadBE(2, division) < 0) return kMidiPrematureEnd;
  if (format > 2) return kMidiBadFormat;
  tracks_ = static_cast<int>(tracks);
  // The sign carries meaning: a time-code division has its top bit set and arrives negative, so
  // 0xE728 becomes -6360, while ticks per quarter note stay positive.
  int rc = Mf_header(static_cast<int>(format), tracks_, static_cast<int16_t>(division));
  return rc < 0 ? rc : 0;
}

int CMidiFile::TrackByte() {
  // Answers before touching the image, so the next track's bytes stay unread and the unsigned
  // count cannot wrap below zero.
  if (bytesLeft == 0) return -1;
  int c = Mf_getc();
  if (c < 0) return -1;
  --bytesLeft;
  return c & 0xFF;
}

int CMidiFile::ReadVariable(uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    int c = TrackByte();
    if (c < 0) return kMidiPrematureEnd;
    // Seven bits per byte, highest first, with the top bit announcing another byte: 0x81 0x48
    // gives 1 * 128 + 72 = 200. Four bytes make 28 bits at most, which also fits an int.
    value = (value << 7) | static_cast<uint32_t>(c & 0x7F);
    if (!(c & 0x80)) return 0;
  }
  // Longer than the four bytes a quantity may have.
  return kMidiPrematureEnd;
}

int CMidiFile::ReadTrack() {
  static const char kTag[4] = {'M', 'T', 'r', 'k'};
  currentTime = 0;
  sinceLastEvent = 0;
  // Running status does not carry over from the previous track, so a track's first channel event
  // must bring its own status byte.
  runningStatus = 0;
  sawEndOfTrack = false;
  for (char expected : kTag) {
    int c = Mf_getc();
    if (c < 0) return kMidiPrematureEnd;
    if (c != static_cast<unsigned char>(expected)) return kMidiNoTrack;
  }
  // Runs before the length is read: the clocks are already zero, but bytesLeft does not describe
  // this track yet.
  int rc = Mf_starttrack();
  if (rc < 0) return rc;
  uint32_t length;
  if (ReadBE(4, length) < 0) return kMidiPrematureEnd;
  bytesLeft = length;
  while (bytesLeft > 0 && !sawEndOfTrack) {
    rc = ReadEvent();
    if (rc < 0) return rc;
  }
  // Using up the length is not enough; a track without an end-of-track event is an error.
  if (!sawEndOfTrack) return kMidiNoEndOfTrack;
  // Bytes after the end-of-track event belong to no event.
  while (bytesLeft > 0)
    if (TrackByte() < 0) return kMidiPrematureEnd;
  rc = Mf_endtrack();
  return rc < 0 ? rc : 0;
}

int CMidiFile::ReadEvent() {
  uint32_t delta;
  if (ReadVariable(delta) < 0) return kMidiPrematureEnd;
  currentTime += delta;
  sinceLastEvent += delta;
  int c = TrackByte();
  if (c < 0) return kMidiPrematureEnd;
  int status = c;
  int data[2] = {0, 0};
  int have = 0;
  // A byte without the top bit is data, so the previous channel status applies and this byte is
  // already the first data byte. After 0x90 0x3C 0x64, the bytes 0x40 0x64 after the next delta
  // are another note-on, pitch 64 at velocity 100.
  if (!(c & 0x80)) {
    if (!runningStatus) return kMidiBadStatus;
    status = runningStatus;
    data[have++] = c;
  }
  // Tested before the range check below, which would otherwise reject 0xFF.
  if (status == 0xFF) {
    int rc = ReadMeta();
    // Cleared only after the operation has run, so that it still sees the ticks since the event
    // before.
    sinceLastEvent = 0;
    return rc;
  }
  if (status == 0xF0 || status == 0xF7) return ReadSysex(status);
  if (status > 0xF0) return kMidiBadSysex;

  // Only channel messages get this far; meta and system-exclusive events leave the remembered
  // status as it was.
  runningStatus = status;
  // Program change (0xC0) and channel pressure (0xD0) carry one data byte. They differ only in bit
  // 0x10, which the mask drops: 0xD3 & 0xE0 is 0xC0.
  int needed = (status & 0xE0) == 0xC0 ? 1 : 2;
  while (have < needed) {
    int d = TrackByte();
    if (d < 0) return kMidiPrematureEnd;
    if (d & 0x80) return kMidiBadStatus;
    data[have++] = d;
  }
  int channel = status & 0x0F;
  int rc = 0;
  switch (status & 0xF0) {
    case 0x80: rc = Mf_noteoff(channel, data[0], data[1]); break;
    case 0x90: rc = Mf_noteon(channel, data[0], data[1]); break;
    case 0xA0: rc = Mf_pressure(channel, data[0], data[1]); break;
    case 0xB0: rc = Mf_controller(channel, data[0], data[1]); break;
    case 0xC0: rc = Mf_program(channel, data[0]); break;
    case 0xD0: rc = Mf_chanpressure(channel, data[0]); break;
    case 0xE0: rc = Mf_pitchbend(channel, data[0], data[1]); break;
  }
  sinceLastEvent = 0;
  return rc < 0 ? rc : 0;
}

int CMidiFile::ReadData(uint32_t length, std::vector<uint8_t>& data) {
  // Checked against the track before anything is allocated, and taken as the
  // bytes arrive: a track's own length is no more trustworthy than the event's.
  if (length > bytesLeft) return kMidiPrematureEnd;
  // Growing the vector can throw; callers expect a result code instead.
  try {
    data.reserve(length < 4096 ? length : 4096);
    for (uint32_t i = 0; i < length; ++i) {
      int c = TrackByte();
      if (c < 0) return kMidiPrematureEnd;
      data.push_back(static_cast<uint8_t>(c));
    }
  } catch (const std::bad_alloc&) {
    return kMidiNoMemory;
  }
  return 0;
}

int CMidiFile::ReadSysex(int status) {
  (void)status;
  uint32_t length;
  if (ReadVariable(length) < 0) return kMidiPrematureEnd;
  std::vector<uint8_t> data;
  int rc = ReadData(length, data);
  if (rc < 0) return rc;
  rc = Mf_sysex(static_cast<int>(length), data.data());
  sinceLastEvent = 0;
  return rc < 0 ? rc : 0;
}

int CMidiFile::ReadMeta() {
  int type = TrackByte();
  if (type < 0) return kMidiPrematureEnd;
  uint32_t length;
  if (ReadVariable(length) < 0) return kMidiPrematureEnd;
  std::vector<uint8_t> data;
  int rc = ReadData(length, data);
  if (rc < 0) return rc;
  // May be null when length is 0, so text, sequencer-specific and unknown events must be read by
  // their length.
  const uint8_t* d = data.data();
  const int n = static_cast<int>(length);
  // Guards the fixed-size types: the length has to match before d is indexed, or a short event
  // would be read past its end.
  auto need = [&](uint32_t expected) { return length == expected; };
  switch (type) {
    case 0x00:
      if (!need(2)) return kMidiBadMetaLength;
      rc = Mf_seqnum((d[0] << 8) | d[1]);
      break;
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07:
      rc = Mf_text(type, n, d);
      break;
    case 0x2F:
      if (!need(0)) return kMidiBadMetaLength;
      // Ends the event loop in ReadTrack, which then skips what is left of the track.
      sawEndOfTrack = true;
      rc = Mf_eot();
      break;
    case 0x51:
      if (!need(3)) return kMidiBadMetaLength;
      // Three bytes, highest first: 0x07 0xA1 0x20 gives 500000 microseconds per quarter note, or
      // 120 beats per minute.
      rc = Mf_tempo((static_cast<long>(d[0]) << 16) | (d[1] << 8) | d[2]);
      break;
    case 0x54:
      if (!need(5)) return kMidiBadMetaLength;
      rc = Mf_smpte(d[0], d[1], d[2], d[3], d[4]);
      break;
    case 0x58:
      if (!need(4)) return kMidiBadMetaLength;
      rc = Mf_timesig(d[0], d[1], d[2], d[3]);
      break;
    case 0x59: {
      if (!need(2)) return kMidiBadMetaLength;
      // The count is a signed byte, negative for flats: 0xFD becomes -3, three flats.
      int sf = static_cast<int8_t>(d[0]);
      if (sf < -7 || sf > 7 || d[1] > 1) return kMidiBadMetaValue;
      rc = Mf_keysig(sf, d[1]);
      break;
    }
    case 0x7F:
      rc = Mf_sqspecific(n, d);
      break;
    default:
      // Mf_error decides what an unknown type means: a negative answer stops the reading, anything
      // else passes the event on to Mf_metamisc.
      rc = Mf_error(MidiErrorText(kMidiUnknownMeta));
      if (rc >= 0) rc = Mf_metamisc(type, n, d);
      break;
  }
  return rc < 0 ? rc : 0;
}
