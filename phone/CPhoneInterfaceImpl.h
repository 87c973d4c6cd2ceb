#pragma once
// The library's phone interface: driver search and loading, sessions with
// one retry, forwarding, and the whole-list and status reads.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "phone/CPhoneInterface.h"
#include "platform/core/DynamicLibrary.h"

class dPhone;
struct PhoneProfile;

class CPhoneInterfaceImpl final : public CPhoneInterface {
 public:
  // The profile is the connection manager's and outlives this object.
  explicit CPhoneInterfaceImpl(PhoneProfile* profile);
  ~CPhoneInterfaceImpl() override;

  int Open(int32_t connectionType, const char16_t* portName, int connectNow) override;
  int Close() override;
  int Reopen() override;
  void SetEventCallback(DriverEventCallback callback) override;
  DriverEventCallback EventCallback() const { return eventCallback_; }
  int BeginSession(int32_t sessionType, int32_t argument) override;
  void EndSession() override;
  void Abort() override;
  // For good: the link closes, a command in flight ends, and no session
  // begins again (a thread that still holds this interface gets "not
  // connected"). The object stays until its manager goes.
  void Retire();
  int BeginSessionIfFree(int32_t sessionType, int32_t argument) override;
  int Reserved8() override;
  int Reserved9() override;
  int Reserved10() override;
  int Reserved11() override;
  int Reserved12() override;
  int GetPhonebookStatus(PhoneRequest* request) override;
  int WriteLogo(PhoneRequest* request) override;
  int ReadLogo(PhoneRequest* request) override;
  int WritePhonebookEntry(PhoneRequest* request) override;
  int ReadPhonebookEntry(PhoneRequest* request) override;
  int ReadPhonebookMemory(PhoneRequest* request, int32_t sessionArgument) override;
  int GetOperator(PhoneRequest* request) override;
  int Reserved20() override;
  int ReadServiceCentre(PhoneRequest* request) override;
  int WriteServiceCentre(PhoneRequest* request) override;
  int Reserved23() override;
  int Reserved24() override;
  int Reserved25() override;
  int Reserved26() override;
  int ReadSms(PhoneRequest* request) override;
  int ReadSmsList(PhoneRequest* request, int32_t sessionArgument) override;
  int SendSms(PhoneRequest* request) override;
  int GetSmsCount(PhoneRequest* request) override;
  int DeleteSms(PhoneRequest* request) override;
  int ReadRingtone(PhoneRequest* request) override;
  int WriteRingtone(PhoneRequest* request) override;
  int Dial(PhoneRequest* request) override;
  int HangUpOrAnswer(PhoneRequest* request) override;
  DriverResult SendAtCommand(const char* command, char* reply, size_t replySize, RawLineHook hook) override;
  int EncodeSmartMessage(PhoneRequest* request, int32_t variant) override;
  dObex* GetObexSession() override;
  int Reserved39() override;
  int Reserved40() override;
  CIrmcSync* CreateIrmcSync(int32_t unused) override;
  int IsConnected() override;
  int ReadPhoneStatus() override;

 private:
  // Forwards one driver command; RES_NOT_CONNECTED without a driver.
  DriverResult Execute(DriverCommand command, PhoneRequest* request);
  int Forward(DriverCommand command, PhoneRequest* request);
  // Destroys the driver object, then unloads its library.
  void Unload();

  // The phone takes one exchange at a time, and the driver one thread: a
  // session (or a close, reopen or open) of another thread waits until the
  // running one has ended, for kSessionWaitMs at most, then fails with the
  // port's note that the phone is busy (never running over the other), and
  // a session gives up when the user aborts meanwhile. A session that gives way (ifFree) is
  // refused while another runs or waits, and is aborted when another
  // wants the phone. Sessions of one thread nest.
  enum class Turn { Wait, WaitThroughAborts, IfFree };
  bool TakeSession(Turn turn);
  void ReleaseSession();
  int BeginTakenSession(int32_t sessionType, int32_t argument);
  std::mutex sessionMutex_;
  std::condition_variable sessionFree_;
  std::thread::id sessionOwner_;
  int sessionDepth_ = 0;
  bool sessionGivesWay_ = false;
  int sessionsWaiting_ = 0;
  uint64_t aborts_ = 0;  // the user's aborts, counted under sessionMutex_

  dPhone* driver_ = nullptr;
  PhoneProfile* profile_;
  platform::DynamicLibrary module_;
  int32_t connectionType_ = 0;
  const char16_t* portName_ = nullptr;
  DriverEventCallback eventCallback_ = nullptr;
  // An abort since the session began: the session gives up, not reopens.
  std::atomic<bool> aborted_{false};
  std::atomic<bool> retired_{false};
};
