#pragma once
// Port discovery for the Communication Settings dialog: the Bluetooth serial
// drivers and ports that the registry of the handheld names, and the serial
// ports the platform publishes. The results are process-wide and rebuilt
// each time the dialog opens, so that a phone plugged in since shows up.
//
// Everything read here comes from outside (registry values, the rules file
// "\Windows\BTPorts.cfg") and is bounded to its field before it is kept: a
// name that does not fit is left out, never cut, since a cut name would
// name another key or port.
#include <functional>
#include <vector>

#include "platform/core/Text.h"

inline constexpr char16_t kBluetoothRulesFile[] = u"\\Windows\\BTPorts.cfg";

struct BluetoothDriver {
  static constexpr int kSubKeyUnits = 100;
  static constexpr int kFriendlyNameUnits = 40;
  char16_t subKey[kSubKeyUnits] = {};              // under "Drivers\BuiltIn"
  char16_t friendlyName[kFriendlyNameUnits] = {};  // display only: cut to fit
};

struct DiscoveredPorts {
  static constexpr int kMaxEntries = 20;
  static constexpr int kPortNameUnits = 50;
  BluetoothDriver drivers[kMaxEntries];
  int driverCount = 0;
  char16_t ports[kMaxEntries][kPortNameUnits] = {};  // Bluetooth serial ports, in discovery order
  int portCount = 0;
};

// A published port name, the device it stands for and the device's stable
// name (its /dev/serial/by-id link; empty when it has none).
struct PublishedPortName {
  platform::WString name;
  platform::WString device;
  platform::WString stableName;
};

class PortDiscovery {
 public:
  // Refreshes the published keys from the devices the system has; by default
  // platform::PublishSerialPorts, keeping the devices published besides the
  // system's ttys (the simulated phone's link) while they exist. Tests
  // install their own; an empty one restores the default.
  using Publisher = std::function<void()>;
  static void SetPublisher(Publisher publisher);

  // Publishes, then rebuilds the results from the registry and the rules
  // file.
  static void Discover();
  // The results of the last Discover.
  static const DiscoveredPorts& Results();

  // The "COMn:" names published under "Drivers\Active", by number.
  static std::vector<platform::WString> PublishedSerialPorts();
  // Every published name with its device, in publishing order.
  static std::vector<PublishedPortName> PublishedNames();
  // What the port list offers for a serial link: the stable names of the
  // published devices (they keep naming their device when others come and
  // go), then the devices themselves.
  static std::vector<platform::WString> SerialDevicePaths();
  // The path the port list shows for a port name: a published name's stable
  // name, else its device; any other name as it is.
  static platform::WString ShownPortPath(platform::WStringView portName);

  // Rebuilds the results from the registry and the rules file only.
  static void ReadRegistry(DiscoveredPorts& out);
};
