#include "phone/CPhoneInterfaceImpl.h"

#include "phone/SmartMessageLogo.h"
#include "phone/SmartMessageRingtone.h"

#include <cstdio>
#include <new>

#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "drivers/core/dTrace.h"
#include "phone/CDriverIrmcSync.h"
#include "phone/CIrdaIrmcSync.h"
#include "platform/core/Clock.h"
#include "platform/core/SerialPort.h"

namespace {
constexpr int kFirstDriverLibrary = 1;
constexpr int kLastDriverLibrary = 19;
// The longest another thread's session, close or reopen waits for the
// running session to end.
constexpr uint64_t kSessionWaitMs = 10000;
}  // namespace

// The handheld started its socket layer here for the IrDA IrMC client; Linux
// sockets need no start.
CPhoneInterfaceImpl::CPhoneInterfaceImpl(PhoneProfile* profile) : profile_(profile) {}

CPhoneInterfaceImpl::~CPhoneInterfaceImpl() {
  // The driver's object and code go with this one: a session that another
  // thread still runs inside the driver is ended and waited for.
  bool elsewhere;
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    elsewhere = sessionDepth_ > 0 && sessionOwner_ != std::this_thread::get_id();
  }
  if (elsewhere) Abort();
  while (!Close()) {
  }
  Unload();
}

void CPhoneInterfaceImpl::Unload() {
  // The object's code lives in the library: destroy it before unloading.
  delete driver_;
  driver_ = nullptr;
  module_.Close();
}

int CPhoneInterfaceImpl::Open(int32_t connectionType, const char16_t* portName, int connectNow) {
  // Never under another thread's session: the driver goes here.
  if (!TakeSession(Turn::WaitThroughAborts)) return 0;
  struct Release {
    CPhoneInterfaceImpl* self;
    ~Release() { self->ReleaseSession(); }
  } release{this};
  Unload();
  connectionType_ = connectionType;
  portName_ = portName;
  for (int i = kFirstDriverLibrary; i <= kLastDriverLibrary && !driver_; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Dorsan%02d", i);
    platform::DynamicLibrary library;
    if (!library.Open(platform::ModulePath(name))) continue;
    auto factory = reinterpret_cast<DriverFactory>(library.Symbol(kDriverFactoryName));
    if (!factory) continue;
    dPhone* candidate = factory(profile_);
    if (!candidate) continue;
    if (!candidate->acceptProfile()) {
      delete candidate;
      continue;
    }
    driver_ = candidate;
    module_ = std::move(library);
  }
  if (!driver_) return 0;
  dTrace(0, u"Using Dorsan_Mod\n");
  driver_->control(CTL_LOGGING, 1);
  if (!driver_->open(connectionType_, portName_)) return 0;
  // A driver takes the callback only once open (it lives in the engine).
  if (eventCallback_) driver_->control(CTL_SET_EVENT_CALLBACK, reinterpret_cast<intptr_t>(eventCallback_));
  // With the link kept up this first session only brings it up; it is never
  // ended.
  if (connectNow && !profile_->LinkOnDemand) return driver_->beginSession(SESSION_GENERAL, 0) ? 1 : 0;
  return 1;
}

int CPhoneInterfaceImpl::Close() {
  // Never under another thread's command, which runs inside the driver.
  if (!TakeSession(Turn::WaitThroughAborts)) return 0;
  if (driver_) driver_->close();
  ReleaseSession();
  return 1;
}

int CPhoneInterfaceImpl::Reopen() {
  if (!driver_ || retired_ || !TakeSession(Turn::Wait)) return 0;
  // A driver opens only from the closed state; closing first makes a reopen
  // of a link that is still open (or half open) work as well.
  driver_->close();
  int opened = driver_->open(connectionType_, portName_);
  if (opened && eventCallback_) driver_->control(CTL_SET_EVENT_CALLBACK, reinterpret_cast<intptr_t>(eventCallback_));
  ReleaseSession();
  return opened ? 1 : 0;
}

void CPhoneInterfaceImpl::SetEventCallback(DriverEventCallback callback) {
  eventCallback_ = callback;
  if (driver_) driver_->control(CTL_SET_EVENT_CALLBACK, reinterpret_cast<intptr_t>(callback));
}

