#pragma once
// Shared pieces of the ring-tone end-to-end tests: MIDI images, device paths
// on the host, python3-gammu reading sent ring-tone messages, and the
// simulated phone of the binary-transfer family with a data file's
// settings pointing at it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/common/CMelody.h"
#include "driverapi/PhoneProfile.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "phone/ModelProfile.h"
#include "platform/core/DevicePath.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "tests/support/TestSupport.h"
#include "tools/phonesim/PhoneSim.h"

namespace ringtonetest {

using nlohmann::json;

inline std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

inline std::string Midi(const char* rtttl) {
  CMelody m;
  EXPECT_TRUE(m.ParseRtttl(rtttl));
  return Bytes(CMidiMelodyConverter::BuildMidiImage(m));
}

inline std::filesystem::path Host(platform::WStringView device) { return *platform::ResolveDevicePath(device); }

// The names the recipients' PDUs were sent to, and what gammu reads in them.
inline json Peer(const std::vector<std::string>& pdus) {
  auto path = testsupport::MakeTempDir("peer") / "pdus.json";
  std::ofstream(path) << json(pdus).dump();
  std::string out;
  std::string script =
      "import gammu,json,sys\n"
      "out=[]\n"
      "for p in json.load(open(sys.argv[1])):\n"
      "  d=gammu.DecodePDU(bytes.fromhex(p),True)\n"
      "  if d['UDH']['Text'][:5]==b'\\x06\\x05\\x04\\x15\\x81': d['UDH']['Type']='NokiaRingtone'\n"
      "  i=gammu.DecodeSMS([d])\n"
      "  r=i['Entries'][0]['Ringtone'] if i and i['Entries'] and 'Ringtone' in i['Entries'][0] else None\n"
      "  out.append({'number':d['Number'],'name':r['Name'] if r else None,"
      "'notes':len(r['Notes']) if r else 0,'text':d['Text'] if isinstance(d['Text'],str) else ''})\n"
      "print(json.dumps(out))\n";
  auto py = testsupport::MakeTempDir("peer") / "peer.py";
  std::ofstream(py) << script;
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 '" + py.string() + "' '" + path.string() + "'", &out), 0) << out;
  return json::parse(out, nullptr, false);
}

inline bool HaveGammu() { return testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") == 0; }

// The S45 example phone without ring tones, started.
inline std::unique_ptr<phonesim::PhoneSim> StartSiemens() {
  std::string error;
  auto sim = phonesim::PhoneSim::FromFile(
      (testsupport::SourceDir() / "tools/phonesim/examples/siemens-s45.json").string(), &error);
  EXPECT_TRUE(sim) << error;
  if (!sim) return sim;
  sim->Access([](phonesim::CommandInterpreter& p) { p.State().binaryObjects.ringTones.clear(); });
  if (!sim->Start(&error)) {
    ADD_FAILURE() << error;
    sim.reset();
  }
  return sim;
}

// The settings file of the data file base (a device path without
// extension): model 105 on a cable to the phone. The shipped files must be
// seeded.
inline bool WriteSiemensSettings(const phonesim::PhoneSim& sim, platform::WStringView base) {
  const uint8_t* block = FindModelBlock(105);
  if (!block) return false;
  PhoneProfile p = DefaultPhoneProfile();
  ApplyModelBlock(block, p);
  p.ConnectionType = CONNECTION_CABLE;
  p.BaudIndex = 6;
  p.LinkOnDemand = 0;
  platform::CopyText(p.PortName, 16, platform::Utf8ToUtf16(sim.LinkPath()));
  return SaveSettingsFile(Host(platform::WString(base) + u".kld"), p);
}

}  // namespace ringtonetest
