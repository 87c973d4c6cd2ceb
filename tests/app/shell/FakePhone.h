/*
 * Stands in for a phone and its settings in tests that must run without a device. The phone
 * appends session, close, reopen, abort and dial requests to one list, so a test can compare their
 * order, and gives fixed answers to the rest. The manager owns that phone and a profile and hands
 * out pointers to both. Tests steer the outcome through public fields, which must be set before
 * the code under test makes the call.
 */
#pragma once
// A phone interface that records what the program asks of it, and a
// connection manager that hands it out.
#include <string>
#include <vector>

#include "app/shell/CPhoneLink.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CConnectionManager.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/SerialPort.h"

class RecordingPhone : public CPhoneInterface {
 public:
  std::vector<std::string> calls;
  // Returned by BeginSession as it is; a refused session is still recorded in calls.
  int beginResult = 1;
  // Number from the latest Dial, or empty if the request or its phonebook record was null.
  std::string dialled;
  // Null until the program registers one; a test can then call it to play a driver event.
  DriverEventCallback callback = nullptr;

  int Open(int32_t, const char16_t*, int) override { return 1; }
  // As the phone interface does while another thread's operation keeps the
  // phone: close and reopen fail and say why.
  bool busy = false;
  int Close() override {
    // Recorded before busy is looked at, so refused attempts show up in the list too.
    calls.push_back("Close");
    return busy ? NoteBusy() : 1;
  }
  int Reopen() override {
    calls.push_back("Reopen");
    return busy ? NoteBusy() : 1;
  }
  // Returns 0, the failure result, so that Close and Reopen can pass it straight on.
  static int NoteBusy() {
    platform::NoteLinkFailure("/dev/ttyUSB0", "another operation is still using the phone",
                              "Wait until it has ended, then try again.");
    return 0;
  }
  void SetEventCallback(DriverEventCallback cb) override { callback = cb; }
  int BeginSession(int32_t type, int32_t arg) override {
    // BeginSession(2, 5) is recorded as "Begin 2 5".
    calls.push_back("Begin " + std::to_string(type) + " " + std::to_string(arg));
    return beginResult;
  }
  void EndSession() override { calls.push_back("End"); }
  void Abort() override { calls.push_back("Abort"); }
  int Dial(PhoneRequest* r) override {
    dialled = r && r->phonebookRecord ? r->phonebookRecord->number : "";
    calls.push_back("Dial");
    return 1;
  }
  int IsConnected() override { return 1; }

  // Recorded just like BeginSession, so the list does not tell the two apart, and busy has no
  // effect here.
  int BeginSessionIfFree(int32_t type, int32_t argument) override { return BeginSession(type, argument); }
  int Reserved8() override { return 0; }
  int Reserved9() override { return 0; }
  int Reserved10() override { return 0; }
  int Reserved11() override { return 0; }
  int Reserved12() override { return 0; }
  int GetPhonebookStatus(PhoneRequest*) override { return 0; }
  int WriteLogo(PhoneRequest*) override { return 0; }
  int ReadLogo(PhoneRequest*) override { return 0; }
  int WritePhonebookEntry(PhoneRequest*) override { return 0; }
  int ReadPhonebookEntry(PhoneRequest*) override { return 0; }
  int ReadPhonebookMemory(PhoneRequest*, int32_t) override { return 0; }
  int GetOperator(PhoneRequest*) override { return 0; }
  int Reserved20() override { return 0; }
  int ReadServiceCentre(PhoneRequest*) override { return 0; }
  int WriteServiceCentre(PhoneRequest*) override { return 0; }
  int Reserved23() override { return 0; }
  int Reserved24() override { return 0; }
  int Reserved25() override { return 0; }
  int Reserved26() override { return 0; }
  int ReadSms(PhoneRequest*) override { return 0; }
  int ReadSmsList(PhoneRequest*, int32_t) override { return 0; }
  int SendSms(PhoneRequest*) override { return 0; }
  int GetSmsCount(PhoneRequest*) override { return 0; }
  int DeleteSms(PhoneRequest*) override { return 0; }
  int ReadRingtone(PhoneRequest*) override { return 0; }
  int WriteRingtone(PhoneRequest*) override { return 0; }
  int HangUpOrAnswer(PhoneRequest*) override { return 0; }
  DriverResult SendAtCommand(const char*, char*, size_t, RawLineHook) override { return RES_NOT_CONNECTED; }
  int EncodeSmartMessage(PhoneRequest*, int32_t) override { return 0; }
  dObex* GetObexSession() override { return nullptr; }
  int Reserved39() override { return 0; }
  int Reserved40() override { return 0; }
  CIrmcSync* CreateIrmcSync(int32_t) override { return nullptr; }
  int ReadPhoneStatus() override { return 0; }
};

class FakeManager : public CConnectionManager {
 public:
  PhoneProfile profile{};
  // Owned by the manager and deleted in its destructor, so whoever takes it out must delete it and
  // leave null behind.
  RecordingPhone* phone = new RecordingPhone;
  int saves = 0;
  bool saveFails = false;
  ~FakeManager() override { delete phone; }
  int Load(const char16_t*) override { return 1; }
  int New(const char16_t*) override { return 0; }
  int Edit(int) override { return 1; }
  // Points at the member itself, so changes made by the program can be read directly from profile.
  PhoneProfile* GetProfile() override { return &profile; }
  CPhoneInterface* GetPhoneInterface() override { return phone; }
  // Failed saves are counted as well. A successful one returns the running count, which is at
  // least 1 and so differs from the failure result 0.
  int Save() override {
    ++saves;
    return saveFails ? 0 : saves;
  }
  int ShowAtCommandDialog() override { return 1; }
};

// Settings attached as the program attaches them, through a link and its
// manager, without a phone interface: for code that reads the current
// profile only.
struct AttachedProfile {
  CPhoneLink link;
  // Handed to the link in the constructor; this struct does not delete it.
  FakeManager* manager = new FakeManager;
  // Bound to the manager's own profile, so it has to be declared after manager, and edits through
  // it reach the attached settings.
  PhoneProfile& profile = manager->profile;

  explicit AttachedProfile(const PhoneProfile& settings = {}) {
    // Without the null below, the manager would hand out the deleted phone and delete it a second
    // time in its destructor.
    delete manager->phone;
    manager->phone = nullptr;
    // Copied in before the link attaches, so the settings are already in place at that moment.
    profile = settings;
    link.AdoptManager(manager);
    link.AttachProfile();
  }
};