bool CPhoneInterfaceImpl::TakeSession(Turn turn) {
  std::unique_lock<std::mutex> lock(sessionMutex_);
  const std::thread::id self = std::this_thread::get_id();
  if (sessionDepth_ > 0 && sessionOwner_ == self) {
    ++sessionDepth_;
    return true;
  }
  // A background read waits for nobody, nor goes before one who waits.
  if (turn == Turn::IfFree && (sessionDepth_ > 0 || sessionsWaiting_ > 0)) return false;
  if (sessionDepth_ > 0) {
    const uint64_t aborts = aborts_;
    ++sessionsWaiting_;
    // A background read gives way at once.
    if (sessionGivesWay_ && driver_) driver_->abort();
    platform::Clock::WaitFor(lock, sessionFree_, kSessionWaitMs, [&] {
      return sessionDepth_ == 0 || (turn == Turn::Wait && aborts_ != aborts);
    });
    --sessionsWaiting_;
    if (sessionDepth_ > 0) {
      // Not the user's abort: the other operation kept the phone the whole wait.
      if (turn != Turn::Wait || aborts_ == aborts)
        platform::NoteLinkFailure(portName_ ? platform::Utf16ToUtf8(portName_) : std::string(),
                                  "another operation is still using the phone",
                                  "Wait until it has ended, then try again.");
      return false;
    }
  }
  sessionOwner_ = self;
  sessionDepth_ = 1;
  sessionGivesWay_ = turn == Turn::IfFree;
  return true;
}

void CPhoneInterfaceImpl::ReleaseSession() {
  std::lock_guard<std::mutex> lock(sessionMutex_);
  if (sessionDepth_ == 0 || sessionOwner_ != std::this_thread::get_id()) return;
  if (--sessionDepth_ == 0) {
    sessionOwner_ = std::thread::id();
    sessionGivesWay_ = false;
    sessionFree_.notify_all();
  }
}

int CPhoneInterfaceImpl::BeginSession(int32_t sessionType, int32_t argument) {
  if (!driver_ || retired_ || !TakeSession(Turn::Wait)) return 0;
  return BeginTakenSession(sessionType, argument);
}

int CPhoneInterfaceImpl::BeginSessionIfFree(int32_t sessionType, int32_t argument) {
  if (!driver_ || retired_ || !TakeSession(Turn::IfFree)) return 0;
  return BeginTakenSession(sessionType, argument);
}

int CPhoneInterfaceImpl::BeginTakenSession(int32_t sessionType, int32_t argument) {
  aborted_ = false;
  // With link on demand the driver counts sessions and connects on the first.
  bool begun = driver_->beginSession(sessionType, argument) != 0;
  // The link dropped: reopen it once and try again, unless the user stopped
  // the wait.
  if (!begun && !profile_->LinkOnDemand && !aborted_ && Reopen())
    begun = driver_->beginSession(sessionType, argument) != 0;
  if (!begun) ReleaseSession();
  return begun ? 1 : 0;
}

void CPhoneInterfaceImpl::EndSession() {
  if (driver_) driver_->endSession();
  ReleaseSession();
}

void CPhoneInterfaceImpl::Abort() {
  aborted_ = true;
  {
    // Counted under the lock, so that a session waiting for its turn sees it.
    std::lock_guard<std::mutex> lock(sessionMutex_);
    ++aborts_;
    sessionFree_.notify_all();
  }
  if (driver_) driver_->abort();
}

void CPhoneInterfaceImpl::Retire() {
  retired_ = true;
  Abort();
  Close();
}

int CPhoneInterfaceImpl::Reserved8() { return 0; }
int CPhoneInterfaceImpl::Reserved9() { return 0; }
int CPhoneInterfaceImpl::Reserved10() { return 0; }
int CPhoneInterfaceImpl::Reserved11() { return 0; }
int CPhoneInterfaceImpl::Reserved12() { return 0; }
int CPhoneInterfaceImpl::Reserved20() { return 0; }
int CPhoneInterfaceImpl::Reserved23() { return 0; }
int CPhoneInterfaceImpl::Reserved24() { return 0; }
int CPhoneInterfaceImpl::Reserved25() { return 0; }
int CPhoneInterfaceImpl::Reserved26() { return 0; }
int CPhoneInterfaceImpl::Reserved39() { return 0; }
int CPhoneInterfaceImpl::Reserved40() { return 0; }

DriverResult CPhoneInterfaceImpl::Execute(DriverCommand command, PhoneRequest* request) {
  // Every command reads its records through the request.
  if (!driver_ || !request || retired_) return RES_NOT_CONNECTED;
  DriverResult r = driver_->execute(command, request);
  request->result = r;
  return r;
}

int CPhoneInterfaceImpl::Forward(DriverCommand command, PhoneRequest* request) {
  return Execute(command, request) == RES_OK ? 1 : 0;
}

