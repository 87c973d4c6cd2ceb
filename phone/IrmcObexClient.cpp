#include "phone/IrmcObexClient.h"

#include <bluetooth/bluetooth.h>
#include <fcntl.h>
#include <openobex/obex.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "drivers/core/dRegKey.h"
#include "platform/core/Clock.h"
#include "platform/core/LeakCheck.h"
#include "platform/core/Text.h"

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
constexpr const char16_t* kSettingsKey = u"SOFTWARE\\Kelto\\Dorsan\\IrMC";

std::string Setting(dRegKey& key, const char16_t* name) {
  char16_t* text = nullptr;
  std::string out;
  if (key.getString(name, &text) && text) out = platform::Utf16ToUtf8(text);
  delete[] text;
  return out;
}

// "00:11:22:33:44:55" into the reversed byte order BlueZ keeps.
bool BluetoothAddress(const std::string& text, bdaddr_t& out) {
  if (text.size() != 17) return false;
  for (int i = 0; i < 6; ++i) {
    unsigned value = 0;
    for (int j = 0; j < 2; ++j) {
      char c = text[static_cast<size_t>(i * 3 + j)];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) return false;
      value = value * 16 + static_cast<unsigned>(d);
    }
    if (i < 5 && text[static_cast<size_t>(i * 3 + 2)] != ':') return false;
    out.b[5 - i] = static_cast<uint8_t>(value);
  }
  return true;
}

int OpenDevice(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (S_ISSOCK(st.st_mode)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  if (::tcgetattr(fd, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
  }
  return fd;
}

void AppendName(obex_t* handle, obex_object_t* object, const char16_t* name) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; name && name[i]; ++i) {
    bytes.push_back(static_cast<uint8_t>(name[i] >> 8));
    bytes.push_back(static_cast<uint8_t>(name[i]));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  obex_headerdata_t value;
  value.bs = bytes.data();
  OBEX_ObjectAddHeader(handle, object, kHeaderName, value, static_cast<uint32_t>(bytes.size()), 0);
}

}  // namespace

IrmcObexClient::IrmcObexClient() = default;

IrmcObexClient::~IrmcObexClient() {
  CloseTransport();
  if (obex_) OBEX_Cleanup(obex_);
}

int IrmcObexClient::Create() {
  CloseTransport();
  if (obex_) OBEX_Cleanup(obex_);
  obex_ = nullptr;
  // The transport is chosen at connect time; OpenOBEX wants one now.
  return Init(OBEX_TRANS_FD) ? 1 : -1;
}

bool IrmcObexClient::Init(int transport) {
  obex_ = OBEX_Init(transport, &IrmcObexClient::OnEvent, 0);
  if (!obex_) return false;
  OBEX_SetUserData(obex_, this);
  OBEX_SetTransportMTU(obex_, kReceiveMtu, kReceiveMtu);
  return true;
}

bool IrmcObexClient::OpenTransport() {
  if (!obex_) return false;
  if (transportOpen_ && !linkLost_) return true;
  CloseTransport();
  linkLost_ = false;
  dRegKey key(kSettingsKey);
  std::string transport = Setting(key, u"Transport");
  if (transport.empty() && !port_.empty()) transport = "port";
  int result = -1;
  if (transport == "descriptor" || transport == "device" || transport == "port") {
    int fd = -1;
    if (transport == "descriptor") {
      uint32_t descriptor = UINT32_MAX;
      key.getDword(u"Descriptor", &descriptor);
      // A copy of our own, closed with the transport.
      if (descriptor < 0x10000) fd = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 3);
    } else {
      fd = OpenDevice(transport == "port" ? port_ : Setting(key, u"Device"));
    }
    if (fd < 0) return false;
    OBEX_Cleanup(obex_);
    if (!Init(OBEX_TRANS_FD)) {
      ::close(fd);
      return false;
    }
    result = FdOBEX_TransportSetup(obex_, fd, fd, 0);
    // OpenOBEX never closes a descriptor it was given.
    if (result < 0) ::close(fd);
    else fd_ = fd;
  } else {
    bdaddr_t any{};
    bdaddr_t peer{};
    uint32_t channel = 0;
    key.getDword(u"Channel", &channel);
    if (!BluetoothAddress(Setting(key, u"Address"), peer) || channel < 1 || channel > 30) return false;
    OBEX_Cleanup(obex_);
    if (!Init(OBEX_TRANS_BLUETOOTH)) return false;
    result = BtOBEX_TransportConnect(obex_, &any, &peer, static_cast<uint8_t>(channel));
  }
  transportOpen_ = result >= 0;
  return transportOpen_;
}

