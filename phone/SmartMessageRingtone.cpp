#include "phone/SmartMessageRingtone.h"

#include <cstdio>
#include <cstring>

#include "phone/SmartMessageLogo.h"
#include "platform/melody/CNoteList.h"

namespace {

constexpr uint8_t kBase[12] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
constexpr uint8_t kNoteValue[14] = {1, 2, 3, 4, 5, 0, 6, 7, 8, 9, 10, 11, 12, 0};
constexpr uint16_t kTempos[32] = {25,  28,  31,  35,  40,  45,  50,  56,  63,  70,  80,  90,  100, 112, 125, 140,
                                  160, 180, 200, 225, 250, 285, 320, 355, 400, 450, 500, 565, 635, 715, 800, 900};
constexpr int kTextRingtoneMaxNotes = 35;
constexpr size_t kTitleMax = 15;
constexpr int kSmartRingtoneCapacity = 132;

int NoteValue(uint8_t code) { return code == kRingtoneRest ? 0 : kNoteValue[code % 14]; }
int Scale(uint8_t code) { return (code / 14) % 4; }

class BitWriter {
 public:
  BitWriter(uint8_t* out, size_t capacity) : out_(out), capacity_(capacity) {}
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      const size_t byte = bit_ / 8;
      if (byte < capacity_) {
        if (bit_ % 8 == 0) out_[byte] = 0;
        if ((value >> i) & 1) out_[byte] |= static_cast<uint8_t>(0x80 >> (bit_ % 8));
      }
      ++bit_;
    }
  }
  void Align() {
    while (bit_ % 8) Put(0, 1);
  }
  size_t Bits() const { return bit_; }

 private:
  uint8_t* out_;
  size_t capacity_;
  size_t bit_ = 0;
};

}  // namespace

RingtoneDuration RingtoneDurationCode(uint8_t units) {
  switch (units) {
    case 2: return {5, 3};
    case 4: return {5, 0};
    case 5: return {4, 3};
    case 6: return {5, 1};
    case 8: return {4, 0};
    case 9: return {5, 2};
    case 10: return {3, 3};
    case 12: return {4, 1};
    case 16: return {3, 0};
    case 18: return {4, 2};
    case 21: return {2, 3};
    case 24: return {3, 1};
    case 32: return {2, 0};
    case 36: return {3, 2};
    case 42: return {1, 3};
    case 48: return {2, 1};
    case 64: return {1, 0};
    case 72: return {2, 2};
    case 85: return {0, 3};
    case 96: return {1, 1};
    case 128: return {0, 0};
    case 144: return {1, 2};
    case 192: return {0, 1};
    default: return {0, 0};
  }
}

int RingtoneTempoIndex(uint32_t bpm) {
  for (int i = 0; i < 32; ++i)
    if (kTempos[i] >= bpm) return i;
  return 31;
}

int NoteListToRingtoneArray(CNoteList& list, RingtoneArray& a) {
  std::memset(&a, 0, sizeof a);
  std::memcpy(a.name, list.name, sizeof a.name - 1);
  a.tempo = static_cast<uint16_t>(list.GetTempo());
  list.Rewind();
  size_t n = 0;
  while (MelodyNote* note = list.NextNote()) {
    if (n == kRingtoneMaxNotes) break;
    RingtoneNote& r = a.notes[n++];
    r.duration = static_cast<uint8_t>(note->duration > 127 ? 255 : note->duration * 2);
    if (!note->IsTone()) {
      r.code = kRingtoneRest;
      continue;
    }
    // Below octave 4 the scale wraps upward as well, so the note keeps its
    // name (a negative step would land on another note).
    const int k = ((static_cast<int>(note->octave) - 4) % 4 + 4) % 4;
    r.code = static_cast<uint8_t>(kBase[note->note - 1] + 14 * k);
  }
  a.count = static_cast<uint8_t>(n);
  return 1;
}