int CPhoneInterfaceImpl::GetPhonebookStatus(PhoneRequest* request) { return Forward(CMD_PB_STATUS, request); }
int CPhoneInterfaceImpl::WriteLogo(PhoneRequest* request) { return Forward(CMD_WRITE_LOGO, request); }
int CPhoneInterfaceImpl::ReadLogo(PhoneRequest* request) { return Forward(CMD_READ_LOGO, request); }
int CPhoneInterfaceImpl::WritePhonebookEntry(PhoneRequest* request) { return Forward(CMD_PB_WRITE, request); }
int CPhoneInterfaceImpl::ReadPhonebookEntry(PhoneRequest* request) { return Forward(CMD_PB_READ, request); }
int CPhoneInterfaceImpl::GetOperator(PhoneRequest* request) { return Forward(CMD_GET_OPERATOR, request); }
int CPhoneInterfaceImpl::ReadServiceCentre(PhoneRequest* request) { return Forward(CMD_SMSC_READ, request); }
int CPhoneInterfaceImpl::WriteServiceCentre(PhoneRequest* request) { return Forward(CMD_SMSC_WRITE, request); }
int CPhoneInterfaceImpl::ReadSms(PhoneRequest* request) { return Forward(CMD_SMS_READ, request); }
int CPhoneInterfaceImpl::GetSmsCount(PhoneRequest* request) { return Forward(CMD_SMS_STATUS, request); }
int CPhoneInterfaceImpl::DeleteSms(PhoneRequest* request) { return Forward(CMD_SMS_DELETE, request); }
int CPhoneInterfaceImpl::ReadRingtone(PhoneRequest* request) { return Forward(CMD_READ_RINGTONE, request); }
int CPhoneInterfaceImpl::WriteRingtone(PhoneRequest* request) { return Forward(CMD_WRITE_RINGTONE, request); }
int CPhoneInterfaceImpl::Dial(PhoneRequest* request) { return Forward(CMD_DIAL, request); }

int CPhoneInterfaceImpl::SendSms(PhoneRequest* request) {
  return Execute(CMD_SMS_SEND, request) == RES_SMS_SENT ? 1 : 0;
}

int CPhoneInterfaceImpl::HangUpOrAnswer(PhoneRequest* request) {
  if (!request) return 0;
  if (request->index == 0) return Forward(CMD_HANGUP, request);
  if (request->index == 1) return Forward(CMD_ANSWER, request);
  return 0;
}

DriverResult CPhoneInterfaceImpl::SendAtCommand(const char* command, char* reply, size_t replySize, RawLineHook hook) {
  if (!driver_ || retired_) return RES_NOT_CONNECTED;
  // The size travels with the buffer, so the driver never writes past it.
  if (!reply) replySize = 0;
  return driver_->sendRawAT(command, replySize ? reply : nullptr, replySize, hook);
}

// Fills one message record per call (index 1 ring tone in variant 0 binary
// or 1 text, 2 logo, 3 picture message); a logo or picture of several parts
// keeps its place in partCounter. No driver command: the caller sends each
// filled record itself. 0 when the request names nothing encodable.
int CPhoneInterfaceImpl::EncodeSmartMessage(PhoneRequest* request, int32_t variant) {
  if (!request || !request->message) return 0;
  SmsRecord& message = *request->message;
  switch (request->index) {
    case 1: {
      if (!request->noteList || (variant != 0 && variant != 1)) return 0;
      RingtoneArray array;
      NoteListToRingtoneArray(*request->noteList, array);
      if (variant == 0) EncodeRingtoneSms(message, array);
      else EncodeTextRingtoneSms(message, array);
      return 1;
    }
    case 2:
      if (variant != 0 || !request->logo) return 0;
      if (request->logo->height == 14) return EncodeLogoSms(*request->logo, message);
      return EncodeMultipartLogoSms(*request->logo, message, request->partCounter ? nullptr : &request->partCounter);
    case 3:
      if (variant != 0 || !request->logo) return 0;
      return EncodePictureSms(*request->logo, message, request->partCounter ? nullptr : &request->partCounter);
    default:
      return 0;
  }
}

dObex* CPhoneInterfaceImpl::GetObexSession() {
  if (!driver_ || retired_) return nullptr;
  intptr_t session = 0;
  if (!driver_->control(CTL_GET_OBEX, reinterpret_cast<intptr_t>(&session))) return nullptr;
  return reinterpret_cast<dObex*>(session);
}

CIrmcSync* CPhoneInterfaceImpl::CreateIrmcSync(int32_t) {
  if (!profile_->IrmcCapable) return nullptr;
  CIrmcSync* sync = nullptr;
  if (profile_->IrmcViaDriver) {
    sync = new (std::nothrow) CDriverIrmcSync();
    if (sync) sync->Init(this);
  } else {
    auto* irda = new (std::nothrow) CIrdaIrmcSync();
    if (irda) {
      irda->Init(nullptr);
      // The connection the user set up: its port, or for Bluetooth the
      // rfcomm device bound to the phone's address and channel.
      platform::WStringView port(profile_->PortName, platform::TextLength(profile_->PortName, 16));
      if (auto device = platform::ResolvePortName(port)) irda->SetPort(*device);
    }
    sync = irda;
  }
  return sync;
}

int CPhoneInterfaceImpl::IsConnected() { return driver_ ? driver_->isConnected() : 0; }