void IrmcObexClient::CloseTransport() {
  if (obex_ && transportOpen_) OBEX_TransportDisconnect(obex_);
  transportOpen_ = false;
  obexConnected_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void IrmcObexClient::SetStreaming(IrmcCardCallback callback) { streaming_ = callback; }

void IrmcObexClient::OnEvent(obex_t* handle, obex_object_t* object, int, int event, int command, int response) {
  platform::OwnAllocations ours;
  auto* self = static_cast<IrmcObexClient*>(OBEX_GetUserData(handle));
  if (!self) return;
  switch (event) {
    case OBEX_EV_REQDONE:
      self->RequestDone(object, command, response);
      break;
    case OBEX_EV_STREAMEMPTY: {
      size_t chunk = std::min<size_t>(self->putLength_ - self->putSent_, 4096);
      obex_headerdata_t data;
      data.bs = self->putData_ + self->putSent_;
      self->putSent_ += chunk;
      OBEX_ObjectAddHeader(handle, object, kHeaderBody, data, static_cast<uint32_t>(chunk),
                           self->putSent_ >= self->putLength_ ? OBEX_FL_STREAM_DATAEND : OBEX_FL_STREAM_DATA);
      break;
    }
    case OBEX_EV_LINKERR:
    case OBEX_EV_PARSEERR:
      self->done_ = true;
      self->success_ = false;
      self->obexConnected_ = false;
      self->linkLost_ = true;  // closed at the next connect
      break;
    case OBEX_EV_ABORT:
      self->done_ = true;
      self->success_ = false;
      break;
    case OBEX_EV_PROGRESS:
      ++self->packets_;
      break;
    default: break;
  }
}

void IrmcObexClient::RequestDone(obex_object_t* object, int command, int response) {
  lastResponse_ = static_cast<uint8_t>(response | 0x80);
  success_ = response == OBEX_RSP_SUCCESS;
  uint8_t id;
  obex_headerdata_t value;
  uint32_t size;
  switch (command) {
    case OBEX_CMD_CONNECT:
      if (success_) {
        connectionId_ = -1;
        who_.clear();
        while (OBEX_ObjectGetNextHeader(obex_, object, &id, &value, &size)) {
          if (id == kHeaderConnection) connectionId_ = value.bq4;
          if (id == kHeaderWho) who_.assign(reinterpret_cast<const char*>(value.bs), size);
        }
      }
      break;
    case OBEX_CMD_DISCONNECT:
      who_.clear();
      connectionId_ = -1;
      break;
    case OBEX_CMD_PUT:
      if (success_ && wantReply_) {
        while (OBEX_ObjectGetNextHeader(obex_, object, &id, &value, &size)) {
          if (id != kHeaderApparam) continue;
          reply_ = {kHeaderApparam, static_cast<uint8_t>((size + 3) >> 8), static_cast<uint8_t>(size + 3)};
          reply_.insert(reply_.end(), value.bs, value.bs + size);
        }
      }
      wantReply_ = false;
      break;
    case OBEX_CMD_GET:
      if (success_) {
        while (OBEX_ObjectGetNextHeader(obex_, object, &id, &value, &size)) {
          if (id == kHeaderLength && size == 4 && announced_ < 0) announced_ = value.bq4;
          if ((id == kHeaderBody || id == kHeaderBodyEnd) && size) body_.insert(body_.end(), value.bs, value.bs + size);
        }
        // More or less than the phone announced is no whole object; a
        // streamed phonebook that ends early is judged by its cards.
        if (streaming_ && announced_ >= 0 && static_cast<int64_t>(body_.size()) < announced_) {
          endedShort_ = true;
        } else if (announced_ >= 0 && static_cast<int64_t>(body_.size()) != announced_) {
          success_ = false;
          std::vector<uint8_t>().swap(body_);
        }
      }
      break;
    default: break;
  }
  done_ = true;
}

int IrmcObexClient::Wait() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(platform::Clock::RealTimeout(kRequestTimeoutMs)).count();
  OBEX_SetTimeout(obex_, ms > 0 ? ms : 1);
  int result = 1;
  while (!done_) {
    // OpenOBEX's descriptor transport reads without a limit: wait here.
    int fd = OBEX_GetFD(obex_);
    if (fd >= 0 && OBEX_GetDataDirection(obex_) == OBEX_DATA_IN) {
      pollfd input{fd, POLLIN, 0};
      int ready = ::poll(&input, 1, static_cast<int>(ms > 0 ? ms : 1));
      if (ready == 0) {
        OBEX_CancelRequest(obex_, 0);
        success_ = false;
        result = -1;
        break;
      }
    }
    {
      // OpenOBEX 1.7 loses a few bytes of its own for each body it receives.
      platform::ForeignAllocations openobex;
      result = OBEX_Work(obex_);
    }
    if (done_) break;
    if (packets_ > kMaxRequestPackets) {
      // No object of a phone takes that long (a phone that restarts its
      // object for ever): the peer's say-so is not enough to go on, and
      // what OpenOBEX gathered goes with the request.
      OBEX_CancelRequest(obex_, 1);
      success_ = false;
      result = -1;
      break;
    }
    if (result == 0) {
      // Nothing within the limit: the request is given up.
      OBEX_CancelRequest(obex_, 0);
      success_ = false;
      result = -1;
      break;
    }
    if (result < 0) {
      success_ = false;
      break;
    }
  }
  done_ = false;
  return result;
}

