#include "tools/phonesim/ObexServer.h"

#include <openobex/obex.h>

#include <algorithm>
#include <cstring>

#include "platform/core/LeakCheck.h"
#include "tools/phonesim/IrmcStore.h"

namespace phonesim {
namespace {

// OpenOBEX's header names mix two enumerations, which C++20 frowns on.
constexpr uint8_t kHeaderApparam = 0x4C;
constexpr uint8_t kHeaderBody = 0x48;
constexpr uint8_t kHeaderBodyEnd = 0x49;
constexpr uint8_t kHeaderConnection = 0xCB;
constexpr uint8_t kHeaderLength = 0xC3;
constexpr uint8_t kHeaderName = 0x01;
constexpr uint8_t kHeaderTarget = 0x46;
constexpr uint8_t kHeaderWho = 0x4A;

constexpr char kIrmcTarget[] = "IRMC-SYNC";
constexpr uint32_t kConnectionId = 1;

const char* CommandName(uint8_t opcode) {
  switch (opcode & 0x7F) {
    case 0x00: return "OBEX:CONNECT";
    case 0x01: return "OBEX:DISCONNECT";
    case 0x02: return "OBEX:PUT";
    case 0x03: return "OBEX:GET";
    case 0x05: return "OBEX:SETPATH";
    case 0x7F: return "OBEX:ABORT";
    default: return "OBEX:OTHER";
  }
}

// A Name header's value: big-endian UTF-16, the terminator dropped; only
// the ASCII names of the object store matter.
std::string NameText(const uint8_t* bytes, uint32_t size) {
  std::string name;
  for (uint32_t i = 0; i + 1 < size; i += 2) {
    uint16_t unit = static_cast<uint16_t>((bytes[i] << 8) | bytes[i + 1]);
    if (unit == 0) break;
    name += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return name;
}

// Whether a request packet carries a Name header.
bool HasName(std::string_view packet) {
  size_t at = 3;
  while (at < packet.size()) {
    auto id = static_cast<uint8_t>(packet[at]);
    if (id == kHeaderName) return true;
    size_t size;
    switch (id & 0xC0) {
      case 0x80: size = 2; break;
      case 0xC0: size = 5; break;
      default:
        if (at + 3 > packet.size()) return false;
        size = (static_cast<uint8_t>(packet[at + 1]) << 8) | static_cast<uint8_t>(packet[at + 2]);
        if (size < 3) return false;
    }
    at += size;
  }
  return false;
}

}  // namespace

struct ObexServer::Handle {
  obex_t* obex = nullptr;
  std::string input;        // the packet OpenOBEX reads
  std::string* output = nullptr;
  std::string body;         // the object a GET streams out
  size_t sent = 0;          // bytes of it handed to OpenOBEX
  std::string params;
  ~Handle() {
    if (!obex) return;
    // A request cut off by a fault is dropped first; Cleanup leaves it.
    output = nullptr;
    OBEX_CancelRequest(obex, 0);
    OBEX_Cleanup(obex);
  }
};

namespace {

ObexServer::Step Done(size_t used) { return {used, true, false, 0}; }

int TransportConnect(obex_t*, void*) { return 1; }
int TransportDisconnect(obex_t*, void*) { return 1; }
int TransportListen(obex_t*, void*) { return 1; }
int TransportHandleInput(obex_t*, void*, int) { return 1; }

}  // namespace

ObexServer::ObexServer(PhoneState& state, FaultScript* faults) : state_(state), faults_(faults) { Restart(); }

ObexServer::~ObexServer() = default;

void ObexServer::Restart() {
  handle_ = std::make_unique<Handle>();
  handle_->obex = OBEX_Init(OBEX_TRANS_CUSTOM, &ObexServer::OnEvent, 0);
  if (!handle_->obex) return;
  OBEX_SetUserData(handle_->obex, this);
  obex_ctrans_t transport{};
  transport.connect = &TransportConnect;
  transport.disconnect = &TransportDisconnect;
  transport.listen = &TransportListen;
  transport.handleinput = &TransportHandleInput;
  transport.read = [](obex_t* h, void*, uint8_t* buf, int size) -> int {
    platform::OwnAllocations ours;
    auto* self = static_cast<ObexServer*>(OBEX_GetUserData(h));
    std::string& in = self->handle_->input;
    int n = std::min<int>(size, static_cast<int>(in.size()));
    std::memcpy(buf, in.data(), static_cast<size_t>(n));
    in.erase(0, static_cast<size_t>(n));
    return n;
  };
  transport.write = [](obex_t* h, void*, uint8_t* buf, int length) -> int {
    platform::OwnAllocations ours;
    auto* self = static_cast<ObexServer*>(OBEX_GetUserData(h));
    if (self->handle_->output) self->handle_->output->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(length));
    return length;
  };
  OBEX_RegisterCTransport(handle_->obex, &transport);
  // The phone's largest packet, both ways, as it announces in CONNECT.
  auto mtu = static_cast<uint16_t>(std::clamp(state_.irmc.packetSize, 255, kReceiveMtu));
  OBEX_SetTransportMTU(handle_->obex, mtu, mtu);
  OBEX_ServerRegister(handle_->obex, nullptr, 0);
}

ObexServer::Step ObexServer::Feed(std::string_view input, std::string& output) {
  size_t used = 0;
  // The LF of a switch command that ended in CR LF still belongs to the
  // command line, not to the first packet.
  if (atStart_ && pending_.empty()) {
    while (used < input.size() && input[used] == '\n') ++used;
    if (used < input.size()) atStart_ = false;
  }
  while (used < input.size()) {
    size_t take = input.size() - used;
    if (pending_.size() < 3) take = std::min(take, 3 - pending_.size());
    pending_.append(input.substr(used, take));
    used += take;
    if (pending_.size() < 3) break;
    size_t length = (static_cast<uint8_t>(pending_[1]) << 8) | static_cast<uint8_t>(pending_[2]);
    if (length < 3 || length > static_cast<size_t>(kReceiveMtu)) {
      // No OBEX packet (an AT command after a client gave up on OBEX):
      // the phone is back in command mode and reads these bytes as such.
      size_t notPacket = pending_.size();
      pending_.clear();
      return Done(used - std::min(used, notPacket));
    }
    if (pending_.size() < length) {
      size_t more = std::min(length - pending_.size(), input.size() - used);
      pending_.append(input.substr(used, more));
      used += more;
      if (pending_.size() < length) break;
    }
    std::string packet = std::move(pending_);
    pending_.clear();

    bool get = (static_cast<uint8_t>(packet[0]) & 0x7F) == 0x03;
    if (get && getContinues_ && state_.irmc.getNameRestarts && HasName(packet)) {
      // This phone takes a GET that names its object for a new request.
      Restart();
      disconnected_ = false;
    }
    Fault fault;
    bool hit = faults_ && faults_->Match(CommandName(static_cast<uint8_t>(packet[0])), &fault);
    if (hit && fault.kind == FaultKind::Silence) continue;
    std::string answer;
    if (!hit || fault.kind != FaultKind::Error) Serve(packet, answer);
    if (hit) {
      switch (fault.kind) {
        case FaultKind::Error:
          // The refusal ends the exchange; the server starts afresh.
          answer = {fault.bytes.empty() ? '\xC3' : fault.bytes[0], '\x00', '\x03'};
          Restart();
          disconnected_ = false;
          break;
        case FaultKind::ShortAnswer:
          answer.resize(std::min(answer.size(), fault.keepBytes));
          Restart();
          disconnected_ = false;
          break;
        case FaultKind::LinkDrop:
          answer.resize(std::min(answer.size(), fault.keepBytes));
          output += answer;
          return {used, true, true, fault.delayMs};
        default: break;
      }
    }
    getContinues_ = get && !answer.empty() && static_cast<uint8_t>(answer[0]) == 0x90;
    output += answer;
    if (disconnected_) {
      disconnected_ = false;
      Restart();
      return Done(used);
    }
  }
  return {used, false, false, 0};
}

void ObexServer::Serve(std::string_view packet, std::string& output) {
  if (!handle_->obex) return;
  handle_->input.assign(packet);
  handle_->output = &output;
  // OpenOBEX reads the packet, runs the request and writes its answer.
  for (int round = 0; round < 16; ++round) {
    int worked;
    {
      // OpenOBEX 1.7 loses a few bytes of its own for each body it receives.
      platform::ForeignAllocations openobex;
      worked = OBEX_Work(handle_->obex);
    }
    if (worked <= 0 && handle_->input.empty()) break;
  }
  handle_->output = nullptr;
}

void ObexServer::OnEvent(obex_t* handle, obex_object_t* object, int, int event, int command, int) {
  platform::OwnAllocations ours;
  auto* self = static_cast<ObexServer*>(OBEX_GetUserData(handle));
  switch (event) {
    case OBEX_EV_REQHINT:
      OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, OBEX_RSP_SUCCESS);
      break;

    case OBEX_EV_REQ:
      self->Request(object, command);
      break;
    case OBEX_EV_STREAMEMPTY: {
      Handle& h = *self->handle_;
      size_t chunk = std::min<size_t>(h.body.size() - h.sent, 4096);
      obex_headerdata_t data;
      data.bs = reinterpret_cast<const uint8_t*>(h.body.data() + h.sent);
      h.sent += chunk;
      OBEX_ObjectAddHeader(handle, object, kHeaderBody, data, static_cast<uint32_t>(chunk),
                           h.sent >= h.body.size() ? OBEX_FL_STREAM_DATAEND : OBEX_FL_STREAM_DATA);
      break;
    }
    case OBEX_EV_REQDONE:
      if (command == OBEX_CMD_DISCONNECT) self->disconnected_ = true;
      break;
    default: break;
  }
}

