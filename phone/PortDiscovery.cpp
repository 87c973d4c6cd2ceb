#include "phone/PortDiscovery.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/core/Registry.h"
#include "platform/core/SerialPort.h"
#include "platform/text/CUnicodeTextFile.h"

using platform::Registry;
using platform::RegResult;
using platform::WString;
using platform::WStringView;

namespace {

constexpr char16_t kBuiltIn[] = u"Drivers\\BuiltIn";
constexpr char16_t kActive[] = u"Drivers\\Active";
constexpr char16_t kBluetoothDll[] = u"BtCeIf.dll";
constexpr char16_t kCompactFlashKey[] = u"Drivers\\PCMCIA\\Socket-CF+_Personal_Network_Card";
constexpr char16_t kModemTsp[] = u"Unimodem.dll";
constexpr char16_t kToshibaKey[] = u"\\Default\\Default\\TOSHIBA_Bluetooth";
// A rule's value name and prefix get the room of a registry key name.
constexpr int kRuleFieldUnits = BluetoothDriver::kSubKeyUnits;

struct State {
  std::mutex mutex;
  PortDiscovery::Publisher publisher;
  DiscoveredPorts results;
};

State& TheState() {
  static State s;
  return s;
}

bool StartsWith(WStringView text, WStringView prefix) { return text.substr(0, prefix.size()) == prefix; }

bool StartsWithNoCase(WStringView text, WStringView prefix) {
  return text.size() >= prefix.size() && platform::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::optional<WString> StringValue(Registry& reg, WStringView keyPath, WStringView name) {
  auto key = reg.OpenKey(keyPath);
  WString value;
  if (!key || reg.GetString(*key, name, &value) != RegResult::Ok) return std::nullopt;
  // Only the text before a stray terminator is the value.
  value.resize(platform::TextLength(value.c_str(), value.size()));
  return value;
}

std::vector<WString> SubKeys(Registry& reg, WStringView path) {
  auto key = reg.OpenKey(path);
  if (!key) return {};
  auto names = reg.SubKeyNames(*key);
  return names ? *names : std::vector<WString>{};
}

// One "Drivers\Active" entry: its subkey path and its "Key" value.
struct ActiveEntry {
  WString path;
  WString key;
};

std::vector<ActiveEntry> ActiveEntries(Registry& reg) {
  std::vector<ActiveEntry> out;
  for (const WString& sub : SubKeys(reg, kActive)) {
    WString path = WString(kActive) + u"\\" + sub;
    out.push_back({path, StringValue(reg, path, u"Key").value_or(WString())});
  }
  return out;
}

// Keeps the port named by an active entry's "Name": refused when it does not
// fit its field or the list is full; a port found twice is kept once.
void AddPort(Registry& reg, const ActiveEntry& entry, DiscoveredPorts& out) {
  auto name = StringValue(reg, entry.path, u"Name");
  if (!name || name->empty() || name->size() >= static_cast<size_t>(DiscoveredPorts::kPortNameUnits)) return;
  for (int i = 0; i < out.portCount; ++i)
    if (WStringView(out.ports[i]) == *name) return;
  if (out.portCount >= DiscoveredPorts::kMaxEntries) return;
  platform::CopyText(out.ports[out.portCount++], DiscoveredPorts::kPortNameUnits, *name);
}

void FindBluetoothDrivers(Registry& reg, DiscoveredPorts& out) {
  for (const WString& sub : SubKeys(reg, kBuiltIn)) {
    if (out.driverCount >= DiscoveredPorts::kMaxEntries) break;
    if (sub.size() >= static_cast<size_t>(BluetoothDriver::kSubKeyUnits)) continue;
    WString path = WString(kBuiltIn) + u"\\" + sub;
    auto dll = StringValue(reg, path, u"Dll");
    if (!dll || !StartsWith(*dll, kBluetoothDll)) continue;
    BluetoothDriver& d = out.drivers[out.driverCount++];
    d = BluetoothDriver{};
    platform::CopyText(d.subKey, BluetoothDriver::kSubKeyUnits, sub);
    platform::CopyText(d.friendlyName, BluetoothDriver::kFriendlyNameUnits,
                       StringValue(reg, path, u"FriendlyName").value_or(WString()));
  }
}

enum class RuleField { Read, Missing, TooLong };

RuleField ReadRuleField(CUnicodeTextFile& file, char16_t (&buffer)[kRuleFieldUnits + 2]) {
  // ParseField fails once a field fills size - 1 units: one unit more than
  // the field may hold tells a field that is too long from one that fits.
  if (file.GetField(buffer, kRuleFieldUnits + 2, false)) return RuleField::Read;
  return platform::TextLength(buffer, kRuleFieldUnits + 2) > static_cast<size_t>(kRuleFieldUnits) ? RuleField::TooLong
                                                                                                  : RuleField::Missing;
}

void ApplyRulesFile(Registry& reg, const std::vector<ActiveEntry>& active, DiscoveredPorts& out) {
  CUnicodeTextFile file;
  if (!file.Open(kBluetoothRulesFile, TextFileAccess::Read, TextFileCreation::OpenExisting)) return;
  char16_t name[kRuleFieldUnits + 2];
  char16_t prefix[kRuleFieldUnits + 2];
  while (file.ReadLine()) {
    RuleField first = ReadRuleField(file, name);
    if (first == RuleField::TooLong) continue;  // a cut value name would be another value
    if (first == RuleField::Missing || name[0] == 0 || name[0] == u';') continue;
    // A rule without a prefix (or an empty one, which would match every
    // driver) is skipped; the rules after it still hold.
    RuleField second = ReadRuleField(file, prefix);
    if (second != RuleField::Read || prefix[0] == 0) continue;
    for (const ActiveEntry& entry : active) {
      auto value = StringValue(reg, entry.path, name);
      if (value && StartsWith(*value, prefix)) AddPort(reg, entry, out);
    }
  }
  file.Close();
}

// Devices published besides the system's ttys (the simulated phone's link)
// stay published, first as before, while they exist.
std::vector<std::string> KeptDevices() {
  const std::string devDir = platform::SerialDeviceFolder();
  std::vector<std::string> kept;
  for (const PublishedPortName& p : PortDiscovery::PublishedNames()) {
    std::string device = platform::Utf16ToUtf8(p.device);
    bool systemTty = false;
    for (const char* family : {"/ttyUSB", "/ttyACM", "/ttyS", "/rfcomm"})
      systemTty = systemTty || device.starts_with(devDir + family);
    std::error_code ec;
    if (!systemTty && device.starts_with('/') && std::filesystem::exists(device, ec) &&
        std::find(kept.begin(), kept.end(), device) == kept.end())
      kept.push_back(device);
  }
  return kept;
}

}  // namespace

void PortDiscovery::SetPublisher(Publisher publisher) {
  std::lock_guard lock(TheState().mutex);
  TheState().publisher = std::move(publisher);
}

void PortDiscovery::Discover() {
  Publisher publisher;
  {
    std::lock_guard lock(TheState().mutex);
    publisher = TheState().publisher;
  }
  if (publisher) {
    publisher();
  } else {
    platform::PublishSerialPorts(KeptDevices());
  }
  DiscoveredPorts fresh;
  ReadRegistry(fresh);
  std::lock_guard lock(TheState().mutex);
  TheState().results = fresh;
}

const DiscoveredPorts& PortDiscovery::Results() { return TheState().results; }

void PortDiscovery::ReadRegistry(DiscoveredPorts& out) {
  out = DiscoveredPorts{};
  Registry& reg = Registry::Instance();
  const std::vector<ActiveEntry> active = ActiveEntries(reg);

  FindBluetoothDrivers(reg, out);
  for (int i = 0; i < out.driverCount; ++i) {
    WString driverKey = WString(kBuiltIn) + u"\\" + out.drivers[i].subKey;
    for (const ActiveEntry& entry : active)
      if (StartsWith(entry.key, driverKey)) AddPort(reg, entry, out);
  }

  // A compact-flash Bluetooth card speaks through the modem driver.
  for (const ActiveEntry& entry : active) {
    if (!StartsWith(entry.key, kCompactFlashKey)) continue;
    auto tsp = StringValue(reg, entry.key, u"TSP");
    if (!tsp || !StartsWith(*tsp, kModemTsp)) continue;
    AddPort(reg, entry, out);
    break;
  }

  for (const ActiveEntry& entry : active)
    if (StartsWithNoCase(entry.key, kToshibaKey)) AddPort(reg, entry, out);

  ApplyRulesFile(reg, active, out);
}

std::vector<PublishedPortName> PortDiscovery::PublishedNames() {
  Registry& reg = Registry::Instance();
  std::vector<PublishedPortName> out;
  for (const ActiveEntry& entry : ActiveEntries(reg)) {
    auto name = StringValue(reg, entry.path, u"Name");
    auto device = StringValue(reg, entry.path, u"Device");
    if (!name || !device || name->empty() || device->empty()) continue;
    if (name->size() >= static_cast<size_t>(DiscoveredPorts::kPortNameUnits)) continue;
    out.push_back({*name, *device, StringValue(reg, entry.path, u"StableName").value_or(WString())});
  }
  return out;
}

std::vector<WString> PortDiscovery::SerialDevicePaths() {
  const std::vector<PublishedPortName> names = PublishedNames();
  std::vector<WString> out;
  auto add = [&](const WString& path) {
    if (!path.empty() && path[0] == u'/' && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  };
  for (const PublishedPortName& p : names) add(p.stableName);
  for (const PublishedPortName& p : names) add(p.device);
  return out;
}

WString PortDiscovery::ShownPortPath(WStringView portName) {
  if (portName.empty() || portName[0] == u'/') return WString(portName);
  for (const PublishedPortName& p : PublishedNames())
    if (platform::EqualsNoCase(p.name, portName)) return p.stableName.empty() ? p.device : p.stableName;
  return WString(portName);
}

std::vector<WString> PortDiscovery::PublishedSerialPorts() {
  std::vector<std::pair<long, WString>> numbered;
  for (const PublishedPortName& p : PublishedNames()) {
    const WString& n = p.name;
    if (n.size() < 5 || !StartsWith(n, u"COM") || n.back() != u':') continue;
    WStringView digits = WStringView(n).substr(3, n.size() - 4);
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
      continue;
    numbered.emplace_back(platform::ParseInt(digits), n);
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<WString> out;
  for (auto& [number, name] : numbered)
    if (out.empty() || out.back() != name) out.push_back(name);
  return out;
}
