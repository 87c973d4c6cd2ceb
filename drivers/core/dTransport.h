#pragma once
// A transport moves bytes between the command engine and the phone. Each
// open transport runs one reader thread that hands every received byte, in
// order, to the byte callback.
#include <cstddef>
#include <cstdint>
#include <functional>

using dByteCallback = std::function<void(uint8_t)>;
// Called on the reader thread once when the link is lost (hang-up, device
// gone) while the transport is open.
using dLinkLostCallback = std::function<void()>;

class dTransport {
 public:
  virtual ~dTransport() = default;
  virtual bool beforeConnect() = 0;
  virtual bool afterConnect() = 0;
  // Opens the link; on failure everything opened so far is closed again.
  virtual bool openPort() = 0;
  // Stops the reader thread and returns only once it has ended.
  virtual void stopThread() = 0;
  // Closes the link; safe in every state.
  virtual void disconnect() = 0;
  virtual void afterDisconnect() = 0;
  virtual bool write(const uint8_t* bytes, size_t length) = 0;
  // Reads up to *length bytes; the count read is stored back.
  virtual bool read(uint8_t* buffer, size_t* length) = 0;
  // Blocks until input is available (timeoutMs < 0: no limit).
  virtual bool waitForInput(int timeoutMs) = 0;
  // Set before openPort; called on the reader thread.
  virtual void setByteCallback(dByteCallback callback) = 0;
  virtual void setLinkLostCallback(dLinkLostCallback callback) { (void)callback; }
};