int IrmcObexClient::Run(obex_object_t* object) {
  packets_ = 0;
  if (OBEX_Request(obex_, object) < 0) {
    OBEX_ObjectDelete(obex_, object);
    return -1;
  }
  return Wait();
}

int IrmcObexClient::ConnectObex() {
  obex_object_t* object = OBEX_ObjectNew(obex_, OBEX_CMD_CONNECT);
  if (!object) return -1;
  obex_headerdata_t value;
  value.bs = reinterpret_cast<const uint8_t*>(kIrmcTarget);
  if (OBEX_ObjectAddHeader(obex_, object, kHeaderTarget, value, sizeof kIrmcTarget - 1, OBEX_FL_FIT_ONE_PACKET) < 0) {
    OBEX_ObjectDelete(obex_, object);
    return -1;
  }
  int result = Run(object);
  obexConnected_ = result > 0 && success_;
  return obexConnected_ ? 0 : -1;
}

int IrmcObexClient::DisconnectObex() {
  obexConnected_ = false;
  obex_object_t* object = OBEX_ObjectNew(obex_, OBEX_CMD_DISCONNECT);
  if (!object) return -1;
  int result = Run(object);
  return result > 0 && success_ ? 0 : -1;
}

int IrmcObexClient::Connect(int32_t& modeWord, int oneSession) {
  modeWord = oneSession;
  lastResponse_ = 0;
  // An open link is used on: a peer may serve one connection at a time.
  if (!OpenTransport()) return -1;
  if (!oneSession) {
    if (obexConnected_) DisconnectObex();
    return 0;
  }
  if (obexConnected_) return 0;
  return ConnectObex();
}

int IrmcObexClient::Disconnect(int32_t modeWord) {
  if (modeWord && obexConnected_ && !linkLost_) DisconnectObex();
  CloseTransport();
  return 0;
}

