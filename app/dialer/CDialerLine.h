#pragma once
// The dialer's engine: the number being composed, the call state and every
// phone exchange of the dialer (dial, answer, hang up, operator name, signal
// and battery, key tones, network search and choice). The dialer window
// only forwards its buttons, timers and the phone's call messages here and
// carries out what the line asks of it through its Host.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/dialer/CCallLog.h"
#include "app/dialer/CContactNumbers.h"
#include "app/dialer/CDialPrefix.h"
#include "app/dialer/CDialerFlagSetting.h"
#include "app/common/CLastUsedNumbers.h"
#include "app/dialer/COperatorList.h"
#include "app/dialer/CSpeedDialList.h"
#include "app/shell/CGsmOperatorTable.h"
#include "app/shell/CPhoneClient.h"
#include "driverapi/DriverTypes.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"

class CPhoneInterface;
struct OperatorInfo;

enum DialerState : int32_t {
  DS_IDLE = 1,
  DS_TYPING = 2,
  DS_CALLING = 3,
  DS_HANDED_OVER = 4,
  DS_RINGING = 5,
  DS_TALKING_IN = 6,
  DS_TALKING_OUT = 7,
  DS_CONTACT = 8,
  DS_SPEED_DIAL = 9,
  DS_LAST_USED = 10,
  DS_SEARCH_IDLE = 11,
  DS_SEARCH_CONTACT = 12,
};

enum DialerCommandId : int {
  DC_DIGIT_0 = 100,
  DC_DIGIT_9 = 109,
  DC_STAR = 110,
  DC_HASH = 111,
  DC_CALL = 120,
  DC_END = 121,
  DC_BACKSPACE = 122,
  DC_CATEGORIES = 123,
  DC_PREVIOUS = 124,
  DC_NEXT = 125,
  DC_CONTACTS = 126,
  DC_REFRESH_OPERATOR = 800,
  DC_LAST_USED_ITEM = 3100,
  DC_CATEGORY_ITEM = 3200,
  DC_SPEED_DIAL_ITEM = 3300,
};

class CDialerLine : public CPhoneClient {
 public:
  static constexpr size_t kMaxDialChars = 48;  // the record's number field
  static constexpr const char16_t* kNoNetwork = u"No Network";
  // A ring not renewed for this long has rung out. Phones repeat RING every
  // 3 to 6 s; the wait also grows with the ring period seen.
  static constexpr uint64_t kRingTimeoutMs = 8000;
  // After a poll the phone did not answer, polls rest this long so a silent
  // phone does not hold up the window at every timer.
  static constexpr uint64_t kPollRestMs = 60000;

  // What the window does for the line; every operation has a quiet default.
  class Host {
   public:
    virtual ~Host() = default;
    virtual bool IsDataFileOpen() { return true; }
    virtual bool IsCurrentPage() { return true; }
    virtual bool IsInfraredLink() { return CDialerLine::IsInfraredLink(); }
    virtual void Beep() {}
    virtual void Click(int /*command*/) {}
    virtual void Repaint() {}
    // Runs fn once the display shows what Repaint asked for: work that the
    // tap's answer need not wait for.
    virtual void AfterRepaint(std::function<void()> fn) { fn(); }
    virtual void StartRingTone() {}
    virtual void StopRingTone() {}
    virtual void TalkTimer(bool /*running*/) {}
    // The question before dialling over infrared; true: go on.
    virtual bool ConfirmInfraredDial() { return true; }
    // The incoming-call question while the dialer is not in front; true
    // takes the user to the dialer, false rejects the call.
    virtual bool ConfirmIncomingCall(const platform::WString& /*name*/, const platform::WString& /*number*/) {
      return true;
    }
    // The headset's notice after the link was released; true: link again.
    virtual bool ConfirmHeadsetRelink() { return true; }
    // A call that could not reach the phone (no link, or it went).
    virtual void TellPhoneUnreached() {}
    // The call log's file could not be written (its path and the reason).
    virtual void TellCallLogNotSaved(const platform::WString& /*path*/, const std::string& /*reason*/) {}
    // A dial the phone refused, or a call that ended before it connected:
    // the words of CallEndText.
    virtual void TellCallNotMade(const platform::WString& /*text*/) {}
    virtual void ShowLastUsedMenu() {}
    virtual void ShowSpeedDialMenu() {}
    virtual void CloseContactsSearch() {}
    // Backspace while the contacts search is open: its edit loses a character.
    virtual void SearchBackspace() {}
    virtual bool IsContactsSearchOpen() { return false; }
    virtual void RequestOperatorRefresh() {}
    // The name of a number from the contacts (beyond the phone clients).
    virtual bool LookupContactName(const char16_t* /*number*/, platform::WString& /*name*/) { return false; }
  };

