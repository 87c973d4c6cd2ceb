#include "drivers/core/dObex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/core/dTrace.h"
#include "platform/core/Clock.h"

namespace {

constexpr int kTraceLevel = 2;
constexpr int32_t kDefaultMaxPacket = 256;
// IrMC object names run to 255 characters ("telecom/pb/luid/" and a LUID of
// up to 235); a longer name is refused whole, never cut into another name.
constexpr size_t kMaxNarrowName = 255;
// An object beyond this is no phone object (the largest real phonebooks
// are a few MiB): the transfer is failed.
constexpr int64_t kMaxObjectBytes = 8 * 1024 * 1024;
constexpr char kIrmcTarget[] = "IRMC-SYNC";
constexpr size_t kIrmcTargetLength = 9;
constexpr char kImageType[] = "image/jpeg";
constexpr size_t kImageTypeLength = 10;
// A GET ends within these rounds: its data within the announced length (or
// the largest object), a few rounds that bring none, and a count.
constexpr int kMaxEmptyRounds = 16;
constexpr int kMaxGetRounds = 1 << 16;

void PutU16(std::vector<uint8_t>& out, size_t at, size_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

void AppendU16(std::vector<uint8_t>& out, size_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void AppendBytesHeader(std::vector<uint8_t>& out, uint8_t id, const void* data, size_t size) {
  out.push_back(id);
  AppendU16(out, size + 3);
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + size);
}

void AppendConnectionId(std::vector<uint8_t>& out, uint32_t id) {
  out.push_back(obex::kHdrConnectionId);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(id >> shift));
}

// Name header: big-endian UTF-16 with a two-byte terminator.
void AppendNameHeader(std::vector<uint8_t>& out, const char16_t* name) {
  size_t units = 0;
  while (name && name[units]) ++units;
  out.push_back(obex::kHdrName);
  AppendU16(out, 3 + 2 * (units + 1));
  for (size_t i = 0; i < units; ++i) AppendU16(out, name[i]);
  AppendU16(out, 0);
}

// False for a name longer than any object name the phone can give.
bool Widen(const char* name, std::u16string& wide) {
  wide.clear();
  for (size_t i = 0; name && name[i]; ++i) {
    if (i >= kMaxNarrowName) return false;
    wide += static_cast<unsigned char>(name[i]);
  }
  return true;
}

// Walks the headers of bytes[0..size): fn(id, value, valueSize) for each.
// False when a header does not fit or announces a length below its head.
template <class Fn>
bool ForEachHeader(const uint8_t* bytes, size_t size, Fn fn) {
  size_t at = 0;
  while (at < size) {
    uint8_t id = bytes[at];
    size_t headerSize;
    size_t valueOffset;
    switch (id & 0xC0) {
      case 0x00:
      case 0x40:
        if (at + 3 > size) return false;
        headerSize = (static_cast<size_t>(bytes[at + 1]) << 8) | bytes[at + 2];
        valueOffset = 3;
        if (headerSize < 3) return false;  // a length of 0 would never move on
        break;
      case 0x80: headerSize = 2; valueOffset = 1; break;
      default: headerSize = 5; valueOffset = 1; break;
    }
    if (at + headerSize > size) return false;
    fn(id, bytes + at + valueOffset, headerSize - valueOffset);
    at += headerSize;
  }
  return true;
}

}  // namespace

dObex::dObex() : maxPacket_(kDefaultMaxPacket) {}

dObex::~dObex() { freeReply(); }

int32_t dObex::maxPacketLength() const { return maxPacket_; }

bool dObex::connectionId(uint8_t out[4]) const {
  if (!haveConnectionId_) return false;
  uint32_t id = connectionId_;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(id >> (24 - 8 * i));
  return true;
}

void dObex::setConnectionIdModels(bool on) { connectionIdModels_ = on; }

void dObex::resetSession() {
  maxPacket_ = kDefaultMaxPacket;
  haveConnectionId_ = false;
  connectionId_ = 0;
}

dObex::ByteSink dObex::getByteSink() {
  return [this](uint8_t byte) { return putByte(byte); };
}

int dObex::putByte(uint8_t byte) {
  // Bytes nobody waits for (the rest of an AT answer, a peer's extra
  // bytes) must not overwrite the packet the caller is reading.
  if (!accepting_) return 0;
  if (receivePosition_ == 0) {
    // Every response code has the final bit: text such as the " 115200" of
    // "CONNECT 115200" is not the start of a packet.
    if (!(byte & 0x80)) return 0;
    responseCode_ = byte;
    finalBit_ = byte & 0x80;
  }
  receive_[receivePosition_++] = byte;
  if (receivePosition_ == 3) {
    packetLength_ = (receive_[1] << 8) | receive_[2];
    if (packetLength_ < 3 || packetLength_ > kReceiveBufferSize) {
      malformed_ = true;
      receivePosition_ = 0;
      accepting_ = false;
      return 1;
    }
  }
  if (receivePosition_ >= 3 && receivePosition_ == packetLength_) {
    receivePosition_ = 0;
    accepting_ = false;
    return 1;
  }
  return 0;
}