int IrmcObexClient::Get(int32_t modeWord, const char16_t* name, const uint8_t** out, int32_t* length) {
  lastResponse_ = 0;
  if (!obex_ || !transportOpen_ || linkLost_) return -1;
  if (!modeWord && ConnectObex() < 0) return -1;
  body_.clear();
  splitter_.Reset();
  splitter_.SetSink([this](const std::string& card) {
    if (streaming_) streaming_(card.c_str());
  });
  int result = -1;
  obex_object_t* object = OBEX_ObjectNew(obex_, OBEX_CMD_GET);
  if (object) {
    // The peer's connection id addresses the request, as OBEX asks.
    if (connectionId_ >= 0) {
      obex_headerdata_t value;
      value.bq4 = static_cast<uint32_t>(connectionId_);
      OBEX_ObjectAddHeader(obex_, object, kHeaderConnection, value, 4, 0);
    }
    AppendName(obex_, object, name);
    announced_ = -1;
    endedShort_ = false;
    result = Run(object);
  }
  // The cards go to the callback once the object is whole: a phonebook cut
  // short is never handed over as if it were complete.
  if (result > 0 && success_ && streaming_) splitter_.Feed(body_.data(), body_.size());
  bool ok = result > 0 && success_ && !(streaming_ && (splitter_.Failed() || splitter_.InsideCard()));
  if (!modeWord) DisconnectObex();
  if (!ok) {
    std::vector<uint8_t>().swap(body_);
    return -1;
  }
  if (!streaming_) {
    body_.push_back(0);
    if (out) *out = body_.data();
    if (length) *length = static_cast<int32_t>(body_.size() - 1);
  }
  return result;
}

int IrmcObexClient::Put(int32_t modeWord, const uint8_t* data, int32_t length, const char16_t* name, bool wantReply,
                        int64_t expectedCounter) {
  lastResponse_ = 0;
  reply_.clear();
  if (!obex_ || !transportOpen_ || linkLost_ || length < 0) return -1;
  if (!modeWord && ConnectObex() < 0) return -1;
  int result = -1;
  obex_object_t* object = OBEX_ObjectNew(obex_, OBEX_CMD_PUT);
  if (object) {
    obex_headerdata_t value;
    if (connectionId_ >= 0) {
      value.bq4 = static_cast<uint32_t>(connectionId_);
      OBEX_ObjectAddHeader(obex_, object, kHeaderConnection, value, 4, 0);
    }
    if (!who_.empty()) {
      value.bs = reinterpret_cast<const uint8_t*>(who_.data());
      OBEX_ObjectAddHeader(obex_, object, kHeaderWho, value, static_cast<uint32_t>(who_.size()), 0);
    }
    AppendName(obex_, object, name);
    if (expectedCounter >= 0 && length > 0) {
      value.bq4 = static_cast<uint32_t>(length);
      OBEX_ObjectAddHeader(obex_, object, kHeaderLength, value, 4, 0);
    }
    if (length > 0) {
      // Streamed, so that the data ends in an End-of-Body header: OpenOBEX
      // drops a Body header in a final packet.
      putData_ = data;
      putLength_ = static_cast<size_t>(length);
      putSent_ = 0;
      value.bs = nullptr;
      OBEX_ObjectAddHeader(obex_, object, kHeaderBody, value, 0, OBEX_FL_STREAM_START);
    }
    if (expectedCounter >= 0) {
      std::string digits = std::to_string(expectedCounter);
      std::vector<uint8_t> params = {0x11, static_cast<uint8_t>(digits.size())};
      params.insert(params.end(), digits.begin(), digits.end());
      if (length <= 0) params.insert(params.end(), {0x12, 0x00});  // hard delete
      value.bs = params.data();
      OBEX_ObjectAddHeader(obex_, object, kHeaderApparam, value, static_cast<uint32_t>(params.size()), 0);
    }
    wantReply_ = wantReply;
    result = Run(object);
  }
  bool ok = result > 0 && success_;
  if (!modeWord) DisconnectObex();
  return ok ? result : -1;
}