  CDialerLine();
  ~CDialerLine() override;
  CDialerLine(const CDialerLine&) = delete;
  CDialerLine& operator=(const CDialerLine&) = delete;

  void OnProfileChanged() override;

  void SetHost(Host* host) { m_pHost = host ? host : &m_quietHost; }

  void SetNumber(platform::WStringView number);
  const platform::WString& GetNumber() const { return m_number; }
  // count non-zero appends c (up to the dial field), 0 removes the last.
  void EditNumber(char16_t c, int count);
  void ClearNumber(int state);
  void SetState(int state) { m_nState = state; }
  int GetState() const { return m_nState; }
  void SetMode(int mode) { m_nMode = mode; }
  int GetMode() const { return m_nMode; }
  void SetCallerNumber(platform::WStringView number) { m_callerNumber = platform::WString(number); }
  const platform::WString& GetCallerNumber() const { return m_callerNumber; }
  const platform::WString& GetCallerName() const { return m_callerName; }
  void SetHandedOverName(platform::WStringView name) { m_handedOverName = platform::WString(name); }
  const platform::WString& GetOperatorName() const { return m_operatorName; }
  bool IsOperatorKnown() const { return m_bOperatorKnown != 0; }
  bool IsLinkReady() const { return m_bLinkReady != 0; }
  void SetLinkReady(bool ready) { m_bLinkReady = ready ? 1 : 0; }
  // The state that stands for idle now (11 while the contacts search shows).
  int IdleState() const;

  // Phone exchanges, each in a dial session. Dial: 1 when the phone took
  // the number, 0 when nothing was sent or it was refused. The call-state
  // machine runs Dial and the hang-up of a call being set up on its phone
  // worker, so the window answers meanwhile.
  int Dial();
  // A dial or hang-up is running on the phone worker.
  bool IsPhoneWorkBusy() const { return m_nPhoneJobs.load() > 0; }
  // The worker is bringing the link up for the dial or after the headset
  // ("Connecting").
  bool IsConnecting() const { return m_bConnecting.load(); }
  // A call taken by Call whose answer the phone worker still waits for.
  bool IsAnswering() const { return m_pAnswer != nullptr; }
  // A call ended by the user or the far end whose hang-up the phone worker
  // still has to make.
  bool IsHangingUp() const { return m_nHangUpsQueued.load() > 0; }
  int HangUp();
  int Answer();
  void Disconnect();
  void Connect();
  void RefreshOperator();
  // The same on the phone worker; the display is repainted once it is read.
  void RefreshOperatorBeside();
  // The signal (or battery) level asked on the phone worker; done gets it on
  // this thread (the last level known, or -1, when the phone is not asked).
  void PollLevelBeside(bool signal, std::function<void(int)> done);
  static int ParseBatteryReply(const char* text);
  static int ParseSignalReply(const char* text);
  bool SendKeyTone(char16_t key);
  // False when no search could be sent or the phone did not answer.
  bool SearchNetworks();
  bool SelectNetwork();
  static bool IsInfraredLink();

  // The call-state machine.
  void OnCommand(int command);
  void OnLongPressZero();
  void OnIncomingCall(const char* number);
  void OnCallConnected();
  // why: the CallEnd the phone gave, CALL_END_NONE when it named none
  // (phoneError: the +CME ERROR number that came with it).
  void OnCallEnded(int32_t why = 0, int32_t phoneError = 0);
  // The user's words for a call to number that did not come about (a
  // CallEnd and, for +CME ERROR, its number).
  static platform::WString CallEndText(platform::WStringView number, int32_t why, int32_t phoneError);
  // Busy, unanswered or cut: the network tried the call, so it was dialled.
  static bool CallReachedFarEnd(int32_t why);
  // The ring timer; true while the call still rings.
  bool OnRingTimer();
  // The talk time of the call in progress, from its start on the clock.
  uint32_t TalkSeconds() const;

  CContactNumbers& ContactNumbers() { return m_contactNumbers; }
  CLastUsedNumbers& LastUsedNumbers() { return m_lastUsed; }
  CSpeedDialList& SpeedDial() { return m_speedDial; }
  CDialPrefix& DialPrefix() { return m_prefix; }
  CHeadsetSetting& Headset() { return m_headset; }
  CKeyToneSetting& KeyTone() { return m_keyTone; }
  CCallLog& CallLog() { return m_callLog; }
  COperatorList& OperatorList() { return m_operators; }
  const std::vector<platform::WString>& CategoryNames();

