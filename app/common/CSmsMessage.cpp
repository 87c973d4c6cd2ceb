/*
 * Turns the fixed-size record of one SMS message into text, numbers and concatenation data, and
 * back into the bytes of a file record. EncodeText picks a coding and marks it in the record;
 * DecodeText chooses its branch by those marks. GetText keeps the decoded text, or the joined text
 * of a long message's parts, in m_pText. CheckLength and SplitText measure by the same septet
 * costs, and GetConcatInfo reads the header that SetConcatHeader writes. FromFileRecord brings
 * older layouts to the current one before it parses them.
 */
#include "app/common/CSmsMessage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "drivers/core/GsmAlphabet.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/CodePage.h"
#include "platform/core/ObjectBatch.h"

namespace {

// U+0080 has no code (it makes a text UCS-2); U+000C is the page break 1B 0A.
constexpr char16_t kSingles[] = {0x000A, 0x000C, 0x000D, 0x00A1, 0x00A7, 0x00BF, 0x00C9, 0x00D1, 0x00D6,
                                 0x00D8, 0x00DC, 0x00DF, 0x00E0, 0x00E4, 0x00E5, 0x00E6, 0x00E8, 0x00E9,
                                 0x00EC, 0x00F1, 0x00F2, 0x00F6, 0x00F8, 0x00F9, 0x00FC, 0x0393, 0x0394,
                                 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A6, 0x03A8, 0x03A9};

bool PassesGsmTest(char16_t c) {
  // These bounds are the lowest and highest codes that pass, so Cyrillic U+0416 fails at once. The
  // ranges below step over U+0060, which makes a text UCS-2.
  if (c < 0x000A || c > 0x03A9) return false;
  if ((c >= 0x20 && c <= 0x5F) || (c >= 0x61 && c <= 0x7E) || (c >= 0xA3 && c <= 0xA5) ||
      (c >= 0xC4 && c <= 0xC7))
    return true;
  return std::find(std::begin(kSingles), std::end(kSingles), c) != std::end(kSingles);
}

// Septets a character takes: 2 for an extension character, 0 for one the
// alphabet lacks (the coding leaves it out).
int SeptetsOf(char16_t c) {
  const char16_t one[2] = {c, 0};
  // Room for the longest case: escape, code and terminator. 'a' gives 1, '[' gives 2.
  uint8_t codes[3];
  return Ucs2ToGsm(one, codes, sizeof codes);
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

void RecordBytes(const SmsRecord& record, uint8_t* out) { SmsRecordToBytes(record, out); }

// 8-bit text (ANSI code page) to UTF-16, cut to size units with the terminator.
int AnsiToUnits(const char* bytes, size_t maxBytes, char16_t* out, int size) {
  if (size <= 0) return 0;
  // A full field may have no terminator, so the count stops at the field's end too.
  size_t n = 0;
  while (n < maxBytes && bytes[n]) ++n;
  platform::WString text;
  if (!platform::ToUnicode(platform::AnsiCodePage(), std::string_view(bytes, n), text)) text.clear();
  size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy_n(text.data(), count, out);
  out[count] = 0;
  return static_cast<int>(count);
}

void UnitsToAnsi(platform::WStringView text, char* field, size_t fieldBytes) {
  std::string bytes;
  if (!platform::FromUnicode(platform::AnsiCodePage(), text, bytes)) bytes.clear();
  // One byte stays free for the terminator: a field of 41 bytes holds 40. The whole field is
  // cleared first, so nothing of a longer old number remains for Compare to see.
  size_t n = std::min(bytes.size(), fieldBytes - 1);
  std::memset(field, 0, fieldBytes);
  std::memcpy(field, bytes.data(), n);
}

}  // namespace

bool IsGsmDefaultText(const char16_t* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (!PassesGsmTest(*text)) return false;
  return true;
}

CSmsMessage::CSmsMessage() {
  m_record.settings.one = 1;
  // With no class set, NeedsUcs2 goes by the text alone.
  m_record.messageClass = -1;
  m_record.validity = 1440;
}

// The next pointer is not taken over, so the message does not refer to whatever followed the
// source record.
CSmsMessage::CSmsMessage(const SmsRecord& record) : m_record(record) { m_record.next = nullptr; }

CSmsMessage::~CSmsMessage() = default;

int CSmsMessage::CopyFrom(const CSmsMessage& other) {
  m_nFolder = other.m_nFolder;
  m_record = other.m_record;
  m_record.next = nullptr;
  if (other.m_pText) {
    SetText(other.m_pText.get());
  } else if (other.m_parts.size() > 1) {
    // The joined text is taken before m_parts is cleared below, and is all that the copy keeps of
    // the parts.
    SetText(other.JoinedText());  // the copy has no parts of its own
  } else {
    m_pText.reset();
  }
  m_bLaterPart = 0;
  m_parts.clear();
  m_nPartTotal = 0;
  m_nPartCount = 0;
  m_nGroupId = -1;
  m_pHead = nullptr;
  return 1;
}

// Compares the serialised records, as padding in the structs could differ between equal messages.
// The folder, the kept text and the parts do not count.
int CSmsMessage::Compare(const CSmsMessage& other) const {
  uint8_t a[kSmsRecordSize], b[kSmsRecordSize];
  RecordBytes(m_record, a);
  RecordBytes(other.m_record, b);
  return std::memcmp(a, b, kSmsRecordSize);
}

const char16_t* CSmsMessage::GetText() {
  if (m_pText) return m_pText.get();
  if (m_parts.size() > 1) {
    // Joined only when asked for: a large store keeps no second copy of
    // every long message's text.
    SetText(JoinedText());
    return m_pText.get();
  }
  // Hex needs two units for each octet, so a message that did not decode has a buffer size of its
  // own.
  int units = (m_record.decodedFlags & SMSF_UNDECODABLE) ? kRawTextUnits : kTextUnits;
  m_pText.reset(new char16_t[units]);
  DecodeText(m_pText.get(), units);
  return m_pText.get();
}

platform::WString CSmsMessage::JoinedText() const {
  platform::WString text;
  char16_t buffer[kTextUnits];
  bool gap = false;
  for (const CSmsMessage* part : m_parts) {
    if (!part) {
      // Neighbouring gaps share one mark: part, missing, missing, part gives text, mark, text.
      if (!gap) text += kMissingPartMark;
      gap = true;
      continue;
    }
    gap = false;
    part->DecodeText(buffer, kTextUnits);
    text += buffer;
  }
  return text;
}

void CSmsMessage::SetText(platform::WStringView text) {
  // The copy is finished before the old buffer is released, so text may point into m_pText itself.
  std::unique_ptr<char16_t[]> copy(new char16_t[text.size() + 1]);
  std::copy(text.begin(), text.end(), copy.get());
  copy[text.size()] = 0;
  m_pText = std::move(copy);
}

int CSmsMessage::DecodeText(char16_t* out, int size) const {
  if (!out || size <= 0) return 1;
  const SmsRecord& r = m_record;
  if ((r.decodedFlags & SMSF_UNDECODABLE) && r.eightBit) {
    // The octets of a message that did not decode, as hex.
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    int count = std::clamp<int>(r.textLength, 0, static_cast<int>(kSmsTextMax));
    int n = 0;
    // A digit pair is written only if the terminator still fits after it. With a size of 5, two
    // octets give four digits and the zero.
    for (int i = 0; i < count && n + 2 < size; ++i) {
      out[n++] = kDigits[r.text[i] >> 4];
      out[n++] = kDigits[r.text[i] & 15];
    }
    out[n] = 0;
  } else if (r.ucs2) {
    int n = 0;
    const int fieldUnits = static_cast<int>(kSmsTextBytes / 2);
    for (; n < fieldUnits && n < size - 1; ++n) {
      // Units are stored low byte first: 41 04 is U+0441. A zero unit ends the text, and so does
      // the end of the field.
      char16_t unit = static_cast<char16_t>(r.text[2 * n] | (r.text[2 * n + 1] << 8));
      if (!unit) break;
      out[n] = unit;
    }
    out[n] = 0;
  } else if (r.reserved448[0] == kGsmCodesMark && !r.eightBit) {
    // The mark tells GSM codes from ANSI text, which the last branch reads. National tables apply
    // only when the record says so; otherwise the default ones do.
    int count = std::clamp<int>(r.textLength, 0, static_cast<int>(kSmsTextMax));
    GsmTables tables;
    if (r.decodedFlags & SMSF_NATIONAL) tables = {r.nationalLocking, r.nationalSingle};
    GsmToUcs2(r.text, count, out, static_cast<size_t>(size), tables);
    out[size - 1] = 0;
  } else {
    AnsiToUnits(reinterpret_cast<const char*>(r.text), kSmsTextMax, out, size);
  }
  return 1;
}

// Class 0 takes UCS-2 whatever the text, so messageClass has to be set before EncodeText is
// called.
bool CSmsMessage::NeedsUcs2(const char16_t* text, int32_t messageClass) {
  return messageClass == 0 || !IsGsmDefaultText(text);
}

int CSmsMessage::EncodeText(const char16_t* text) {
  SmsRecord& r = m_record;
  // Clearing the field gives UCS-2 text its closing zero when it is shorter than the field, and
  // removes the rest of a longer old text.
  std::memset(r.text, 0, sizeof r.text);
  r.eightBit = 0;
  if (NeedsUcs2(text, r.messageClass)) {
    r.ucs2 = 1;
    r.reserved448[0] = 0;
    size_t n = 0;
    for (; text && text[n] && n < kUcs2FieldUnits; ++n) {
      r.text[2 * n] = static_cast<uint8_t>(text[n]);
      r.text[2 * n + 1] = static_cast<uint8_t>(text[n] >> 8);
    }
    // Text-mode sending takes the length; the PDU encoder reads to the zero.
    r.textLength = static_cast<int32_t>(2 * n);
    return 1;
  }
  r.ucs2 = 0;
  r.reserved448[0] = kGsmCodesMark;
  // 160 codes and the terminator: a longer text is cut at a whole character.
  r.textLength = Ucs2ToGsm(text ? text : u"", r.text, kGsmSingleSeptets + 1);
  return 1;
}

int CSmsMessage::GsmSeptetCount(platform::WStringView text) {
  int n = 0;
  for (char16_t c : text) n += SeptetsOf(c);
  return n;
}

bool CSmsMessage::CheckLength(const char16_t* text, int* partSize, bool forceUcs2) {
  platform::WStringView view = text ? platform::WStringView(text) : platform::WStringView();
  bool gsm = !forceUcs2 && IsGsmDefaultText(text);
  // 159 plain letters and one '[' make 161 septets and no longer fit, though they are 160
  // characters.
  bool fits = gsm ? GsmSeptetCount(view) <= kGsmSingleSeptets : view.size() <= static_cast<size_t>(kUcs2SingleUnits);
  // Written only when the text does not fit; otherwise the caller's value stays.
  if (!fits && partSize) *partSize = gsm ? kGsmPartSeptets : kUcs2PartUnits;
  return fits;
}

std::vector<platform::WString> CSmsMessage::SplitText(platform::WStringView text, bool ucs2) {
  std::vector<platform::WString> parts;
  // The limit is that of a single message, which needs no header; the parts below have less room.
  // Empty text gives one empty part. ucs2 should be the coding the parts will be sent in, or the
  // costs will not match.
  if (ucs2 ? text.size() <= static_cast<size_t>(kUcs2SingleUnits) : GsmSeptetCount(text) <= kGsmSingleSeptets) {
    parts.emplace_back(text);
    return parts;
  }
  const int room = ucs2 ? kUcs2PartUnits : kGsmPartSeptets;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    int used = 0;
    while (end < text.size()) {
      int cost = ucs2 ? 1 : SeptetsOf(text[end]);
      int units = 1;
      // A surrogate pair moves as one, so no part ends in half a character. A high surrogate at
      // the very end of the text counts as a single unit.
      if (ucs2 && IsHighSurrogate(text[end]) && end + 1 < text.size()) {
        cost = 2;
        units = 2;
      }
      // An extension character is never divided either: with one septet left, '[' opens the next
      // part.
      if (used + cost > room) break;
      used += cost;
      end += units;
    }
    if (end == start) end = start + 1;  // cannot happen with rooms above 2
    parts.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return parts;
}

// A reference of -1 removes the header by its flag alone; the bytes stay, and GetConcatInfo checks
// the flag first.
void CSmsMessage::SetConcatHeader(int reference, int total, int sequence) {
  if (reference == -1) {
    m_record.hasUdh = 0;
    return;
  }
  m_record.hasUdh = 1;
  std::memset(m_record.udh, 0, sizeof m_record.udh);
  // Five bytes follow: element 0, its length 3, then reference, total and sequence. Each value
  // keeps only its low 8 bits, so reference 300 is written as 44.
  const uint8_t header[6] = {5, 0, 3, static_cast<uint8_t>(reference), static_cast<uint8_t>(total),
                             static_cast<uint8_t>(sequence)};
  std::memcpy(m_record.udh, header, sizeof header);
}

bool CSmsMessage::GetConcatInfo(int* reference, int* total, int* sequence, int* referenceBits) const {
  if (!m_record.hasUdh) return false;
  const uint8_t* h = m_record.udh;
  // Every element of the header as far as the field kept it: the
  // concatenation may follow a national-shift or port element, and its
  // reference may be 8 or 16 bits wide. A repeated element counts last.
  const size_t end = std::min<size_t>(size_t{h[0]} + 1, kSmsUdhBytes);
  int ref = 0, count = 0, seq = 0, bits = 0;
  // Each step needs an element's two leading bytes. For 05 00 03 2A 02 01 end is 6; the element at
  // 1 gives reference 42, total 2, sequence 1, and the walk stops at 6.
  for (size_t i = 1; i + 2 <= end;) {
    const uint8_t iei = h[i], len = h[i + 1];
    const size_t data = i + 2;
    // An element cut off by the end stops the walk, but a concatenation found before it still
    // counts.
    if (data + len > end) break;
    if (iei == 0x00 && len == 3) {
      ref = h[data], count = h[data + 1], seq = h[data + 2], bits = 8;
    } else if (iei == 0x08 && len == 4) {
      ref = h[data] << 8 | h[data + 1], count = h[data + 2], seq = h[data + 3], bits = 16;
    }
    i = data + len;
  }
  // A total or sequence of 0, or a sequence beyond the total, counts as no concatenation, and the
  // caller's variables stay untouched.
  if (bits == 0 || count < 1 || seq < 1 || seq > count) return false;
  if (reference) *reference = ref;
  if (total) *total = count;
  if (sequence) *sequence = seq;
  if (referenceBits) *referenceBits = bits;
  return true;
}

int CSmsMessage::GetNumber(char16_t* out, int size) const {
  return AnsiToUnits(m_record.otherParty, kSmsNumberBytes, out, size);
}

void CSmsMessage::SetNumber(platform::WStringView number) {
  UnitsToAnsi(number, m_record.otherParty, kSmsNumberBytes);
}

int CSmsMessage::GetDestination(char16_t* out, int size) const {
  return AnsiToUnits(m_record.destination, kSmsNumberBytes, out, size);
}

void CSmsMessage::SetDestination(platform::WStringView number) {
  UnitsToAnsi(number, m_record.destination, kSmsNumberBytes);
}

platform::WString CSmsMessage::RemoveCR(platform::WStringView text) {
  platform::WString out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a carriage return directly before a line feed is dropped; a lone one stays.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

platform::WString CSmsMessage::AddCR(platform::WStringView text) {
  platform::WString out;
  out.reserve(2 * text.size());
  for (char16_t c : text) {
    // A line feed gets a carriage return even if it has one already: "\r\n" becomes "\r\r\n".
    // RemoveCR takes exactly this one away again.
    if (c == u'\n') out.push_back(u'\r');
    out.push_back(c);
  }
  return out;
}

// The result lies in a buffer of the calling thread and is overwritten by its next call, so it has
// to be copied or written out before then.
const uint8_t* CSmsMessage::ToFileRecord(int* length) const {
  thread_local std::array<uint8_t, kFileRecordSize> buffer;
  if (!length) return nullptr;
  buffer.fill(0);
  platform::PutLE32(buffer.data(), static_cast<uint32_t>(m_nFolder));
  // The folder takes the first 4 bytes and 3 zero bytes follow, so the record starts at 7, where
  // FromFileRecord reads it.
  RecordBytes(m_record, buffer.data() + 7);
  *length = kFileRecordSize;
  return buffer.data();
}

// The version 0 header field was 2 bytes shorter, which moves the text from 86 to 88; from the
// settings on the shift is 4, as 248 becomes 252. Bytes that are not copied stay zero.
void CSmsMessage::MapVersion0Body(const uint8_t* body, uint8_t* record) {
  std::memset(record, 0, kSmsRecordSize);
  std::memcpy(record, body, 86);              // time stamp .. first 10 header bytes
  std::memcpy(record + 88, body + 86, 161);   // text
  std::memcpy(record + 252, body + 248, 112); // settings
  std::memcpy(record + 364, body + 360, 41);  // other party
  std::memcpy(record + 405, body + 401, 41);  // destination
  for (int i = 0; i < 5; ++i) std::memcpy(record + 448 + 4 * i, body + 444 + 4 * i, 4);
  record[468] = body[464];
  record[469] = body[465];
  std::memcpy(record + 472, body + 468, 4);
  record[476] = body[472];
  record[477] = body[473];
  std::memcpy(record + 480, body + 476, 4);
}

// A delete of a message ends here whether FromFileRecord built it in the caller's room or
// allocated it.
void CSmsMessage::operator delete(void* p) noexcept { platform::FreeObjectRoom(p); }

// Reads one record and moves the cursor past it, so that calls can follow one another through a
// file. On any failure the cursor stays where it was.
CSmsMessage* CSmsMessage::FromFileRecord(const uint8_t** cursor, int* remaining, uint8_t version, void* room) {
  const int size = version < 2 ? kOldFileRecordSize : kFileRecordSize;
  // On short input remaining receives the size needed instead of the bytes left, so it cannot
  // serve as a count after such a failure.
  if (remaining && *remaining < size) {
    *remaining = size;
    return nullptr;
  }
  if (!cursor || !*cursor) return nullptr;
  const uint8_t* p = *cursor;
  uint8_t bytes[kSmsRecordSize] = {};
  if (version == 0) {
    MapVersion0Body(p + 7, bytes);
  } else if (version == 1) {
    // The shorter version 1 body fills the front of the buffer; the fields behind it stay zero.
    std::memcpy(bytes, p + 7, kOldBodySize);
  } else {
    std::memcpy(bytes, p + 7, kSmsRecordSize);
  }
  SmsRecord record{};
  SmsRecordFromBytes(bytes, record);
  // A given room must be large enough and aligned for a CSmsMessage. Without one a failed
  // allocation gives null, not an exception.
  auto* message = room ? new (room) CSmsMessage(record) : new (std::nothrow) CSmsMessage(record);
  if (!message) return nullptr;
  message->m_nFolder = static_cast<int32_t>(platform::GetLE32(p));
  *cursor = p + size;
  if (remaining) *remaining -= size;
  return message;
}

// Expects the bytes in the current record layout, without the 7 bytes before them in the file;
// other layouts have to be mapped first.
bool CSmsMessage::IsSoundRecord(const uint8_t* b) {
  auto i32 = [b](size_t at) { return static_cast<int32_t>(platform::GetLE32(b + at)); };
  auto flag = [](int32_t v) { return v == 0 || v == 1; };
  int32_t hasUdh = i32(72);
  if (!flag(hasUdh)) return false;
  // The header's length byte does not count itself, so it must stay below the field size for the
  // whole header to fit.
  if (hasUdh && (b[76] == 0 || b[76] >= kSmsUdhBytes)) return false;
  int32_t textLength = i32(64);
  if (textLength < 0 || textLength > static_cast<int32_t>(kSmsTextMax)) return false;
  if (b[468] > 1 || b[469] > 1 || b[476] > 1 || b[477] > 1) return false;
  if (b[468] && b[477]) return false;  // 8-bit data and UTF-16 at once
  int32_t received = i32(456);
  if (received < 0 || received > 2) return false;
  int32_t cls = i32(464);
  return cls == -1 || (cls >= 0 && cls <= 3) || cls == 9;
}
