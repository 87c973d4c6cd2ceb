#include "driverapi/PhoneProfile.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <cerrno>
#include <unistd.h>
#include <vector>

#include "platform/core/ByteOrder.h"
#include "platform/core/FileIO.h"

namespace {

// One table walks the record for both directions, so the reader and the
// writer can never disagree about an offset.
template <class Visit>
void VisitFields(PhoneProfile& p, Visit&& v) {
  v.i32(0, p.ProfileID);
  v.i32(4, p.Protocol);
  v.bytes(8, p.PhonebookCharSet, 16);
  v.u8(24, p.PhonebookBinary);
  v.u8(25, p.CombinedSMSStorage);
  v.u8(26, p.SetPDUMode);
  v.u8(27, p.StopAtFirstEmpty);
  v.port(p.PortName);
  v.u8(60, p.BaudIndex);
  v.u8(61, p.DataBitsIndex);
  v.u8(62, p.ParityIndex);
  v.u8(63, p.StopBitsIndex);
  v.u8(64, p.FlowControlIndex);
  v.u8(65, p.Ucs2Active);
  v.u8(66, p.PreferCnmi31);
  v.u8(67, p.DriverFlag);
  v.u8(68, p.NoPhoneMemory);
  v.u8(69, p.IrmcCapable);
  v.u8(70, p.VCardCharset);
  v.u8(71, p.IrmcOption);
  v.u8(72, p.MultiFieldEntries);
  v.u8(73, p.IrmcOption2);
  v.u8(74, p.IrmcViaDriver);
  v.u8(75, p.Phonet1);
  v.u8(76, p.SmsIncludeSmsc);
  v.u8(77, p.FirstCpbsDelay);
  v.bytes(78, p.reserved78, 4);
  v.u8(82, p.SmsTextMode);
  v.u8(83, p.LogoUpload);
  v.u8(84, p.RingtoneUpload);
  v.u8(85, p.LogoDownload);
  v.u8(86, p.RingtoneDownload);
  v.bytes(87, p.Availability, 4);
  v.bytes(91, p.reserved91, 165);
  v.i32(256, p.ConnectionType);
  v.u8(260, p.NewMessageIndication);
  v.bytes(261, p.reserved261, 3);
  v.u8(264, p.LinkOnDemand);
  v.bytes(265, p.reserved265, 48);
  v.bytes(313, p.OperatorCode, 19);
  v.u8(332, p.StatusValid);
  v.u8(333, p.Ucs2Supported);
  v.bytes(334, p.reserved334, 30);
  v.i32(364, p.PhoneMemoryFirst);
  v.i32(368, p.PhoneMemoryLast);
  v.i32(372, p.SimMemoryFirst);
  v.i32(376, p.SimMemoryLast);
  v.bytes(380, p.reserved380, 4);
  v.i32(384, p.IrmcAnchorChangeCounter);
  v.bytes(388, p.reserved388, 252);
  v.bytes(640, p.IrmcAnchorSerial, 100);
  v.bytes(740, p.reserved740, 412);
  v.bytes(1152, p.IrmcAnchorDatabaseId, 120);
  v.bytes(1272, p.reserved1272, 4232);
}

struct Writer {
  uint8_t* out;
  // A long port is written after the reserved bytes (PhoneProfileToBytes);
  // the short field then stays empty, so that a reader of version 0 finds
  // no port instead of a cut one.
  void port(char16_t* p) {
    if (SettingsVersionOf(*profile) == 0) text16(28, p, kShortPortUnits);
  }
  const PhoneProfile* profile;
  void i32(size_t off, int32_t& v) { platform::PutLE32(out + off, static_cast<uint32_t>(v)); }
  void u8(size_t off, uint8_t& v) { out[off] = v; }
  template <class T>
  void bytes(size_t off, T* p, size_t n) { std::memcpy(out + off, p, n); }
  void text16(size_t off, char16_t* p, size_t units) {
    for (size_t i = 0; i < units; ++i) platform::PutLE16(out + off + 2 * i, p[i]);
  }
};

// Takes each field that lies wholly inside the first `size` bytes.
struct Reader {
  const uint8_t* in;
  size_t size;
  uint32_t version;
  void port(char16_t* p) {
    std::fill(p, p + kPortNameUnits, char16_t(0));
    text16(28, p, kShortPortUnits);
    p[kShortPortUnits - 1] = 0;  // the short field always ends inside itself
    if (version != kSettingsVersionLongPort || !has(kLongPortOffset, kLongPortBytes)) return;
    const uint8_t* text = in + kLongPortOffset;
    const void* end = std::memchr(text, 0, kLongPortBytes);
    if (!end || end == text) return;  // not terminated or empty: the short field holds the port
    platform::WString name = platform::Utf8ToUtf16(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<const uint8_t*>(end) - text));
    if (name.size() < kPortNameUnits) {
      std::fill(p, p + kPortNameUnits, char16_t(0));
      std::copy(name.begin(), name.end(), p);
    }
  }
  bool has(size_t off, size_t n) const { return off + n <= size; }
  void i32(size_t off, int32_t& v) { if (has(off, 4)) v = static_cast<int32_t>(platform::GetLE32(in + off)); }
  void u8(size_t off, uint8_t& v) { if (has(off, 1)) v = in[off]; }
  template <class T>
  void bytes(size_t off, T* p, size_t n) {
    if (off >= size) return;
    std::memcpy(p, in + off, has(off, n) ? n : size - off);
  }
  void text16(size_t off, char16_t* p, size_t units) {
    for (size_t i = 0; i < units; ++i)
      if (has(off + 2 * i, 2)) p[i] = platform::GetLE16(in + off + 2 * i);
  }
};

