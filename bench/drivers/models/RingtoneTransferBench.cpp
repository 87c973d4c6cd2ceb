// A ring tone of about 10 KB as a MIDI file, uploaded to and downloaded
// from the simulated phone paced at 115200 baud through the loaded
// Dorsan05, several rounds. Line time is what the bytes of each direction
// take on a 115200-baud line (10 bits a byte); the simulator paces only its
// own output, so the upload's line time is the bytes to the phone.
//
//   driver_ringtone_transfer_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "platform/core/DynamicLibrary.h"
#include "platform/core/Text.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "platform/melody/CNoteList.h"
#include "tests/support/AtCableProfile.h"
#include "tools/phonesim/PhoneSim.h"

namespace {

using Clock = std::chrono::steady_clock;
// 115200 baud divided by ten bits a byte; it must change together with options.baud in main, or
// the line times no longer describe the simulated line.
constexpr double kBytesPerSecond = 11520.0;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Leg {
  double seconds = 0;
  size_t toPhone = 0, fromPhone = 0;
  bool ok = false;
};

// Clearing the transcript first limits both byte counts to this one command. The counts are taken
// after the clock has stopped, so copying the transcript is not timed. A result comes back through
// r, and ok says only that the driver returned RES_OK.
Leg Measure(phonesim::PhoneSim& sim, dPhone& driver, DriverCommand command, PhoneRequest& r) {
  sim.ClearTranscript();
  Leg leg;
  auto t0 = Clock::now();
  leg.ok = driver.execute(command, &r) == RES_OK;
  leg.seconds = Seconds(t0, Clock::now());
  leg.toPhone = sim.GetTranscript().Bytes(phonesim::Direction::ToPhone).size();
  leg.fromPhone = sim.GetTranscript().Bytes(phonesim::Direction::FromPhone).size();
  return leg;
}

void Print(const char* what, int round, const Leg& leg) {
  // Both directions are summed here: 10240 bytes to the phone and 1280 back make 11520 bytes, a
  // line time of 1 s, while the paced time below counts just the 1280 and gives 0.11 s.
  double line = static_cast<double>(leg.toPhone + leg.fromPhone) / kBytesPerSecond;
  double paced = static_cast<double>(leg.fromPhone) / kBytesPerSecond;
  std::printf("%-8s round %d: %s, elapsed %.3f s; to the phone %zu bytes, from the phone %zu bytes; line time %.3f s; "
              "elapsed / line time %.2f; elapsed / paced line time (from the phone) %.2f\n",
              what, round, leg.ok ? "ok" : "FAILED", leg.seconds, leg.toPhone, leg.fromPhone, line, leg.seconds / line,
              leg.seconds / paced);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  CNoteList melody;
  // The image is rebuilt before each note to learn its size, so the loop ends with the first note
  // that brings the file to 10240 bytes or more, and the note count follows from the encoding.
  for (int i = 0; CMidiMelodyConverter::BuildMidiImage(melody).size() < 10 * 1024; ++i) {
    MelodyNote n;
    // The varying arguments have periods of 12, 3 and 5, so a combination returns after 60 notes;
    // i = 13 gives 2, 4 and 4, i = 15 gives 4, 3 and 16.
    n.Set(1 + i % 12, static_cast<uint8_t>(3 + i % 3), static_cast<uint8_t>(i % 5 ? 4 : 16), 0);
    melody.AddNote(n);
  }
  size_t size = CMidiMelodyConverter::BuildMidiImage(melody).size();
  std::printf("ring tone: %d notes, MIDI file %zu bytes\n", melody.GetNoteCount(), size);

  std::string error;
  phonesim::PhoneState state = phonesim::PhoneState::Default();
  state.identity.manufacturer = "SIEMENS";
  state.identity.model = "S45";
  state.binaryObjects.enabled = true;
  phonesim::PhoneSim::Options options;
  options.baud = 115200;
  phonesim::PhoneSim sim(state, options);
  if (!sim.Start(&error)) {
    std::fprintf(stderr, "phonesim: %s\n", error.c_str());
    return 1;
  }
  // The driver's code lives in this library, so it has to stay loaded until the driver object is
  // deleted.
  platform::DynamicLibrary library;
  if (!library.Open(platform::ModulePath("Dorsan05"))) {
    std::fprintf(stderr, "%s\n", library.Error().c_str());
    return 1;
  }
  auto factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
  PhoneProfile profile = testsupport::AtCableProfile(105, sim.SlavePath());
  dPhone* driver = factory(&profile);
  // The order matters: the profile is accepted before the port is opened, and the session begins
  // on the open link. The first step that fails keeps the later ones from running.
  if (!driver || !driver->acceptProfile() || !driver->open(CONNECTION_CABLE, profile.PortName) ||
      !driver->beginSession(SESSION_RINGTONE, 0)) {
    std::fprintf(stderr, "no link to the simulated phone\n");
    return 1;
  }
  for (int round = 1; round <= rounds; ++round) {
    PhoneRequest up{};
    up.noteList = &melody;
    Print("upload", round, Measure(sim, *driver, CMD_WRITE_RINGTONE, up));
    // A new list each round, so notes from an earlier download cannot count towards this one.
    CNoteList back;
    PhoneRequest down{};
    down.noteList = &back;
    down.index = 0;
    Leg leg = Measure(sim, *driver, CMD_READ_RINGTONE, down);
    // RES_OK alone does not pass a download: the tone must also come back with as many notes as
    // were sent. Only the number is compared, not the notes themselves.
    leg.ok = leg.ok && back.GetNoteCount() == melody.GetNoteCount();
    Print("download", round, leg);
  }
  // The session is ended while the simulator still runs, so the driver has a phone to talk to as
  // it closes.
  driver->endSession();
  delete driver;
  sim.Stop();
  return 0;
}