int EncodeOtaRingtone(const RingtoneArray& a, uint8_t* out, int* capacity) {
  const size_t cap = *capacity > 0 ? static_cast<size_t>(*capacity) : 0;
  const size_t titleLength = std::min(strnlen(a.name, sizeof a.name), kTitleMax);
  // Which notes fit, decided before anything is written.
  int skipped = 0;
  while (skipped < a.count && a.notes[skipped].code == kRingtoneRest) ++skipped;
  size_t bits = 76 + 8 * titleLength;
  int included = 0, scales = 0, lastScale = -1;
  for (int i = skipped; i < a.count; ++i) {
    const RingtoneNote& n = a.notes[i];
    const bool scaleChange = n.code != kRingtoneRest && Scale(n.code) != lastScale;
    const size_t more = (scaleChange ? 5 : 0) + 12;
    // The instruction count is one byte: 2 + scale changes + notes.
    if (cap == 0 || (bits + more) / 8 > cap - 1 || 2 + scales + included + (scaleChange ? 2 : 1) > 255) break;
    if (cap < 1000 && included - skipped >= 129) break;
    bits += more;
    if (scaleChange) {
      ++scales;
      lastScale = Scale(n.code);
    }
    ++included;
  }
  BitWriter w(out, cap);
  w.Put(0x02, 8);
  w.Put(0x25, 7);
  w.Align();
  w.Put(0x1D, 7);
  w.Put(1, 3);
  w.Put(static_cast<uint32_t>(titleLength), 4);
  for (size_t i = 0; i < titleLength; ++i) w.Put(static_cast<uint8_t>(a.name[i]), 8);
  w.Put(1, 8);
  w.Put(0, 3);
  w.Put(0, 2);
  w.Put(0, 4);
  w.Put(static_cast<uint32_t>(2 + scales + included), 8);
  w.Put(3, 3);
  w.Put(1, 2);
  w.Put(4, 3);
  w.Put(static_cast<uint32_t>(RingtoneTempoIndex(a.tempo)), 5);
  lastScale = -1;
  for (int i = skipped; i < skipped + included; ++i) {
    const RingtoneNote& n = a.notes[i];
    if (n.code != kRingtoneRest && Scale(n.code) != lastScale) {
      lastScale = Scale(n.code);
      w.Put(2, 3);
      w.Put(static_cast<uint32_t>(lastScale), 2);
    }
    const RingtoneDuration d = RingtoneDurationCode(n.duration);
    w.Put(1, 3);
    w.Put(static_cast<uint32_t>(NoteValue(n.code)), 4);
    w.Put(d.duration, 3);
    w.Put(d.specifier, 2);
  }
  w.Align();
  w.Put(0, 8);
  *capacity = static_cast<int>(std::min(w.Bits() / 8, cap));
  return (skipped + included) % 256;
}

int EncodeRingtoneSms(SmsRecord& m, const RingtoneArray& a) {
  SetSmartMessageSettings(m);
  m.hasUdh = 1;
  const uint8_t udh[] = {0x06, 0x05, 0x04, 0x15, 0x81, 0x15, 0x81};
  std::memcpy(m.udh, udh, sizeof udh);
  int length = kSmartRingtoneCapacity;
  const int consumed = EncodeOtaRingtone(a, m.text, &length);
  m.text[length] = m.text[length + 1] = 0;
  m.textLength = length;
  return consumed;
}

void FormatTextRingtoneNote(char* buffer, const RingtoneNote& n) {
  static const char kDigit[6] = {'6', '5', '4', '3', '2', '1'};
  const char digit = kDigit[RingtoneDurationCode(n.duration).duration];
  if (n.code == kRingtoneRest) {
    std::snprintf(buffer, 8, "R%c", digit);
    return;
  }
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int value = NoteValue(n.code);
  // The octave mark: scales 1 and 2 below, 3 plain, 4 above.
  const int scale = Scale(n.code);
  const char* mark = scale <= 1 ? "-" : scale == 2 ? "" : "+";
  if (value == 0) std::snprintf(buffer, 8, "R%c", digit);
  else std::snprintf(buffer, 8, "%s%s%c", kNames[value - 1], mark, digit);
}

void AppendTextRingtoneCheck(char* text) {
  uint8_t x = 0;
  const size_t n = std::strlen(text);
  for (size_t i = 6; i < n; ++i) x ^= static_cast<uint8_t>(text[i]);
  char* end = text + n;
  end[0] = '&';
  end[1] = '&';
  end[2] = static_cast<char>(0x30 + (x >> 4));
  end[3] = static_cast<char>(0x30 + (x & 15));
  end[4] = 0;
}

int EncodeTextRingtoneSms(SmsRecord& m, const RingtoneArray& a) {
  m.messageClass = -1;
  m.eightBit = 0;
  m.ucs2 = 0;
  m.validity = 4320;
  m.received = 0;
  m.isNew = 0;
  m.statusReport = 0;
  m.settings.one = 1;
  // 6 + 35 tokens of at most 4 characters + 4 check characters + NUL.
  char text[6 + kTextRingtoneMaxNotes * 4 + 5];
  std::snprintf(text, sizeof text, "L35&%d ", 2);
  size_t length = std::strlen(text);
  for (int i = 0; i < a.count && i < kTextRingtoneMaxNotes; ++i) {
    char token[8];
    FormatTextRingtoneNote(token, a.notes[i]);
    const size_t t = std::strlen(token);
    std::memcpy(text + length, token, t + 1);
    length += t;
  }
  AppendTextRingtoneCheck(text);
  length = std::strlen(text);
  std::memcpy(m.text, text, length);
  m.text[length] = m.text[length + 1] = 0;
  // Without its length the message would go out empty.
  m.textLength = static_cast<int32_t>(length);
  return 1;
}