// The record's bytes up to the end of the short port name.
constexpr size_t kPortFieldEnd = 60;
// Each line setting indexes a short list of the settings dialog.
constexpr uint8_t kMaxLineIndex = 16;

// What every settings file written so far holds; random or overwritten
// bytes fail it at once (the link kind alone is one word in a billion).
bool IsPlausibleProfile(const PhoneProfile& p) {
  if (p.ConnectionType < CONNECTION_CABLE || p.ConnectionType > CONNECTION_BLUETOOTH) return false;
  if (p.Protocol < PROTOCOL_FBUS || p.Protocol > PROTOCOL_AT) return false;
  for (uint8_t index : {p.BaudIndex, p.DataBitsIndex, p.ParityIndex, p.StopBitsIndex, p.FlowControlIndex})
    if (index >= kMaxLineIndex) return false;
  for (char16_t c : ProfilePort(p))
    if (c < 0x20 || c == 0x7F || c >= 0xFFFE) return false;
  return true;
}

}  // namespace

PhoneProfile DefaultPhoneProfile() {
  PhoneProfile p;
  p.ProfileID = 201;
  const char16_t port[] = u"COM1:";
  std::memcpy(p.PortName, port, sizeof port);
  p.BaudIndex = 3;
  p.DataBitsIndex = 4;
  p.ParityIndex = 2;
  p.StopBitsIndex = 0;
  p.FlowControlIndex = 2;
  // Linux has no infrared: a new profile starts on the cable.
  p.ConnectionType = CONNECTION_CABLE;
  p.LinkOnDemand = 1;
  return p;
}

int ProfileBaudRate(const PhoneProfile& profile) {
  static const int kBauds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
  return profile.BaudIndex < sizeof kBauds / sizeof kBauds[0] ? kBauds[profile.BaudIndex] : 0;
}

platform::WStringView ProfilePort(const PhoneProfile& profile) {
  return platform::WStringView(profile.PortName, platform::TextLength(profile.PortName, kPortNameUnits));
}

