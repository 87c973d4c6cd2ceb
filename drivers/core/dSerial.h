#pragma once
// Serial transports: dSerial on a COM port (cable, USB or Bluetooth serial)
// and dSerialIrCOMM on the IrCOMM virtual port named in the registry.
#include <atomic>
#include <thread>

#include "driverapi/PhoneProfile.h"
#include "drivers/core/dTransport.h"
#include "platform/core/SerialPort.h"

// The driver log, while it is open, records every write ("Write: " and the
// bytes); the driver object installs the logger and removes it (null) when
// the log closes.
using dWriteLogger = void (*)(const uint8_t* bytes, size_t length);
void dSetWriteLogger(dWriteLogger logger);

class dSerial : public dTransport {
 public:
  // profile may be null (IrCOMM): the line then runs at 115200 8N1.
  explicit dSerial(PhoneProfile* profile);
  ~dSerial() override;

  bool beforeConnect() override { return true; }
  bool afterConnect() override;
  bool openPort() override;
  void stopThread() override;
  void disconnect() override;
  void afterDisconnect() override {}
  bool write(const uint8_t* bytes, size_t length) override;
  bool read(uint8_t* buffer, size_t* length) override;
  bool waitForInput(int timeoutMs) override;
  void setByteCallback(dByteCallback callback) override { callback_ = std::move(callback); }
  void setLinkLostCallback(dLinkLostCallback callback) override { linkLost_ = std::move(callback); }

  // Copies the name up to its terminator (at most kPortNameUnits - 1 units).
  virtual void setPortName(const char16_t* name);
  virtual bool setTimeouts();
  virtual bool configurePort();

  int state() const { return state_.load(); }  // 0 closed, 1 open, 2 reader running
  bool linkLost() const { return lostLink_.load(); }  // hung up since it was opened
  const char16_t* portName() const { return portName_; }

 protected:
  void commWatchProc();

  PhoneProfile* profile_;
  platform::SerialPort port_;
  char16_t portName_[kPortNameUnits] = {};
  std::atomic<int> readerRunning_{0};
  dByteCallback callback_;
  dLinkLostCallback linkLost_;
  std::thread thread_;
  std::atomic<int> state_{0};
  std::atomic<bool> lostLink_{false};
};

class dSerialIrCOMM : public dSerial {
 public:
  dSerialIrCOMM() : dSerial(nullptr) {}
  // Finds the IrCOMM port under "Drivers\Active".
  bool beforeConnect() override;
};