void ObexServer::Request(obex_object_t* object, int command) {
  obex_t* obex = handle_->obex;
  std::string name;
  std::optional<std::string> body;
  std::string appParams;
  bool irmcTarget = false;
  uint8_t id;
  obex_headerdata_t value;
  uint32_t size;
  while (OBEX_ObjectGetNextHeader(obex, object, &id, &value, &size)) {
    switch (id) {
      case kHeaderName: name = NameText(value.bs, size); break;
      case kHeaderBody:
      case kHeaderBodyEnd:
        if (!body) body.emplace();
        if (size) body->append(reinterpret_cast<const char*>(value.bs), size);
        break;
      case kHeaderApparam: appParams.assign(reinterpret_cast<const char*>(value.bs), size); break;
      case kHeaderTarget:
        irmcTarget = size == std::strlen(kIrmcTarget) && std::memcmp(value.bs, kIrmcTarget, size) == 0;
        break;
      default: break;
    }
  }
  IrmcStore store(state_);
  obex_headerdata_t header;
  switch (command) {
    case OBEX_CMD_CONNECT:
      if (irmcTarget) {
        header.bs = reinterpret_cast<const uint8_t*>(kIrmcTarget);
        OBEX_ObjectAddHeader(obex, object, kHeaderWho, header, static_cast<uint32_t>(std::strlen(kIrmcTarget)), 0);
        if (state_.irmc.connectionId) {
          header.bq4 = kConnectionId;
          OBEX_ObjectAddHeader(obex, object, kHeaderConnection, header, 4, 0);
        }
      }
      OBEX_ObjectSetRsp(object, OBEX_RSP_SUCCESS, OBEX_RSP_SUCCESS);
      break;
    case OBEX_CMD_DISCONNECT:
      OBEX_ObjectSetRsp(object, OBEX_RSP_SUCCESS, OBEX_RSP_SUCCESS);
      break;
    case OBEX_CMD_GET: {
      IrmcAnswer answer = store.Get(name);
      if (answer.length < 0 && answer.code == 0xA0 && state_.irmc.lengthHeader)
        answer.length = static_cast<int64_t>(answer.body.size());
      handle_->body = std::move(answer.body);
      handle_->sent = 0;
      if (answer.code == 0xA0 && answer.length >= 0) {
        header.bq4 = static_cast<uint32_t>(answer.length);
        OBEX_ObjectAddHeader(obex, object, kHeaderLength, header, 4, 0);
      }
      // Streamed, so that the last part goes as End-of-Body as phones send it.
      if (answer.code == 0xA0) {
        header.bs = nullptr;
        OBEX_ObjectAddHeader(obex, object, kHeaderBody, header, 0, OBEX_FL_STREAM_START);
      }
      OBEX_ObjectSetRsp(object, OBEX_RSP_CONTINUE, answer.code & 0x7F);
      break;
    }
    case OBEX_CMD_PUT: {
      IrmcAnswer answer = store.Put(name, body, appParams);
      handle_->params = std::move(answer.appParams);
      if (answer.code == 0xA0 && !handle_->params.empty()) {
        header.bs = reinterpret_cast<const uint8_t*>(handle_->params.data());
        OBEX_ObjectAddHeader(obex, object, kHeaderApparam, header, static_cast<uint32_t>(handle_->params.size()), 0);
      }
      OBEX_ObjectSetRsp(object, answer.code & 0x7F, answer.code & 0x7F);
      break;
    }
    default:
      OBEX_ObjectSetRsp(object, OBEX_RSP_NOT_IMPLEMENTED, OBEX_RSP_NOT_IMPLEMENTED);
      break;
  }
}

}  // namespace phonesim