bool SetProfilePort(PhoneProfile& profile, platform::WStringView portName) {
  if (portName.size() >= kPortNameUnits || portName.find(u'\0') != platform::WStringView::npos) return false;
  if (portName.size() >= kShortPortUnits && platform::Utf16ToUtf8(portName).size() >= kLongPortBytes) return false;
  std::fill(profile.PortName, profile.PortName + kPortNameUnits, char16_t(0));
  std::copy(portName.begin(), portName.end(), profile.PortName);
  return true;
}

uint32_t SettingsVersionOf(const PhoneProfile& profile) {
  return ProfilePort(profile).size() < kShortPortUnits ? 0 : kSettingsVersionLongPort;
}

void PhoneProfileToBytes(const PhoneProfile& profile, uint8_t* out) {
  std::memset(out, 0, kPhoneProfileSize);
  Writer w{out, &profile};
  VisitFields(const_cast<PhoneProfile&>(profile), w);
  if (SettingsVersionOf(profile) == kSettingsVersionLongPort) {
    std::string utf8 = platform::Utf16ToUtf8(ProfilePort(profile));
    std::memset(out + kLongPortOffset, 0, kLongPortBytes);
    std::memcpy(out + kLongPortOffset, utf8.data(), std::min(utf8.size(), kLongPortBytes - 1));
  }
}

size_t PhoneProfileFromBytes(const uint8_t* bytes, size_t size, PhoneProfile& profile, uint32_t version) {
  if (size > kPhoneProfileSize) size = kPhoneProfileSize;
  Reader r{bytes, size, version};
  VisitFields(profile, r);
  // The long port's bytes are not reserved bytes to carry along.
  if (version == kSettingsVersionLongPort && size >= kLongPortOffset)
    std::memset(profile.reserved1272, 0, std::min(kLongPortBytes, size - kLongPortOffset));
  return size;
}

void ModelBlockToBytes(const PhoneProfile& profile, uint8_t* out) {
  uint8_t whole[kPhoneProfileSize];
  PhoneProfileToBytes(profile, whole);
  std::memcpy(out, whole, kModelBlockSize);
}

void ModelBlockFromBytes(const uint8_t* bytes, PhoneProfile& profile) {
  // The whole block, port name and line settings included; callers that
  // keep the user's link settings restore them afterwards.
  PhoneProfileFromBytes(bytes, kModelBlockSize, profile);
}

bool SaveSettingsFile(const std::string& hostPath, const PhoneProfile& profile) {
  std::vector<uint8_t> bytes(kSettingsFileSize, 0);
  platform::PutLE32(bytes.data(), SettingsVersionOf(profile));
  PhoneProfileToBytes(profile, bytes.data() + kSettingsHeaderSize);
  return platform::WriteFileAtomically(hostPath, bytes.data(), bytes.size());
}

SettingsLoad LoadSettingsFile(const std::string& hostPath, PhoneProfile& profile) {
  // Only the header and the record are read: a longer file (written by a
  // later version, or padded) still gives its record.
  std::vector<uint8_t> bytes;
  if (!platform::ReadFileHead(hostPath, bytes, kSettingsFileSize, nullptr))
    return errno == ENOENT ? SettingsLoad::Missing : SettingsLoad::ReadFailed;
  if (bytes.size() < kSettingsHeaderSize + kPortFieldEnd) return SettingsLoad::TooShort;
  // Files of version 0 wrote the header as zero and nobody read it: any
  // other word there is read as version 0 too.
  uint32_t version = platform::GetLE32(bytes.data()) == kSettingsVersionLongPort ? kSettingsVersionLongPort : 0;
  PhoneProfile read = profile;
  PhoneProfileFromBytes(bytes.data() + kSettingsHeaderSize, bytes.size() - kSettingsHeaderSize, read, version);
  if (!IsPlausibleProfile(read)) return SettingsLoad::Damaged;
  profile = read;
  return SettingsLoad::Loaded;
}
