#pragma once
// The command engine behind a driver object: it owns the conversation with
// the phone over a transport that the driver object owns.
#include <atomic>

#include "driverapi/DriverTypes.h"

struct PhoneProfile;
class dTransport;

class dCmdEngine {
 public:
  explicit dCmdEngine(PhoneProfile* profile) : profile_(profile) {}
  virtual ~dCmdEngine() = default;
  dCmdEngine(const dCmdEngine&) = delete;
  dCmdEngine& operator=(const dCmdEngine&) = delete;

  // Keeps the transport (not owned) and registers the byte callback. 0 for null.
  virtual int attachTransport(dTransport* transport) = 0;
  // Opens the link and initialises the phone; 1 on success.
  virtual int connect(int quick) = 0;
  virtual void disconnect() = 0;
  virtual DriverResult execute(DriverCommand command, PhoneRequest* request) = 0;
  virtual void dispatchResponse(int tableIndex) = 0;
  // May be called from any thread. An abort ends the whole operation: no
  // further line goes out and every wait ends until clearAbort, at the next
  // session.
  virtual void abort() = 0;
  virtual void setEventCallback(DriverEventCallback callback) { callback_.store(callback); }
  // 1 when the phone answers "AT".
  virtual int testLink() = 0;
  // False once the link the engine opened has gone (a hang-up seen by the
  // transport); an engine that cannot tell answers true.
  virtual bool linkUp() const { return true; }
  virtual void clearAbort() = 0;

  PhoneProfile* profile() const { return profile_; }

 protected:
  // Passes a copy of the event to the callback, when there is one.
  void raiseEvent(const DriverEvent& event) {
    DriverEventCallback cb = callback_.load();
    if (!cb) return;
    DriverEvent copy = event;
    cb(&copy);
  }

  PhoneProfile* profile_;
  dTransport* transport_ = nullptr;
  std::atomic<DriverEventCallback> callback_{nullptr};
};