 private:
  // Runs fn inside a dial session; false when there is no phone interface
  // or the session did not open.
  // givesWay: a background read, which another thread's session goes before.
  template <class Fn>
  bool InDialSession(int32_t argument, Fn fn, bool givesWay = false);
  bool LoadNetworkTable();
  bool ReadOperator(OperatorInfo& info, int& ok, bool givesWay);
  void TakeOperator(const OperatorInfo& info, int ok);
  platform::WString LookupCallerName(const platform::WString& number);
  bool ChooseDialTarget(platform::WString& name, platform::WString& number);
  void Call();
  void End();
  void HeadsetStep();
  void LogTalkTime(int type);
  void StartTalk();
  void StopTalk();
  bool PollsResting() const;
  struct LevelReply {
    char text[256] = {};
    DriverResult result = RES_NOT_CONNECTED;
  };
  // false with level the one to show when the phone is not to be asked now.
  bool MayPoll(bool signal, int& level) const;
  bool AskLevel(bool signal, LevelReply& reply);
  int TakeLevel(bool signal, bool opened, const LevelReply& reply);
  void RestPolls(int result);
  // The dial text of the current target; false when it is no dial string.
  bool DialText(platform::WString& text);
  // How the phone said a dial ended or was refused (CallEnd, +CME number).
  struct CallEnding {
    int32_t why = 0;
    int32_t phoneError = 0;
  };
  // aborted: the dial was sent and stopped before the phone answered it;
  // ending: why a dial that failed failed, when the phone said.
  int DialTextOnPhone(const platform::WString& text, bool& unreached, bool* aborted = nullptr,
                      CallEnding* ending = nullptr);
  // Runs job on the phone worker, after any job before it; done gets its
  // result on the user-interface thread.
  void RunPhoneJob(std::function<int()> job, std::function<void(int)> done);
  // A call being set up, logged once: when the phone took the number, it
  // connected, or the user ended it after the number went out.
  struct PendingDial {
    int old = 0;
    platform::WString name, number;
    platform::LocalTime start{};
    bool logged = false;
    CallEnding ending;
  };
  void LogDialled(PendingDial& dial);
  // A call being answered: its talk has begun on the display and the log.
  struct PendingAnswer {
    platform::LocalTime start{};
  };
  void OnAnswered(int answered, const std::shared_ptr<PendingAnswer>& answer);
  // Stops the answer in progress: the phone worker's wait ends, and the
  // hang-up goes after it.
  bool StopAnswer();
  void OnDialAnswered(int dialled, bool unreached, bool ended, PendingDial& dial, bool infrared);
  void JoinPhoneWorker();
  void QueueHangUp();

  class QuietHost : public Host {};
  QuietHost m_quietHost;
  Host* m_pHost = &m_quietHost;

  CContactNumbers m_contactNumbers;
  std::vector<platform::WString> m_categoryNames;
  int32_t m_bCategoriesLoaded = 0;
  CLastUsedNumbers m_lastUsed;
  CSpeedDialList m_speedDial;
  CDialPrefix m_prefix;
  CHeadsetSetting m_headset;
  CKeyToneSetting m_keyTone;
  int32_t m_bOperatorKnown = 0;
  platform::WString m_operatorName = kNoNetwork;
  int32_t m_bLinkReady = 0;
  int32_t m_bRefreshAsked = 0;
  platform::WString m_callerName;
  platform::WString m_callerNumber;
  platform::WString m_handedOverName;
  CCallLog m_callLog;
  COperatorList m_operators;
  int32_t m_nState = DS_IDLE;
  int32_t m_nMode = DS_IDLE;
  platform::WString m_number;
  // The last Dial failed for want of the phone, not by its refusal.
  bool m_bPhoneUnreached = false;
  int32_t m_callEnd = 0;     // the CallEnd of the last dial that failed
  int32_t m_callError = 0;   // and its +CME ERROR number
  // Call ends taken and the count posted when the last dial began: an end
  // posted before the dial (the phone dropping the call the user ended)
  // does not end the new call.
  uint32_t m_callEndsSeen = 0;
  uint32_t m_callEndsBeforeDial = 0;
  // The phone worker: the newest job's thread, which joins the one before.
  std::thread m_phoneWorker;
  std::atomic<int> m_nPhoneJobs{0};
  std::atomic<bool> m_bConnecting{false};
  // The user ended the call while its dial was still running.
  std::atomic<bool> m_bDialEnded{false};
  std::shared_ptr<PendingDial> m_pDial;
  std::shared_ptr<PendingAnswer> m_pAnswer;
  std::atomic<int> m_nHangUpsQueued{0};  // hang-ups the window has not yet seen made

  CGsmOperatorTable m_networkTable;
  int32_t m_bNetworkTableLoaded = 0;
  uint64_t m_ringTimeMs = 0;
  uint64_t m_ringPeriodMs = 0;
  uint64_t m_talkStartMs = 0;
  int32_t m_bTalking = 0;
  int32_t m_nSignal = -1;
  int32_t m_nBattery = -1;
  uint64_t m_pollRestUntilMs = 0;
};
