#pragma once
// CPhoneInterface: the one object through which the program reaches a
// phone. It loads the first driver library (Dorsan01 .. Dorsan19) whose
// driver accepts the settings, brackets every phone operation in a driver
// session and turns the program's calls into driver commands. The
// connection manager creates and owns it; the program calls its virtual
// operations only. The interface is header-only (every operation pure, the
// destructor inline), so the program, built without the library's code,
// still has its type information; the library's class is
// CPhoneInterfaceImpl.
//
// Results: 1 when the driver answered RES_OK, else 0; SendSms is 1 only on
// RES_SMS_SENT; SendAtCommand gives the DriverResult itself. Without a
// driver every operation answers its failure value and touches nothing.
#include <cstddef>
#include <cstdint>

#include "driverapi/DriverTypes.h"

class dObex;
class CIrmcSync;

class CPhoneInterface {
 public:
  CPhoneInterface() = default;
  CPhoneInterface(const CPhoneInterface&) = delete;
  CPhoneInterface& operator=(const CPhoneInterface&) = delete;

  // The port name is kept by pointer: it must outlive this object.
  virtual int Open(int32_t connectionType, const char16_t* portName, int connectNow) = 0;
  // 0 when another thread's operation still ran after the wait: the link
  // stays as it was.
  virtual int Close() = 0;
  virtual int Reopen() = 0;
  virtual void SetEventCallback(DriverEventCallback callback) = 0;
  virtual int BeginSession(int32_t sessionType, int32_t argument) = 0;
  virtual void EndSession() = 0;
  // The one operation for another thread: cancels the running command.
  virtual void Abort() = 0;
  // A session of a background read (the dialer's level poll) that gives
  // way: 0 at once while another thread's session runs or waits, and the
  // read it runs is aborted when another thread's session wants the phone.
  virtual int BeginSessionIfFree(int32_t sessionType, int32_t argument) = 0;
  virtual int Reserved8() = 0;
  virtual int Reserved9() = 0;
  virtual int Reserved10() = 0;
  virtual int Reserved11() = 0;
  virtual int Reserved12() = 0;
  virtual int GetPhonebookStatus(PhoneRequest* request) = 0;
  virtual int WriteLogo(PhoneRequest* request) = 0;
  virtual int ReadLogo(PhoneRequest* request) = 0;
  virtual int WritePhonebookEntry(PhoneRequest* request) = 0;
  virtual int ReadPhonebookEntry(PhoneRequest* request) = 0;
  // The whole memory named by the request's PhonebookList; the caller frees
  // the records (std::free) whatever the result.
  virtual int ReadPhonebookMemory(PhoneRequest* request, int32_t sessionArgument) = 0;
  virtual int GetOperator(PhoneRequest* request) = 0;
  virtual int Reserved20() = 0;
  virtual int ReadServiceCentre(PhoneRequest* request) = 0;
  virtual int WriteServiceCentre(PhoneRequest* request) = 0;
  virtual int Reserved23() = 0;
  virtual int Reserved24() = 0;
  virtual int Reserved25() = 0;
  virtual int Reserved26() = 0;
  virtual int ReadSms(PhoneRequest* request) = 0;
  // Every stored message appended to the request's SmsList; the caller frees
  // the records (std::free).
  virtual int ReadSmsList(PhoneRequest* request, int32_t sessionArgument) = 0;
  virtual int SendSms(PhoneRequest* request) = 0;
  virtual int GetSmsCount(PhoneRequest* request) = 0;
  virtual int DeleteSms(PhoneRequest* request) = 0;
  virtual int ReadRingtone(PhoneRequest* request) = 0;
  virtual int WriteRingtone(PhoneRequest* request) = 0;
  virtual int Dial(PhoneRequest* request) = 0;
  // Index word 0 hangs up, 1 answers.
  virtual int HangUpOrAnswer(PhoneRequest* request) = 0;
  // One raw AT command; reply (replySize bytes, may be null) receives the
  // answer lines, never beyond its size.
  virtual DriverResult SendAtCommand(const char* command, char* reply, size_t replySize, RawLineHook hook) = 0;
  virtual int EncodeSmartMessage(PhoneRequest* request, int32_t variant) = 0;
  virtual dObex* GetObexSession() = 0;
  virtual int Reserved39() = 0;
  virtual int Reserved40() = 0;
  // A new IrMC object the caller owns, or null.
  virtual CIrmcSync* CreateIrmcSync(int32_t unused) = 0;
  virtual int IsConnected() = 0;
  virtual ~CPhoneInterface() = default;
  // The status block of the profile: memory ranges and operator.
  virtual int ReadPhoneStatus() = 0;
};