bool dObex::exchange(const std::vector<uint8_t>& packet, Response* response) {
  lastResponse_ = 0;
  if (!send_) return false;
  receivePosition_ = 0;
  packetLength_ = 0;
  malformed_ = false;
  accepting_ = true;
  bool sent = send_(packet.data(), static_cast<int32_t>(packet.size()));
  accepting_ = false;
  if (!sent || malformed_ || packetLength_ < 3) return false;
  response->code = receive_[0];
  response->length = packetLength_;
  lastResponse_ = response->code;
  return true;
}

bool dObex::bodyOf(const Response& response, std::vector<uint8_t>& out) const {
  return ForEachHeader(receive_ + 3, static_cast<size_t>(response.length) - 3,
                       [&](uint8_t id, const uint8_t* value, size_t size) {
                         if (id == obex::kHdrBody || id == obex::kHdrEndOfBody) out.insert(out.end(), value, value + size);
                       });
}

int64_t dObex::lengthOf(const Response& response) const {
  int64_t length = -1;
  ForEachHeader(receive_ + 3, static_cast<size_t>(response.length) - 3, [&](uint8_t id, const uint8_t* value, size_t size) {
    if (id == obex::kHdrLength && size == 4)
      length = (static_cast<int64_t>(value[0]) << 24) | (value[1] << 16) | (value[2] << 8) | value[3];
  });
  return length;
}

void dObex::freeReply() {
  std::free(reply_);
  reply_ = nullptr;
  replyLength_ = 0;
}

void dObex::setReply(const std::vector<uint8_t>& bytes, uint8_t** reply, int32_t* length) {
  freeReply();
  reply_ = static_cast<uint8_t*>(std::malloc(bytes.size() + 1));
  if (reply_) {
    if (!bytes.empty()) std::memcpy(reply_, bytes.data(), bytes.size());
    reply_[bytes.size()] = 0;
    replyLength_ = static_cast<int32_t>(bytes.size());
  }
  if (reply) *reply = reply_;
  if (length) *length = replyLength_;
}

void dObex::appendAddressHeaders(std::vector<uint8_t>& packet, bool objectPut) const {
  if (connectionIdModels_) {
    if (objectPut)
      AppendBytesHeader(packet, obex::kHdrType, kImageType, kImageTypeLength);
    else if (haveConnectionId_)
      AppendConnectionId(packet, connectionId_);
    return;
  }
  // The peer's own connection id goes first, as OBEX asks; phones that gave
  // none are addressed by the IrMC Who header.
  if (haveConnectionId_) AppendConnectionId(packet, connectionId_);
  if (irmc_) AppendBytesHeader(packet, obex::kHdrWho, kIrmcTarget, kIrmcTargetLength);
}

int dObex::connect(int irmc) {
  irmc_ = irmc;
  cancel_ = 0;
  if (!enter_ || !enter_()) return 0;
  receivePosition_ = 0;
  // An id from an earlier session must not address this one.
  haveConnectionId_ = false;
  std::vector<uint8_t> packet = {obex::kConnect, 0, 0, obex::kVersion, 0x00};
  AppendU16(packet, kReceiveBufferSize);
  if (irmc) AppendBytesHeader(packet, obex::kHdrTarget, kIrmcTarget, kIrmcTargetLength);
  PutU16(packet, 1, packet.size());
  Response response;
  if (!exchange(packet, &response)) return 0;
  if (response.code != obex::kSuccess && response.code != obex::kContinue) return 0;
  if (response.length < 7) return 0;
  int32_t peerMax = (receive_[5] << 8) | receive_[6];
  maxPacket_ = std::max(peerMax, obex::kMinPacket);
  bool wellFormed = ForEachHeader(receive_ + 7, static_cast<size_t>(response.length) - 7,
                                  [this](uint8_t id, const uint8_t* value, size_t) {
                                    if (id != obex::kHdrConnectionId) return;
                                    connectionId_ = (static_cast<uint32_t>(value[0]) << 24) | (value[1] << 16) |
                                                     (value[2] << 8) | value[3];
                                    haveConnectionId_ = true;
                                  });
  return wellFormed && response.code == obex::kSuccess ? 1 : 0;
}

int dObex::disconnect() {
  std::vector<uint8_t> packet = {obex::kDisconnect, 0x00, 0x03};
  Response response;
  exchange(packet, &response);
  if (leave_) leave_();
  return 0;
}

