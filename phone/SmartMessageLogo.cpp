#include "phone/SmartMessageLogo.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/core/OtaBitmap.h"
#include "drivers/core/dTrace.h"
#include "platform/core/ByteOrder.h"

namespace {

constexpr uint8_t kPortOperator = 0x82, kPortCaller = 0x83, kPortPicture = 0x8A;
// Bytes of user data left after a port header (7) or a port and
// concatenation header (12).
constexpr size_t kSingleRoom = 133;
constexpr size_t kPartRoom = 128;
constexpr size_t kPictureTextMax = 128;

struct PartState {
  std::vector<uint8_t> stream;
  size_t position = 0;
  int32_t parts = 0;
  int32_t part = 0;
  uint8_t port = 0;
};
PartState g_parts;

uint8_t PortOf(int32_t logoType) {
  return logoType == LOGO_OPERATOR ? kPortOperator : logoType == LOGO_CALLER_GROUP ? kPortCaller : 0;
}

// Country code, blank, network code: the low four bits of each digit.
void AppendNetworkCode(const char* code, std::vector<uint8_t>& out) {
  char c[kLogoNetworkBytes] = {};
  std::memcpy(c, code, sizeof c - 1);
  auto d = [&](int i) { return static_cast<uint8_t>(c[i] & 0x0F); };
  out.push_back(static_cast<uint8_t>(d(1) << 4 | d(0)));
  out.push_back(static_cast<uint8_t>(0xF0 | d(2)));
  out.push_back(static_cast<uint8_t>(d(5) << 4 | d(4)));
}

void AppendOtaHeader(const LogoRecord& logo, std::vector<uint8_t>& out) {
  out.insert(out.end(), {0x00, logo.width, logo.height, 0x01});
}

void AppendPacked(const LogoRecord& logo, std::vector<uint8_t>& out) {
  out.insert(out.end(), logo.packedBitmap, logo.packedBitmap + logo.packedLength);
}

// The next part from the kept state: port and concatenation header, the
// version byte before the first part's data.
int EncodeNextPart(SmsRecord& m) {
  PartState& s = g_parts;
  if (s.part < 1 || s.part > s.parts) return 0;
  SetSmartMessageSettings(m);
  m.hasUdh = 1;
  const uint8_t udh[kSmsUdhBytes] = {0x0B, 0x05, 0x04, 0x15, s.port, 0x00, 0x00, 0x00, 0x03, 0x01,
                                     static_cast<uint8_t>(s.parts), static_cast<uint8_t>(s.part)};
  std::memcpy(m.udh, udh, sizeof udh);
  size_t placed = 0;
  if (s.part == 1) m.text[placed++] = 0x30;
  const size_t take = std::min(kPartRoom - placed, s.stream.size() - std::min(s.position, s.stream.size()));
  std::memcpy(m.text + placed, s.stream.data() + s.position, take);
  s.position += take;
  placed += take;
  m.text[placed] = m.text[placed + 1] = 0;
  m.textLength = static_cast<int32_t>(placed);
  return 1;
}

void StartParts(uint8_t port, std::vector<uint8_t> stream, int32_t* partCount) {
  g_parts.stream = std::move(stream);
  g_parts.position = 0;
  g_parts.port = port;
  g_parts.parts = static_cast<int32_t>((g_parts.stream.size() + 1 + kPartRoom - 1) / kPartRoom);
  g_parts.part = 1;
  *partCount = g_parts.parts;
}

// Characters of the picture text, stored as UTF-16 in the record's text field.
std::u16string PictureText(const LogoRecord& logo) {
  std::u16string text;
  for (size_t i = 0; i < kPictureTextMax && 2 * i + 1 < sizeof logo.fileName; ++i) {
    char16_t c = platform::GetLE16(reinterpret_cast<const uint8_t*>(logo.fileName) + 2 * i);
    if (!c) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace

void SetSmartMessageSettings(SmsRecord& m) {
  m.received = 0;
  m.isNew = 0;
  m.messageClass = 1;
  m.eightBit = 1;
  m.validity = 4320;
  m.statusReport = 0;
  m.settings.one = 1;
}

int EncodeLogoSms(LogoRecord& logo, SmsRecord& m) {
  if (!PictureToOtaBitmap(logo)) {
    dTrace(1, u"Smart message: the logo does not pack\n");
    return 0;
  }
  std::vector<uint8_t> data;
  if (logo.logoType == LOGO_OPERATOR) AppendNetworkCode(logo.networkCode, data);
  AppendOtaHeader(logo, data);
  AppendPacked(logo, data);
  if (data.size() > kSingleRoom) {
    dTrace(1, u"Smart message: the logo is too large for one message\n");
    return 0;
  }
  SetSmartMessageSettings(m);
  const uint8_t port = PortOf(logo.logoType);
  if (port) {
    m.hasUdh = 1;
    const uint8_t udh[] = {0x06, 0x05, 0x04, 0x15, port, 0x00, 0x00};
    std::memcpy(m.udh, udh, sizeof udh);
  }
  std::memcpy(m.text, data.data(), data.size());
  m.text[data.size()] = m.text[data.size() + 1] = 0;
  m.textLength = static_cast<int32_t>(data.size());
  return 1;
}

int EncodeMultipartLogoSms(LogoRecord& logo, SmsRecord& m, int32_t* partCount) {
  if (partCount) {
    if (logo.width != 78 || logo.height != 21 || !PictureToOtaBitmap(logo)) {
      dTrace(1, u"Smart message: a logo in parts must be 78 x 21\n");
      return 0;
    }
    std::vector<uint8_t> stream;
    if (logo.logoType == LOGO_OPERATOR) AppendNetworkCode(logo.networkCode, stream);
    else stream.insert(stream.end(), 3, 0);
    AppendOtaHeader(logo, stream);
    AppendPacked(logo, stream);
    StartParts(PortOf(logo.logoType), std::move(stream), partCount);
  } else {
    ++g_parts.part;
  }
  return EncodeNextPart(m);
}

int EncodePictureSms(LogoRecord& logo, SmsRecord& m, int32_t* partCount) {
  if (partCount) {
    const std::u16string text = PictureText(logo);
    if (logo.width != 72 || logo.height != 28 || !PictureToOtaBitmap(logo)) {
      dTrace(1, u"Smart message: a picture message must be 72 x 28\n");
      return 0;
    }
    std::vector<uint8_t> stream;
    if (!text.empty()) {
      // Latin-1 when every character has one, else UCS-2, big-endian as
      // phones read it.
      const bool latin1 = std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
      const size_t bytes = latin1 ? text.size() : 2 * text.size();
      stream.push_back(latin1 ? 0x00 : 0x01);
      stream.push_back(static_cast<uint8_t>(bytes >> 8));
      stream.push_back(static_cast<uint8_t>(bytes));
      for (char16_t c : text) {
        if (!latin1) stream.push_back(static_cast<uint8_t>(c >> 8));
        stream.push_back(static_cast<uint8_t>(c));
      }
    }
    stream.insert(stream.end(), {0x02, 0x01, 0x00});
    AppendOtaHeader(logo, stream);
    AppendPacked(logo, stream);
    StartParts(kPortPicture, std::move(stream), partCount);
  } else {
    ++g_parts.part;
  }
  return EncodeNextPart(m);
}
