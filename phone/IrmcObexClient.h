#pragma once
// The library's own IrMC OBEX client on OpenOBEX. Linux has no IrDA, so it
// reaches the phone's IrMC service over the connection's port (a tty, such
// as a Bluetooth rfcomm device bound to the phone's address and IrMC
// channel, or a Unix socket path). The registry key
// "SOFTWARE\Kelto\Dorsan\IrMC" overrides it: "Transport" ("bluetooth",
// "device" or "descriptor"), "Address" and DWORD "Channel", "Device" (a tty
// or Unix socket path) or DWORD "Descriptor" (an open descriptor the
// process holds, of which the client takes a copy).
//
// Results as OpenOBEX gives them: Connect 0 / -1; Get and Put the result of
// the wait, positive when the request completed, -1 when it failed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "drivers/core/VCardSplitter.h"
#include "phone/IrmcRecords.h"

struct obex;
struct obex_object;

class IrmcObexClient {
 public:
  IrmcObexClient();
  ~IrmcObexClient();
  IrmcObexClient(const IrmcObexClient&) = delete;
  IrmcObexClient& operator=(const IrmcObexClient&) = delete;

  // A fresh OBEX instance; 1, or -1 when OpenOBEX gave none.
  int Create();
  // The connection's port (a device path), used when the registry names no
  // transport.
  void SetPort(std::string device) { port_ = std::move(device); }
  // Stores oneSession in the mode word; opens the transport unless it is
  // open; in one-session mode also the OBEX connection with the IrMC target
  // (kept when it is up), otherwise an OBEX connection that is up is closed.
  int Connect(int32_t& modeWord, int oneSession);
  int Disconnect(int32_t modeWord);
  // Buffer mode: *out receives the body (this object's, NUL after it) and
  // *length its size. Streaming mode: the cards go to the callback.
  int Get(int32_t modeWord, const char16_t* name, const uint8_t** out, int32_t* length);
  // expectedCounter -1: none. wantReply: the response's Application
  // Parameters header (as received) into Reply().
  int Put(int32_t modeWord, const uint8_t* data, int32_t length, const char16_t* name, bool wantReply,
          int64_t expectedCounter);
  // After a streamed Get: the object ended before the Length it announced
  // (the caller tells by the cards whether it is whole).
  bool EndedShort() const { return endedShort_; }
  void SetStreaming(IrmcCardCallback callback);
  const std::vector<uint8_t>& Reply() const { return reply_; }
  // The response code (final bit set) of the last request; 0 when none came.
  uint8_t LastResponse() const { return lastResponse_; }

  // Each request waits this long (clock ms) for the peer before it is
  // cancelled.
  static constexpr uint64_t kRequestTimeoutMs = 10000;
  // The largest packet the client takes: so many packets bound what a
  // request can bring.
  static constexpr int kReceiveMtu = 1024;
  // A GET that runs past this (the largest real phonebooks are a few MiB)
  // is called off: the peer keeps it going beyond kMaxRequestPackets. A
  // body longer or shorter than its Length header fails.
  static constexpr int64_t kMaxObjectBytes = 8 * 1024 * 1024;
  static constexpr int kMaxRequestPackets = static_cast<int>(kMaxObjectBytes / kReceiveMtu);

 private:
  static void OnEvent(obex* handle, obex_object* object, int mode, int event, int command, int response);
  void RequestDone(obex_object* object, int command, int response);
  // An OBEX instance on the transport, with the client's packet size.
  bool Init(int transport);
  int Wait();
  bool OpenTransport();
  void CloseTransport();
  int ConnectObex();
  int DisconnectObex();
  int Run(obex_object* object);

  obex* obex_ = nullptr;
  bool transportOpen_ = false;
  bool obexConnected_ = false;
  bool linkLost_ = false;  // the transport failed; closed at the next connect
  int fd_ = -1;  // the descriptor of a descriptor transport, ours to close
  std::string port_;
  int64_t connectionId_ = -1;
  std::string who_;
  bool done_ = false;
  int packets_ = 0;  // packets of the running request
  int64_t announced_ = -1;  // the running GET's Length header; -1 none
  bool endedShort_ = false;  // a streamed GET ended before its Length
  bool success_ = false;
  uint8_t lastResponse_ = 0;
  std::vector<uint8_t> body_;
  IrmcCardCallback streaming_ = nullptr;
  VCardSplitter splitter_;
  const uint8_t* putData_ = nullptr;  // the body a PUT streams out
  size_t putLength_ = 0;
  size_t putSent_ = 0;
  bool wantReply_ = false;
  std::vector<uint8_t> reply_;
};
