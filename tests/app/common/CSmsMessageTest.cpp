// The message object: the GSM test, coding into the record, the limits and
// parts of long texts, the concatenation header, CR handling and the file
// record layouts of every version.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/common/CSmsMessage.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Text.h"

namespace {

using platform::WString;

WString Repeat(const WString& s, int n) {
  WString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(CSmsMessage, GsmTestDecidesTheCoding) {
  struct Case {
    const char16_t* text;
    bool gsm;
  } cases[] = {
      {nullptr, true}, {u"", true}, {u"Hello @home $5 _x", true}, {u"\u00A3 \u00C4 \u03A9 \u0394", true},
      {u"\u20AC", false}, {u"`", false}, {u"\u00E7", false}, {u"\u0416", false}, {u"\t", false},
      {u"[]{}|~^\\", true},
      {u"cost \u0080 5", false},  // no code: UCS-2 rather than dropped
      {u"page\fbreak", true},     // the page break has its escape pair
  };
  for (const auto& c : cases) EXPECT_EQ(IsGsmDefaultText(c.text), c.gsm) << (c.text ? platform::Utf16ToUtf8(c.text) : "null");
}

// Single-message limits and the parts a text is cut into.
TEST(CSmsMessage, LimitsAndParts) {
  struct Case {
    const char* name;
    WString text;
    bool forceUcs2;
    bool fits;
    int partSize;
    std::vector<size_t> partUnits;
  } cases[] = {
      {"gsm 160", Repeat(u"a", 160), false, true, 0, {160}},
      {"gsm 161", Repeat(u"a", 161), false, false, 153, {153, 8}},
      {"gsm 306", Repeat(u"a", 306), false, false, 153, {153, 153}},
      {"gsm 307", Repeat(u"a", 307), false, false, 153, {153, 153, 1}},
      // Extension characters take two septets each.
      {"80 brackets", Repeat(u"[", 80), false, true, 0, {80}},
      {"81 brackets", Repeat(u"[", 81), false, false, 153, {76, 5}},
      {"159 and a bracket", Repeat(u"a", 159) + u"[", false, false, 153, {153, 7}},
      // The escape pair at septets 153 and 154 goes whole into part 2.
      {"pair on the border", Repeat(u"a", 152) + u"~" + Repeat(u"b", 10), false, false, 153, {152, 11}},
      {"ucs2 70", Repeat(u"\u20AC", 70), false, true, 0, {70}},
      {"ucs2 71", Repeat(u"\u20AC", 71), false, false, 67, {67, 4}},
      {"forced ucs2", Repeat(u"a", 71), true, false, 67, {67, 4}},
      // A surrogate pair is never cut.
      {"surrogates", Repeat(u"\u20AC", 66) + u"\U0001F600" + u"xxx", false, false, 67, {66, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int partSize = 0;
    EXPECT_EQ(CSmsMessage::CheckLength(c.text.c_str(), &partSize, c.forceUcs2), c.fits);
    EXPECT_EQ(partSize, c.partSize);
    bool ucs2 = c.forceUcs2 || !IsGsmDefaultText(c.text.c_str());
    auto parts = CSmsMessage::SplitText(c.text, ucs2);
    std::vector<size_t> units;
    WString joined;
    for (const auto& p : parts) {
      units.push_back(p.size());
      joined += p;
      if (!ucs2) {
        EXPECT_LE(CSmsMessage::GsmSeptetCount(p), 160);
      }
    }
    EXPECT_EQ(units, c.partUnits);
    EXPECT_EQ(joined, c.text);
  }
}

TEST(CSmsMessage, CodesTextIntoTheRecord) {
  struct Case {
    const char* name;
    WString text;
    int32_t messageClass;
    bool ucs2;
    WString decoded;
    int textLength;
  } cases[] = {
      // Codes that differ from Latin-1 ("@" is code 0) read back as written.
      {"gsm specials", u"@$_ \u00A3\u0394", -1, false, u"@$_ \u00A3\u0394", 6},
      {"extension", u"a[b]\u20AC", -1, true, u"a[b]\u20AC", 10},
      {"escape pairs", u"{x}", -1, false, u"{x}", 5},
      {"flash", u"Flash", 0, true, u"Flash", 10},
      {"ucs2 cut at 80", Repeat(u"\u0416", 90), -1, true, Repeat(u"\u0416", 80), 160},
      {"gsm cut at 160 codes", Repeat(u"~", 90), -1, false, Repeat(u"~", 80), 160},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSmsMessage m;
    m.m_record.messageClass = c.messageClass;
    m.EncodeText(c.text.c_str());
    EXPECT_EQ(m.m_record.ucs2, c.ucs2 ? 1 : 0);
    EXPECT_EQ(m.m_record.textLength, c.textLength);
    EXPECT_EQ(m.m_record.text[kSmsTextBytes - 2], 0);
    EXPECT_EQ(m.m_record.text[kSmsTextBytes - 1], 0);
    char16_t out[CSmsMessage::kTextUnits];
    m.DecodeText(out, CSmsMessage::kTextUnits);
    EXPECT_EQ(WString(out), c.decoded);
    // The same after the file record round trip (a restart).
    int length = 0;
    const uint8_t* bytes = m.ToFileRecord(&length);
    std::vector<uint8_t> copy(bytes, bytes + length);
    const uint8_t* cursor = copy.data();
    std::unique_ptr<CSmsMessage> back(CSmsMessage::FromFileRecord(&cursor, nullptr, 2));
    ASSERT_TRUE(back);
    EXPECT_EQ(WString(back->GetText()), c.decoded);
  }
}

TEST(CSmsMessage, TextFromThePhoneDecodesAsLatin) {
  SmsRecord r{};
  std::memcpy(r.text, "Caf\xE9", 4);
  r.textLength = 4;
  CSmsMessage m(r);
  EXPECT_EQ(WString(m.GetText()), u"Caf\u00E9");
  r = SmsRecord{};
  const char16_t units[] = u"\u041F\u0440";
  std::memcpy(r.text, units, 4);
  r.ucs2 = 1;
  CSmsMessage u(r);
  EXPECT_EQ(WString(u.GetText()), u"\u041F\u0440");
}

TEST(CSmsMessage, DefaultsCopyAndNumbers) {
  CSmsMessage m;
  EXPECT_EQ(m.m_nFolder, -1);
  EXPECT_EQ(m.m_record.settings.one, 1);
  EXPECT_EQ(m.m_record.messageClass, -1);
  EXPECT_EQ(m.m_record.validity, 1440);
  EXPECT_EQ(m.m_nGroupId, -1);
  m.SetNumber(u"+491701234567");
  m.SetDestination(Repeat(u"9", 60));
  char16_t out[64];
  m.GetNumber(out, 64);
  EXPECT_EQ(WString(out), u"+491701234567");
  m.GetDestination(out, 64);
  EXPECT_EQ(WString(out), Repeat(u"9", 40));  // the field keeps 40 and the terminator
  m.SetText(u"cached");
  m.m_nGroupId = 7;
  m.m_nPartTotal = 3;
  CSmsMessage copy;
  copy.CopyFrom(m);
  EXPECT_EQ(copy.Compare(m), 0);
  EXPECT_EQ(WString(copy.GetText()), u"cached");
  EXPECT_EQ(copy.m_nGroupId, -1);
  EXPECT_EQ(copy.m_nPartTotal, 0);
  copy.m_record.isNew = 1;
  EXPECT_NE(copy.Compare(m), 0);
  EXPECT_TRUE(copy.IsNew());
  copy.ClearNew();
  EXPECT_FALSE(copy.IsNew());
}

// What goes out keeps every character: U+0080 makes the text UCS-2, and a
// page break that came in goes back as its escape pair.
TEST(CSmsMessage, NoCharacterIsDroppedOnTheWayOut) {
  CSmsMessage m;
  m.EncodeText(u"cost \u0080 5");
  EXPECT_EQ(m.m_record.ucs2, 1);
  EXPECT_EQ(WString(m.GetText()), u"cost \u0080 5");
  m.DropCachedText();
  EXPECT_EQ(WString(m.GetText()), u"cost \u0080 5");
  CSmsMessage ff;
  ff.EncodeText(u"a\fb");
  EXPECT_EQ(ff.m_record.ucs2, 0);
  EXPECT_EQ(ff.m_record.textLength, 4);
  EXPECT_EQ(std::memcmp(ff.m_record.text, "a\x1B\x0A" "b", 4), 0);
  ff.DropCachedText();
  EXPECT_EQ(WString(ff.GetText()), u"a\fb");
}

TEST(CSmsMessage, ConcatenationHeader) {
  CSmsMessage m;
  m.SetConcatHeader(0x2A, 3, 2);
  EXPECT_EQ(m.m_record.hasUdh, 1);
  const uint8_t expected[12] = {5, 0, 3, 0x2A, 3, 2, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(m.m_record.udh, expected, 12), 0);
  int ref = 0, total = 0, seq = 0;
  ASSERT_TRUE(m.GetConcatInfo(&ref, &total, &seq));
  EXPECT_EQ(ref, 0x2A);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(seq, 2);
  m.SetConcatHeader(-1, 0, 0);
  EXPECT_EQ(m.m_record.hasUdh, 0);
  EXPECT_FALSE(m.GetConcatInfo(&ref, &total, &seq));
  for (auto bad : {std::vector<uint8_t>{5, 0, 3, 1, 0, 1}, {5, 0, 3, 1, 2, 3}, {5, 0, 3, 1, 2, 0}, {6, 8, 4, 0, 1, 2}}) {
    std::memcpy(m.m_record.udh, bad.data(), bad.size());
    m.m_record.hasUdh = 1;
    EXPECT_FALSE(m.GetConcatInfo(nullptr, nullptr, nullptr));
  }
}

TEST(CSmsMessage, ConcatenationElementAnywhereInTheHeader) {
  struct Case {
    std::vector<uint8_t> udh;
    bool found;
    int ref, total, seq, bits;
  } cases[] = {
      {{6, 8, 4, 0x12, 0x34, 3, 2}, true, 0x1234, 3, 2, 16},                    // 16-bit reference
      {{8, 0x24, 1, 1, 0, 3, 0x2A, 2, 1}, true, 0x2A, 2, 1, 8},               // after a single shift
      {{11, 5, 4, 0x0B, 0x84, 0x23, 0xF0, 0, 3, 7, 4, 4}, true, 7, 4, 4, 8},  // after ports
      {{9, 0x25, 1, 1, 8, 4, 0, 9, 2, 2}, true, 9, 2, 2, 16},                 // after a locking shift
      {{10, 0, 3, 1, 2, 1, 0, 3, 5, 3, 3}, true, 5, 3, 3, 8},                 // repeated: the last counts
      {{3, 0x24, 1, 1}, false, 0, 0, 0, 0},                                   // no concatenation
      {{6, 0x24, 5, 1, 0, 3, 1}, false, 0, 0, 0, 0},                          // an element runs past the header
      {{7, 8, 4, 0, 1, 2, 3, 0}, false, 0, 0, 0, 0},                          // sequence beyond the total
  };
  for (const Case& c : cases) {
    CSmsMessage m;
    m.m_record.hasUdh = 1;
    std::memcpy(m.m_record.udh, c.udh.data(), c.udh.size());
    int ref = 0, total = 0, seq = 0, bits = 0;
    ASSERT_EQ(m.GetConcatInfo(&ref, &total, &seq, &bits), c.found) << int(c.udh[1]) << " " << c.udh.size();
    if (!c.found) continue;
    EXPECT_EQ(ref, c.ref);
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(seq, c.seq);
    EXPECT_EQ(bits, c.bits);
  }
}

TEST(CSmsMessage, CarriageReturns) {
  struct Case {
    const char16_t* in;
    const char16_t* removed;
    const char16_t* added;
  } cases[] = {
      {u"a\r\nb\r", u"a\nb\r", u"a\r\r\nb\r"},
      {u"a\nb", u"a\nb", u"a\r\nb"},
      {u"\r\r\n", u"\r\n", u"\r\r\r\n"},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CSmsMessage::RemoveCR(c.in), c.removed);
    EXPECT_EQ(CSmsMessage::AddCR(c.in), c.added);
  }
}

// The 491-byte record of version 2, byte for byte from the layout tables.
TEST(CSmsMessage, FileRecordGoldenBytes) {
  CSmsMessage m;
  m.m_nFolder = 400;
  m.m_record.timeStamp = {0, 24, 5, 17, 9, 30, 15, 2};
  std::memcpy(m.m_record.text, "Hi", 2);
  m.m_record.textLength = 2;
  std::memcpy(m.m_record.otherParty, "+4917", 5);
  std::memcpy(m.m_record.destination, "0800", 4);
  m.m_record.received = 1;
  m.m_record.done = 1;
  m.m_record.isNew = 1;
  m.m_record.index = 0x0102;
  m.m_record.statusReport = 1;
  m.m_record.settings.validityCode = 167;
  std::memcpy(m.m_record.settings.serviceCentre, "+49", 3);
  m.SetConcatHeader(9, 2, 1);
  SmsRecord linked{};
  m.m_record.next = &linked;  // the link never reaches the file

  std::vector<uint8_t> want(491, 0);
  auto put32 = [&](size_t at, uint32_t v) { platform::PutLE32(want.data() + at, v); };
  put32(0, 400);
  const size_t r = 7;
  const uint32_t stamp[8] = {0, 24, 5, 17, 9, 30, 15, 2};
  for (int i = 0; i < 8; ++i) put32(r + 4 * i, stamp[i]);
  put32(r + 64, 2);
  put32(r + 68, 1440);
  put32(r + 72, 1);
  const uint8_t udh[6] = {5, 0, 3, 9, 2, 1};
  std::memcpy(&want[r + 76], udh, 6);
  std::memcpy(&want[r + 88], "Hi", 2);
  put32(r + 252, 1);
  want[r + 252 + 28] = 167;
  std::memcpy(&want[r + 252 + 32], "+49", 3);
  std::memcpy(&want[r + 364], "+4917", 5);
  std::memcpy(&want[r + 405], "0800", 4);
  put32(r + 456, 1);
  put32(r + 460, 1);
  put32(r + 464, 0xFFFFFFFF);
  want[r + 469] = 1;
  put32(r + 472, 0x0102);
  want[r + 476] = 1;

  int length = 0;
  EXPECT_EQ(m.ToFileRecord(nullptr), nullptr);
  const uint8_t* bytes = m.ToFileRecord(&length);
  ASSERT_EQ(length, 491);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 491), want);
}

TEST(CSmsMessage, FileRecordsOfEveryVersion) {
  // Too little data: the size is learnt, nothing is read.
  for (auto [version, size] : {std::pair<uint8_t, int>{0, 487}, {1, 487}, {2, 491}, {5, 491}}) {
    int remaining = 0;
    EXPECT_EQ(CSmsMessage::FromFileRecord(nullptr, &remaining, version), nullptr);
    EXPECT_EQ(remaining, size);
  }

  // Version 1: the 480-byte body is the record without its link word.
  std::vector<uint8_t> v1(487 + 10, 0);
  platform::PutLE32(v1.data(), 500);
  for (int i = 0; i < 480; ++i) v1[7 + i] = 0;
  platform::PutLE32(&v1[7 + 64], 3);
  std::memcpy(&v1[7 + 88], "abc", 3);
  platform::PutLE32(&v1[7 + 456], 1);
  platform::PutLE32(&v1[7 + 464], 2);
  v1[7 + 477] = 0;
  const uint8_t* cursor = v1.data();
  int remaining = static_cast<int>(v1.size());
  std::unique_ptr<CSmsMessage> m(CSmsMessage::FromFileRecord(&cursor, &remaining, 1));
  ASSERT_TRUE(m);
  EXPECT_EQ(cursor, v1.data() + 487);
  EXPECT_EQ(remaining, 10);
  EXPECT_EQ(m->m_nFolder, 500);
  EXPECT_EQ(m->m_record.messageClass, 2);
  EXPECT_EQ(m->m_record.next, nullptr);
  uint8_t bytes[484];
  SmsRecordToBytes(m->m_record, bytes);
  EXPECT_EQ(std::memcmp(bytes, &v1[7], 480), 0);
  EXPECT_EQ(platform::GetLE32(bytes + 480), 0u);

  // Version 0: field by field from the old layout.
  std::vector<uint8_t> v0(487, 0);
  platform::PutLE32(v0.data(), 300);
  uint8_t* body = &v0[7];
  platform::PutLE32(body + 4, 23);   // year
  platform::PutLE32(body + 64, 4);   // text length
  std::memcpy(body + 86, "Text", 4);
  platform::PutLE32(body + 248, 1);  // settings' first word
  std::memcpy(body + 360, "+111", 4);
  std::memcpy(body + 401, "+222", 4);
  platform::PutLE32(body + 452, 1);  // received
  platform::PutLE32(body + 456, 1);  // done
  platform::PutLE32(body + 460, 0xFFFFFFFF);
  body[465] = 1;  // new
  platform::PutLE32(body + 468, 17);
  body[472] = 1;
  body[473] = 0;
  cursor = v0.data();
  m.reset(CSmsMessage::FromFileRecord(&cursor, nullptr, 0));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->m_nFolder, 300);
  EXPECT_EQ(m->m_record.timeStamp.year, 23);
  EXPECT_EQ(m->m_record.textLength, 4);
  EXPECT_EQ(std::memcmp(m->m_record.text, "Text", 5), 0);
  EXPECT_EQ(m->m_record.settings.one, 1);
  EXPECT_STREQ(m->m_record.otherParty, "+111");
  EXPECT_STREQ(m->m_record.destination, "+222");
  EXPECT_EQ(m->m_record.received, 1);
  EXPECT_EQ(m->m_record.done, 1);
  EXPECT_EQ(m->m_record.messageClass, -1);
  EXPECT_EQ(m->m_record.isNew, 1);
  EXPECT_EQ(m->m_record.index, 17);
  EXPECT_EQ(m->m_record.statusReport, 1);
}

TEST(CSmsMessage, SoundRecordCheck) {
  CSmsMessage good;
  good.EncodeText(u"fine");
  uint8_t bytes[484];
  SmsRecordToBytes(good.m_record, bytes);
  EXPECT_TRUE(CSmsMessage::IsSoundRecord(bytes));
  struct Damage {
    const char* name;
    size_t at;
    uint8_t value;
  } damages[] = {
      {"udh flag", 72, 7},      {"udh length", 76, 12}, {"text length", 64 + 1, 1}, {"negative length", 64 + 3, 0x80},
      {"ucs2 flag", 477, 2},    {"8-bit flag", 468, 3}, {"received", 456, 3},       {"class", 464, 5},
  };
  for (const auto& d : damages) {
    uint8_t copy[484];
    std::memcpy(copy, bytes, sizeof copy);
    if (std::string(d.name) == "udh length") platform::PutLE32(copy + 72, 1);
    copy[d.at] = d.value;
    EXPECT_FALSE(CSmsMessage::IsSoundRecord(copy)) << d.name;
  }
}

}  // namespace