bool dObex::deliverCards(const std::vector<uint8_t>& body) {
  splitter_.Feed(body.data(), body.size());
  return !splitter_.Failed();
}

int dObex::get(const char16_t* name, uint8_t** reply, int32_t* length) {
  if (reply) *reply = nullptr;
  if (length) *length = 0;
  freeReply();
  std::vector<uint8_t> packet = {obex::kGetFinal, 0, 0};
  appendAddressHeaders(packet, false);
  AppendNameHeader(packet, name);
  PutU16(packet, 1, packet.size());
  if (packet.size() > static_cast<size_t>(maxPacketLength())) return 0;  // the name does not fit a packet

  // The headers go once; the rounds that fetch the rest carry only the
  // connection id, as IrOBEX asks (a phone may take a repeated Name for a
  // new request and start the object over).
  std::vector<uint8_t> followUp = {obex::kGetFinal, 0, 0};
  if (haveConnectionId_) AppendConnectionId(followUp, connectionId_);
  PutU16(followUp, 1, followUp.size());

  splitter_.Reset();
  splitter_.SetSink([this](const std::string& card) {
    if (vcardCallback_) vcardCallback_(card.c_str());
  });
  std::vector<uint8_t> body;
  endedShort_ = false;
  int64_t announced = -1;  // the Length header, when the phone gives one
  int64_t received = 0;
  int emptyRounds = 0;
  for (int round = 0;; ++round) {
    Response response;
    if (cancel_) {
      dTrace(kTraceLevel, u"\nCancel...\n");
      if (!exchange({obex::kAbort, 0x00, 0x03}, &response)) dTrace(kTraceLevel, u"\nAbort Error!\n");
      lastResponse_ = 0;
      return 0;
    }
    if (!exchange(round == 0 ? packet : followUp, &response)) {
      dTrace(kTraceLevel, u"\nWait 1 sec before quit!\n");
      pauseUnlessCancelled(1000);
      return 0;
    }
    if (response.code != obex::kContinue && response.code != obex::kSuccess) return 0;
    std::vector<uint8_t> data;
    if (!bodyOf(response, data)) return 0;
    if (announced < 0) announced = lengthOf(response);
    received += static_cast<int64_t>(data.size());
    if (data.empty()) ++emptyRounds;
    if (received > kMaxObjectBytes || (response.code == obex::kContinue && announced >= 0 && received > announced)) {
      // A phone that restarts its object for ever, or goes on past the
      // length it announced: what was read is dropped and the request
      // called off.
      dTrace(0, u"\nOBEX GET: the object runs past its announced length or the largest phone object\n");
      if (response.code == obex::kContinue) exchange({obex::kAbort, 0x00, 0x03}, &response);
      return 0;
    }
    if (response.code == obex::kContinue && (emptyRounds > kMaxEmptyRounds || round + 1 >= kMaxGetRounds)) {
      dTrace(0, u"\nOBEX GET: the phone sends more rounds than the object needs\n");
      exchange({obex::kAbort, 0x00, 0x03}, &response);
      return 0;
    }
    if (mode_ == OBEX_MODE_STREAM) {
      if (!deliverCards(data)) return 0;
    } else {
      body.insert(body.end(), data.begin(), data.end());
    }
    if (response.code == obex::kSuccess) {
      // An object that ends before the length it announced is no whole one,
      // unless it streams cards and ended at one's end: whether all came,
      // the caller tells by their number.
      if (announced >= 0 && received < announced) {
        dTrace(0, u"\nOBEX GET: the object ends before its announced length\n");
        if (mode_ != OBEX_MODE_STREAM || splitter_.InsideCard()) return 0;
        endedShort_ = true;
      }
      break;
    }
  }
  // The object ended inside a card: that card is lost, so is the transfer.
  if (mode_ == OBEX_MODE_STREAM && splitter_.InsideCard()) return 0;
  setReply(body, reply, length);
  return 1;
}

int dObex::getNarrow(const char* name, uint8_t** reply, int32_t* length) {
  std::u16string wide;
  if (!Widen(name, wide)) return 0;
  return get(wide.c_str(), reply, length);
}

