#pragma once
// dObex: the OBEX 1.2 client that runs over the phone's serial link once the
// phone is in OBEX mode. Packets are built and read byte by byte. The engine
// that embeds it gives it four functions: enter OBEX mode (the AT command
// answered "CONNECT"), leave it, send one packet and wait until the byte
// input has completed a response packet, and the vCard callback of a
// phonebook download. The byte input (getByteSink) runs on the reader
// thread; requests run on the caller's thread.
//
// Every request reports failure when the transfer did not end with success:
// a phonebook cut short is never taken for a whole one.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "drivers/core/VCardSplitter.h"

struct PhonebookList;

enum ObexMode : int32_t {
  OBEX_MODE_STREAM = 100,     // GET: each vCard to the vCard callback
  OBEX_MODE_GET = 101,        // GET: the body into the reply
  OBEX_MODE_IRMC_PUT = 200,   // PUT: the final response's headers are the reply
  OBEX_MODE_OBJECT_PUT = 201, // PUT of a picture or ring tone (with Length)
};

// OBEX opcodes, response codes and header ids used here.
namespace obex {
constexpr uint8_t kConnect = 0x80, kDisconnect = 0x81, kPut = 0x02, kPutFinal = 0x82, kGetFinal = 0x83,
                  kAbort = 0xFF;
constexpr uint8_t kContinue = 0x90, kSuccess = 0xA0, kNotFound = 0xC4;
constexpr uint8_t kHdrName = 0x01, kHdrType = 0x42, kHdrLength = 0xC3, kHdrBody = 0x48, kHdrEndOfBody = 0x49,
                  kHdrWho = 0x4A, kHdrConnectionId = 0xCB, kHdrAppParams = 0x4C, kHdrTarget = 0x46;
constexpr uint8_t kVersion = 0x12;
constexpr int32_t kMinPacket = 255;  // the least a peer may announce
}  // namespace obex

// The engine that receives a phonebook download's records.
class dObexOwner {
 public:
  virtual ~dObexOwner() = default;
  virtual void setObexTarget(PhonebookList* list) = 0;
};

class dObex {
 public:
  // The engine's functions, bound to it: each link's client reaches its own.
  using EnterFunction = std::function<bool()>;
  using LeaveFunction = std::function<void()>;
  using SendFunction = std::function<bool(const uint8_t* bytes, int32_t length)>;
  using VCardCallback = std::function<int(const char* card)>;
  using ByteSink = std::function<int(uint8_t byte)>;

  // What the client advertises, and so the largest packet it stores.
  static constexpr int32_t kReceiveBufferSize = 8192;

  dObex();
  dObex(const dObex&) = delete;
  dObex& operator=(const dObex&) = delete;

  // Nonzero when the phone entered OBEX mode and accepted the CONNECT.
  virtual int connect(int irmc);
  virtual int disconnect();
  // 1 when the whole object arrived with success; the reply (runtime heap,
  // zero byte after it, owned by this object until the next request) and
  // its length. 0 otherwise, with no reply.
  virtual int get(const char16_t* name, uint8_t** reply, int32_t* length);
  // The narrow forms refuse (0, nothing sent) a name longer than 255
  // characters, the longest IrMC object name.
  // After a streamed GET: the object ended before the Length it announced,
  // but at a card's end (the caller counts the cards: 1 was answered).
  bool endedShort() const { return endedShort_; }
  virtual int getNarrow(const char* name, uint8_t** reply, int32_t* length);
  // No data (length 0) deletes the object. 1 when the phone took it.
  virtual int put(const char16_t* name, const uint8_t* data, int32_t length, uint8_t** reply, int32_t* replyLength);
  virtual int putNarrow(const char* name, const uint8_t* data, int32_t length, uint8_t** reply,
                        int32_t* replyLength);
  virtual void setMode(int32_t mode, PhonebookList* record);
  // From any thread: the running GET is aborted at its next round.
  virtual int cancel();
  virtual VCardCallback setVCardCallback(VCardCallback callback);
  virtual void setSendFunction(SendFunction send);
  virtual void setEnterFunction(EnterFunction enter);
  virtual void setLeaveFunction(LeaveFunction leave);
  virtual ByteSink getByteSink();
  virtual ~dObex();

  void setOwner(dObexOwner* owner) { owner_ = owner; }
  int32_t mode() const { return mode_; }
  // The response code that ended the last request (0 when none came).
  uint8_t lastResponse() const { return lastResponse_; }
  // Whether requests are called off (until the next connect).
  bool cancelled() const { return cancel_.load() != 0; }
  // A request waits out the pause after a failed send.
  bool pausing() const { return pausing_.load(); }

  // Of this link: the peer's maximum packet, its connection id, and whether
  // the model is addressed by connection id (models 140 and 141) instead of
  // the Who header.
  int32_t maxPacketLength() const;
  bool connectionId(uint8_t out[4]) const;
  void setConnectionIdModels(bool on);
  void resetSession();  // forget packet length and connection id

  // The byte input (reader thread); 1 when the byte completed a response
  // packet.
  int putByte(uint8_t byte);

 private:
  struct Response {
    uint8_t code = 0;
    int32_t length = 0;
    bool malformed = false;
  };
  // Sends one packet; false when it could not be sent or the answer was
  // not a well-formed packet. The answer is in receive_.
  bool exchange(const std::vector<uint8_t>& packet, Response* response);
  // The data of the Body and End-of-Body headers of the response; false
  // when its headers do not fit it.
  bool bodyOf(const Response& response, std::vector<uint8_t>& out) const;
  // The value of the response's Length header; -1 when it has none.
  int64_t lengthOf(const Response& response) const;
  void freeReply();
  void setReply(const std::vector<uint8_t>& bytes, uint8_t** reply, int32_t* length);
  // The headers a request names its object with, before the Name header.
  void appendAddressHeaders(std::vector<uint8_t>& packet, bool objectPut) const;
  bool deliverCards(const std::vector<uint8_t>& body);
  // Waits ms clock milliseconds, or less once the request is cancelled.
  void pauseUnlessCancelled(uint64_t ms);

  dObexOwner* owner_ = nullptr;
  uint8_t* reply_ = nullptr;
  int32_t replyLength_ = 0;
  EnterFunction enter_;
  LeaveFunction leave_;
  VCardCallback vcardCallback_;
  SendFunction send_;
  std::atomic<int32_t> maxPacket_;
  std::atomic<bool> haveConnectionId_{false};
  std::atomic<uint32_t> connectionId_{0};
  std::atomic<bool> connectionIdModels_{false};
  uint8_t receive_[kReceiveBufferSize] = {};
  int32_t mode_ = OBEX_MODE_GET;
  int32_t packetLength_ = 0;
  int32_t receivePosition_ = 0;
  uint8_t responseCode_ = 0;
  int32_t finalBit_ = 0;
  int32_t irmc_ = 0;
  bool malformed_ = false;  // the packet being received announced an impossible length
  std::atomic<bool> accepting_{false};  // a request waits for its response
  VCardSplitter splitter_;
  bool endedShort_ = false;  // the last streamed GET ended before its Length, at a card's end
  std::atomic<int32_t> cancel_{0};
  std::mutex pauseMutex_;
  std::condition_variable pauseCv_;
  std::atomic<bool> pausing_{false};
  uint8_t lastResponse_ = 0;
};
