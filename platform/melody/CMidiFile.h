#pragma once
// Event-driven reader of Standard MIDI Files: one virtual operation per kind
// of event. Every operation answers an int; a negative value stops reading
// and becomes the result of Read. Numbers are big-endian; variable-length
// quantities never run past the track.
#include <cstdint>
#include <vector>

// Results of Read (0 or one of these).
enum MidiFileError : int {
  kMidiNoError = 0,
  kMidiPrematureEnd = -1,
  kMidiNoHeader = -2,
  kMidiNoGetc = -3,
  kMidiBadHeaderLength = -4,
  kMidiUserDisapproval = -5,
  kMidiBadFormat = -6,
  kMidiNoTrack = -7,
  kMidiBadSysex = -8,
  kMidiNoMemory = -9,
  kMidiBadStatus = -10,
  kMidiBadMetaLength = -11,
  kMidiBadMetaValue = -12,
  kMidiUnknownMeta = -13,
  kMidiNoEndOfTrack = -14,
};

// The text of a result code (by its absolute value).
const char* MidiErrorText(int code);

class CMidiFile {
 public:
  virtual ~CMidiFile() = default;

  // Header, then every track. 0 or a negative code.
  int Read();

 protected:
  // Next byte of the image, -1 at its end.
  virtual int Mf_getc();
  virtual int Mf_error(const char* message);
  virtual int Mf_header(int format, int tracks, int division);
  virtual int Mf_starttrack();
  virtual int Mf_endtrack();
  virtual int Mf_noteon(int channel, int pitch, int velocity);
  virtual int Mf_noteoff(int channel, int pitch, int velocity);
  virtual int Mf_pressure(int channel, int pitch, int pressure);
  virtual int Mf_controller(int channel, int control, int value);
  virtual int Mf_pitchbend(int channel, int lsb, int msb);
  virtual int Mf_program(int channel, int program);
  virtual int Mf_chanpressure(int channel, int pressure);
  virtual int Mf_sysex(int length, const uint8_t* data);
  virtual int Mf_metamisc(int type, int length, const uint8_t* data);
  virtual int Mf_sqspecific(int length, const uint8_t* data);
  virtual int Mf_seqnum(int number);
  virtual int Mf_text(int type, int length, const uint8_t* data);
  virtual int Mf_eot();
  virtual int Mf_timesig(int numerator, int denominator, int clocks, int thirtySeconds);
  virtual int Mf_smpte(int hours, int minutes, int seconds, int frames, int fractions);
  virtual int Mf_tempo(long microsecondsPerQuarter);
  virtual int Mf_keysig(int sharpsOrFlats, int minor);
  virtual int Mf_arbitrary(int length, const uint8_t* data);

  // Reading state, for the operations above.
  uint64_t currentTime = 0;     // ticks since the start of the current track
  uint64_t sinceLastEvent = 0;  // ticks since the previous channel or meta event
  int runningStatus = 0;
  bool sawEndOfTrack = false;
  uint32_t bytesLeft = 0;       // of the current track

 private:
  int ReadHeader();
  int ReadTrack();
  int ReadEvent();
  int ReadMeta();
  int ReadSysex(int status);
  int ReadData(uint32_t length, std::vector<uint8_t>& data);
  // Next byte of the current track; -1 when the track or the image ends.
  int TrackByte();
  int ReadVariable(uint32_t& value);
  int ReadBE(int bytes, uint32_t& value);
  int tracks_ = 0;
};
