#pragma once
// The simulated GSM phone on a pseudo-terminal, for tests and for trying the
// program without a phone. The phone holds the pty's master side and serves
// it on its own thread ("phonesim"); a client opens SlavePath() like a
// serial port. Every public call is thread-safe.
//
//   std::string error;
//   auto phone = phonesim::PhoneSim::FromFile("phone.json", &error);
//   phone->Start(&error);
//   ... client opens phone->SlavePath() ...
//   phone->IncomingCall("+491701234567");
//   phone->Stop();
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/phonesim/CommandInterpreter.h"
#include "tools/phonesim/PhoneState.h"
#include "tools/phonesim/Transcript.h"

namespace phonesim {

class PtyLink;

struct PhoneSimOptions {
  int baud = 0;          // pace output at this rate, 8N1 (10 bits a byte); 0: no pacing
  // When set, a symbolic link to the slave (kept across link drops). When
  // empty and the environment's KALUMO_PHONESIM_LINKS names a folder, the
  // phone makes a link of its own there and removes it at Stop: a test's
  // program that keeps the link after a drop reaches this phone again,
  // never the next pty to get the freed number.
  std::string linkPath = {};
  DialAnswer dialAnswer = DialAnswer::AtOnce;
};

class PhoneSim {
 public:
  using Options = PhoneSimOptions;

  explicit PhoneSim(PhoneState state = PhoneState::Default(), Options options = {});
  // nullptr on a bad state file, with a message naming the field in *error.
  static std::unique_ptr<PhoneSim> FromJson(std::string_view json, std::string* error = nullptr, Options options = {});
  static std::unique_ptr<PhoneSim> FromFile(const std::string& path, std::string* error = nullptr, Options options = {});
  ~PhoneSim();  // stops; safe while a client still holds the slave
  PhoneSim(const PhoneSim&) = delete;
  PhoneSim& operator=(const PhoneSim&) = delete;

  // Opens the pty and starts serving. False (with *error) when no pty could
  // be had or it is running already.
  bool Start(std::string* error = nullptr);
  // Ends serving, joins the thread and closes the pty (a client sees a
  // hang-up). Pending output is dropped.
  void Stop();
  bool Running() const;
  // The slave device ("/dev/pts/N"); a new pty after each link drop (the
  // kernel may give it the old number once no client holds that one).
  std::string SlavePath() const;
  // What a client should open: the link to the slave when the phone has
  // one, else SlavePath().
  std::string LinkPath() const;
  int LinkDrops() const;
  // Closes of the line by a client that the phone has noticed (and after
  // which it dropped what that client left unread).
  int ClientCloses() const;
  bool LinkUp() const;  // false while a dropped link is down

  void SetBaud(int baud);
  void SetDialAnswer(DialAnswer answer);

  // Faults, per command (see FaultScript.h).
  void AddFault(const Fault& fault);
  void ClearFaults();
  // Hangs up the link now; a new pty appears after downMs.
  void DropLink(uint32_t downMs = 0);

  // Events of the network and the far end.
  // RING (and +CLIP when enabled) now and then every periodMs until the
  // call is answered (ATA), rejected (ATH) or given up (FarEndHangsUp).
  // type 0 takes 145 for a number with "+", else 129.
  void IncomingCall(const std::string& number, int type = 0, uint32_t periodMs = 3000);
  void FarEndAnswers();  // the dialled call connects
  void FarEndBusy();     // BUSY for the dialled call
  void FarEndHangsUp();  // NO CARRIER; the call ends
  void RingAgain();      // one more RING of the ringing call, now
  // An SMS-DELIVER arrives: its index in the receive store (+CMTI as +CNMI
  // asks), -1 when +CNMI routes it to the client (+CMT) unstored, 0 when
  // refused (not a deliver PDU, store full).
  int IncomingSms(const std::string& pduHex);
  int IncomingSmsText(const std::string& sender, std::u16string_view text);
  bool StatusReport(int reference, int status = 0);
  void SetSignal(int rssi);
  void SetBattery(int percent);
  void SetRegistration(int stat);
  void SendUnsolicited(const std::string& line);  // framed with CR LF

  // Extends or replaces the command table (OBEX mode, vendor transfers).
  void RegisterCommand(const std::string& name, CommandHandler handler);
  // Runs fn with the phone locked, for what the calls here do not cover;
  // output it makes goes on the line.
  void Access(const std::function<void(CommandInterpreter&)>& fn);

  // A copy of the phone's state, and the same as a state file.
  PhoneState State() const;
  std::string DumpState() const;
  bool SaveState(const std::string& path) const;
  std::vector<SentMessage> SentMessages() const;
  Session Settings() const;
  CallState Call() const;

  const Transcript& GetTranscript() const { return transcript_; }
  void ClearTranscript() { transcript_.Clear(); }
  // Waits (clock time) until the phone has put all its output on the line.
  bool WaitForIdle(uint64_t timeoutMs) const;
  // Waits until the bytes from the phone contain needle.
  bool WaitForOutput(std::string_view needle, uint64_t timeoutMs) const;

 private:
  void Serve();
  void Wake();
  template <class Fn>
  auto Locked(Fn fn) -> decltype(fn(std::declval<CommandInterpreter&>()));

  mutable std::mutex mutex_;
  mutable std::condition_variable idleChanged_;
  CommandInterpreter phone_;
  Options options_;
  Transcript transcript_;
  std::unique_ptr<PtyLink> link_;  // used by the serve thread alone while it runs
  std::string slavePath_;
  std::string linkPath_;  // the link in use, empty when none
  bool ownLink_ = false;  // linkPath_ made by Start, removed by Stop
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int wakeFd_ = -1;
  bool idle_ = true;
  int linkDrops_ = 0;
  int clientCloses_ = 0;
  bool linkUp_ = false;
  uint32_t dropRequestMs_ = 0;
  bool dropRequested_ = false;
};

}  // namespace phonesim