int dObex::put(const char16_t* name, const uint8_t* data, int32_t length, uint8_t** reply, int32_t* replyLength) {
  if (reply) *reply = nullptr;
  if (replyLength) *replyLength = 0;
  freeReply();
  if (length < 0 || (length > 0 && !data)) return 0;
  const bool objectPut = mode_ == OBEX_MODE_OBJECT_PUT;
  const size_t maxPacket = static_cast<size_t>(maxPacketLength());
  std::vector<uint8_t> headers;
  appendAddressHeaders(headers, objectPut && length > 0);
  AppendNameHeader(headers, name);
  if (objectPut && length > 0) {
    headers.push_back(obex::kHdrLength);
    for (int shift = 24; shift >= 0; shift -= 8) headers.push_back(static_cast<uint8_t>(length >> shift));
  }

  Response response;
  auto finalAnswer = [&]() {
    if (response.code != obex::kSuccess) return 0;
    std::vector<uint8_t> answer;
    if (mode_ == OBEX_MODE_IRMC_PUT) {
      if (response.length < 4) return 0;
      answer.assign(receive_ + 3, receive_ + response.length);
    }
    setReply(answer, reply, replyLength);
    return 1;
  };

  if (length == 0) {
    std::vector<uint8_t> packet = {obex::kPutFinal, 0, 0};
    packet.insert(packet.end(), headers.begin(), headers.end());
    PutU16(packet, 1, packet.size());
    if (packet.size() > maxPacket || !exchange(packet, &response)) return 0;
    return finalAnswer();
  }

  // Phones addressed by connection id end an object upload with an empty
  // End-of-Body packet of its own.
  const bool separateEnd = connectionIdModels_ && objectPut;
  int32_t sentBytes = 0;
  for (int number = 1;; ++number) {
    if (cancel_) {
      exchange({obex::kAbort, 0x00, 0x03}, &response);
      lastResponse_ = 0;
      return 0;
    }
    std::vector<uint8_t> packet = {obex::kPut, 0, 0};
    if (number == 1) packet.insert(packet.end(), headers.begin(), headers.end());
    if (packet.size() + 3 >= maxPacket) return 0;  // the headers leave no room for the body
    int32_t room = static_cast<int32_t>(maxPacket - packet.size() - 3);
    int32_t chunk = std::min(room, length - sentBytes);
    bool rest = sentBytes + chunk == length;
    bool endHere = rest && !separateEnd;
    if (endHere) packet[0] = obex::kPutFinal;
    packet.push_back(endHere ? obex::kHdrEndOfBody : obex::kHdrBody);
    AppendU16(packet, static_cast<size_t>(chunk) + 3);
    packet.insert(packet.end(), data + sentBytes, data + sentBytes + chunk);
    PutU16(packet, 1, packet.size());
    dTrace(kTraceLevel, u"Sent: %d of %d - (%d bytes)\r\n", number, 0, static_cast<int>(packet.size()));
    if (!exchange(packet, &response)) return 0;
    dTrace(kTraceLevel, u"Ack: %d of %d - (%d bytes)\r\n", number, 0, response.length);
    sentBytes += chunk;
    if (endHere) return finalAnswer();
    if (response.code != obex::kContinue) return 0;
    if (rest) break;
  }
  std::vector<uint8_t> last = {obex::kPutFinal, 0x00, 0x06, obex::kHdrEndOfBody, 0x00, 0x03};
  if (!exchange(last, &response)) return 0;
  dTrace(kTraceLevel, u"Ack: Last Packet(%d bytes)\r\n", response.length);
  return finalAnswer();
}

int dObex::putNarrow(const char* name, const uint8_t* data, int32_t length, uint8_t** reply, int32_t* replyLength) {
  std::u16string wide;
  if (!Widen(name, wide)) return 0;
  return put(wide.c_str(), data, length, reply, replyLength);
}

void dObex::setMode(int32_t mode, PhonebookList* record) {
  mode_ = mode;
  if (mode == OBEX_MODE_STREAM && owner_) owner_->setObexTarget(record);
}

int dObex::cancel() {
  {
    std::lock_guard<std::mutex> lock(pauseMutex_);
    cancel_ = 1;
  }
  pauseCv_.notify_all();
  return 1;
}

void dObex::pauseUnlessCancelled(uint64_t ms) {
  // A request called off (by the user or a link that went) has nobody to
  // wait for, also when the call comes during the pause: a failed send may
  // be seen before the reader reports the link gone.
  std::unique_lock<std::mutex> lock(pauseMutex_);
  pausing_ = true;
  platform::Clock::WaitUntil(lock, pauseCv_, std::chrono::steady_clock::now() + platform::Clock::Real(ms),
                             [this] { return cancel_.load() != 0; });
  pausing_ = false;
}

dObex::VCardCallback dObex::setVCardCallback(VCardCallback callback) {
  VCardCallback previous = vcardCallback_;
  vcardCallback_ = callback;
  return previous;
}

void dObex::setSendFunction(SendFunction send) { send_ = send; }
void dObex::setEnterFunction(EnterFunction enter) { enter_ = enter; }
void dObex::setLeaveFunction(LeaveFunction leave) { leave_ = leave; }
