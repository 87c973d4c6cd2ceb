#include "app/dialer/CDialerLine.h"

#include <algorithm>
#include <cstring>

#include "app/dialer/DialerStrings.h"
#include "app/dialer/NetworkCodes.h"
#include "app/common/CCategoryDb.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CSyncProgressDlg.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/NumberCleanup.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "drivers/core/FinalResult.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Clock.h"
#include "platform/core/Power.h"
#include "platform/core/Thread.h"
#include "platform/ui/Window.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr const char16_t* kNetworkTablePath = u"\\Windows\\GSM_country.txt";

uint64_t Now() { return platform::Clock::TickCount64(); }

int CurrentModel() { return g_pProfile ? g_pProfile->ProfileID : 0; }

bool InCall(int state) {
  return state == DS_CALLING || state == DS_RINGING || state == DS_TALKING_IN || state == DS_TALKING_OUT;
}

char16_t KeyOf(int command) {
  if (command >= DC_DIGIT_0 && command <= DC_DIGIT_9) return static_cast<char16_t>(u'0' + (command - DC_DIGIT_0));
  if (command == DC_STAR) return u'*';
  if (command == DC_HASH) return u'#';
  return 0;
}

WString Widen(const char* text) {
  WString out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

}  // namespace

CDialerLine::CDialerLine() : m_callEndsSeen(g_nCallEndsPosted.load()), m_callEndsBeforeDial(m_callEndsSeen) {
  AddDialerStrings();
  m_callLog.OnSaveFailed([this] { m_pHost->TellCallLogNotSaved(m_callLog.Path(), m_callLog.LastSaveFailure()); });
}

CDialerLine::~CDialerLine() {
  if (m_nPhoneJobs.load() > 0)
    if (CPhoneInterface* phone = g_pPhone) phone->Abort();
  JoinPhoneWorker();
}

void CDialerLine::JoinPhoneWorker() {
  if (!m_phoneWorker.joinable()) return;
  // The worker's hand-over to this thread is refused while it waits here.
  ui::WaitForWorker([this] { return m_nPhoneJobs.load() == 0; });
  m_phoneWorker.join();
}

void CDialerLine::RunPhoneJob(std::function<int()> job, std::function<void(int)> done) {
  ++m_nPhoneJobs;
  auto before = std::make_shared<std::thread>(std::move(m_phoneWorker));
  m_phoneWorker = platform::StartThread("DialerPhone", [this, before, job = std::move(job), done = std::move(done)] {
    if (before->joinable()) before->join();
    int result = job();
    // The result goes to the user-interface thread; a line that is being
    // destroyed refuses it, and then nothing is left to tell.
    ui::CallOnUiThread(
        [&]() -> intptr_t {
          done(result);
          return 0;
        },
        0);
    --m_nPhoneJobs;
  });
}

template <class Fn>
bool CDialerLine::InDialSession(int32_t argument, Fn fn, bool givesWay) {
  CPhoneInterface* phone = g_pPhone;
  if (!phone) return false;
  if (!(givesWay ? phone->BeginSessionIfFree(SESSION_DIAL, argument) : phone->BeginSession(SESSION_DIAL, argument)))
    return false;
  fn(*phone);
  phone->EndSession();
  return true;
}

int CDialerLine::IdleState() const {
  // A call made or taken from the contacts search ends back in the search.
  bool search = m_nState == DS_SEARCH_IDLE || m_nState == DS_SEARCH_CONTACT || m_pHost->IsContactsSearchOpen();
  return search ? DS_SEARCH_IDLE : DS_IDLE;
}

void CDialerLine::SetNumber(WStringView number) {
  m_number = WString(number.substr(0, std::min(number.size(), kMaxDialChars)));
}

void CDialerLine::EditNumber(char16_t c, int count) {
  if (count) {
    if (m_number.size() < kMaxDialChars) m_number.push_back(c);
  } else if (!m_number.empty()) {
    m_number.pop_back();
  }
}

void CDialerLine::ClearNumber(int state) {
  if (state == DS_IDLE || state == DS_SEARCH_IDLE) m_number.clear();
}

bool CDialerLine::IsInfraredLink() {
  return g_pPhoneLink ? g_pPhoneLink->HasCapability(CAP_INFRARED) != 0 : false;
}

void CDialerLine::OnProfileChanged() {
  CPhoneClient::OnProfileChanged();
  bool infrared = m_pHost->IsInfraredLink();
  if (!infrared && m_pHost->IsCurrentPage() && !m_bRefreshAsked) {
    m_bRefreshAsked = 1;
    m_pHost->RequestOperatorRefresh();
  }
  m_bLinkReady = 1;
  if (infrared && g_pProfile) {
    std::string code(g_pProfile->OperatorCode, strnlen(g_pProfile->OperatorCode, sizeof g_pProfile->OperatorCode));
    WString name;
    m_operatorName = LoadNetworkTable() && LookupNetworkName(m_networkTable, OperatorTextKey(code, CurrentModel()), name)
                         ? name
                         : WString(kNoNetwork);
    if (m_pHost->IsCurrentPage()) m_pHost->Repaint();
  }
}

const std::vector<WString>& CDialerLine::CategoryNames() {
  if (!m_bCategoriesLoaded) {
    m_bCategoriesLoaded = 1;
    m_categoryNames.push_back(LoadText(kTextAllCategories));
    CCategoryDb db;
    db.Begin();
    WString name;
    while (db.ReadNext(name)) m_categoryNames.push_back(name);
  }
  return m_categoryNames;
}

// ---------------------------------------------------------------------------
// Phone exchanges

bool CDialerLine::DialText(WString& text) {
  if (m_nMode == DS_CONTACT || m_nMode == DS_SEARCH_CONTACT) {
    if (const ContactNumberEntry* e = m_contactNumbers.GetCurrent()) {
      WString cleaned;
      if (theUiHelper)
        theUiHelper->ApplyRemoveX(e->number, cleaned);
      else
        cleaned = KeepNumberChars(e->number);
      m_number = cleaned;
    }
  }
  text = m_prefix.Apply(m_number);
  // The text becomes an AT command's dial string: only dial characters, and
  // never cut to the field (a cut number calls someone else).
  return !text.empty() && text.size() <= kMaxDialChars && IsDialString(text);
}

int CDialerLine::DialTextOnPhone(const WString& text, bool& unreached, bool* aborted, CallEnding* ending) {
  PhonebookRecord record{};
  for (size_t i = 0; i < text.size(); ++i) record.number[i] = static_cast<char>(text[i]);
  PhoneRequest request{};
  request.phonebookRecord = &record;
  request.index = 0;
  int result = 0;
  bool connected = false;
  CPhoneInterface* phone = g_pPhone;
  // The display may say "Connecting" since the tap, although another job
  // brought the link up meanwhile: it is told either way.
  const bool said = m_bConnecting.exchange(phone && !phone->IsConnected());
  bool session = phone && phone->BeginSession(SESSION_DIAL, static_cast<int32_t>(text.size() + 1));
  if ((m_bConnecting.exchange(false) || said) && !ui::IsUiThread())
    // The display said "Connecting": it says "Calling" now.
    ui::CallOnUiThread(
        [this]() -> intptr_t {
          if (m_nState == DS_CALLING) m_pHost->Repaint();
          return 0;
        },
        0);
  if (session) {
    // Whatever the dial answers is its result: at once, or once the phone
    // told how the call went.
    result = phone->Dial(&request);
    if (aborted) *aborted = request.result == RES_ABORTED;
    if (!result && ending) *ending = {request.callEnd, request.phoneError};
    connected = phone->IsConnected() != 0;
    phone->EndSession();
  }
  unreached = !result && (!session || !connected);
  return result;
}

int CDialerLine::Dial() {
  m_bPhoneUnreached = false;
  m_callEnd = CALL_END_NONE;
  m_callError = 0;
  WString text;
  if (!DialText(text)) return 0;
  bool unreached = false;
  CallEnding ending;
  int result = DialTextOnPhone(text, unreached, nullptr, &ending);
  m_bPhoneUnreached = unreached;
  m_callEnd = ending.why;
  m_callError = ending.phoneError;
  return result;
}

int CDialerLine::HangUp() {
  int result = 0;
  InDialSession(0, [&](CPhoneInterface& p) {
    PhoneRequest request{};
    request.index = 0;
    result = p.HangUpOrAnswer(&request);
  });
  return result;
}

void CDialerLine::QueueHangUp() {
  // The window never waits for the phone: the hang-up goes to the worker
  // (after any job there), the call counts as ended, and the display says
  // "Hanging up..." until the phone had it.
  ++m_nHangUpsQueued;
  RunPhoneJob(
      [this] {
        int result = HangUp();
        // Counted down on the user-interface thread, behind the message of
        // any ring the phone sent before it had the hang-up: that ring is of
        // the call just ended and asks nothing. A refused hand-over counts
        // down here, so that it never stays up.
        if (!ui::CallOnUiThread(
                [this]() -> intptr_t {
                  --m_nHangUpsQueued;
                  return 1;
                },
                0))
          --m_nHangUpsQueued;
        return result;
      },
      [this](int) { m_pHost->Repaint(); });
}

int CDialerLine::Answer() {
  int result = 0;
  InDialSession(0, [&](CPhoneInterface& p) {
    PhoneRequest request{};
    request.index = 1;
    result = p.HangUpOrAnswer(&request);
  });
  return result;
}

void CDialerLine::Disconnect() {
  if (g_pPhone) g_pPhone->Close();
}

void CDialerLine::Connect() {
  if (g_pPhone) g_pPhone->Reopen();
}

bool CDialerLine::LoadNetworkTable() {
  if (!m_bNetworkTableLoaded && m_networkTable.Load(kNetworkTablePath, nullptr)) m_bNetworkTableLoaded = 1;
  return m_bNetworkTableLoaded != 0;
}

// The phone's operator, asked twice a second apart; false when the
// session did not open.
bool CDialerLine::ReadOperator(OperatorInfo& info, int& ok, bool givesWay) {
  return InDialSession(0, [&](CPhoneInterface& p) {
    PhoneRequest request{};
    request.operatorInfo = &info;
    ok = p.GetOperator(&request);
    // Given up for another's session: it is not asked again.
    if (!ok && request.result != RES_ABORTED) {
      platform::Clock::Sleep(1000);
      info = OperatorInfo{};
      request = PhoneRequest{};
      request.operatorInfo = &info;
      ok = p.GetOperator(&request);
    }
  }, givesWay);
}

void CDialerLine::TakeOperator(const OperatorInfo& info, int ok) {
  if (!ok) {
    m_operatorName = kNoNetwork;
    return;
  }
  std::string code(info.code, strnlen(info.code, sizeof info.code));
  WString name;
  if (LoadNetworkTable() && LookupNetworkName(m_networkTable, OperatorTextKey(code, CurrentModel()), name)) {
    m_operatorName = name;
    m_bOperatorKnown = 1;
  } else {
    m_operatorName = kNoNetwork;
  }
}

void CDialerLine::RefreshOperator() {
  if (!g_pPhone) {
    m_operatorName = kNoNetwork;
    return;
  }
  OperatorInfo info{};
  int ok = 0;
  if (ReadOperator(info, ok, false)) TakeOperator(info, ok);
}

void CDialerLine::RefreshOperatorBeside() {
  if (!g_pPhone) {
    m_operatorName = kNoNetwork;
    m_pHost->Repaint();
    return;
  }
  struct Read {
    OperatorInfo info{};
    int ok = 0;
    bool opened = false;
  };
  auto read = std::make_shared<Read>();
  RunPhoneJob(
      [this, read] {
        // A background read: a sync or transfer that wants the phone goes first.
        read->opened = ReadOperator(read->info, read->ok, true);
        return 0;
      },
      [this, read](int) {
        if (read->opened) TakeOperator(read->info, read->ok);
        m_pHost->Repaint();
      });
}

bool CDialerLine::PollsResting() const { return m_pollRestUntilMs && Now() < m_pollRestUntilMs; }

void CDialerLine::RestPolls(int result) {
  m_pollRestUntilMs = result == RES_TIMEOUT ? Now() + kPollRestMs : 0;
}

int CDialerLine::ParseSignalReply(const char* text) {
  if (!text || std::strstr(text, "ERROR") || std::strstr(text, "error")) return -1;
  long rssi = 0;
  bool digits = false;
  for (const char* p = text; *p && *p != ','; ++p)
    if (*p >= '0' && *p <= '9') {
      digits = true;
      if (rssi < 1000) rssi = rssi * 10 + (*p - '0');
    }
  if (!digits) return -1;  // no answer is no reading, not "no signal"
  if (rssi <= 1 || rssi == 99) return 0;
  if (rssi <= 9) return 1;
  if (rssi <= 14) return 2;
  if (rssi <= 20) return 3;
  return 4;
}

bool CDialerLine::MayPoll(bool signal, int& level) const {
  level = -1;
  if (signal ? !m_bLinkReady || !m_bOperatorKnown : !g_pPhone) return false;
  // No poll while a call is set up or in progress: the poll's own answers
  // would be mixed with the call's progress; none beside another phone job
  // (the dialer's worker, a sync's or a transfer's): the phone takes one
  // exchange at a time.
  if (InCall(m_nState) || IsPhoneWorkBusy() || CSyncProgressDlg::RunningJobs() > 0) {
    level = signal ? m_nSignal : m_nBattery;
    return false;
  }
  return !PollsResting();
}

bool CDialerLine::AskLevel(bool signal, LevelReply& reply) {
  // The poll gives way to any other session: skipped while one runs or
  // waits, given up when one wants the phone.
  return InDialSession(0, [&](CPhoneInterface& p) {
    reply.result = p.SendAtCommand(signal ? "AT+CSQ" : "AT+CBC", reply.text, sizeof reply.text, nullptr);
  }, true);
}

int CDialerLine::TakeLevel(bool signal, bool opened, const LevelReply& reply) {
  if (!opened) return -1;
  // Given up for another session: the level shown stays.
  if (reply.result == RES_ABORTED) return signal ? m_nSignal : m_nBattery;
  RestPolls(reply.result);
  if (signal)
    return m_nSignal = reply.result == RES_OK || reply.result == RES_ERROR ? ParseSignalReply(reply.text) : -1;
  return m_nBattery = reply.result == RES_OK ? ParseBatteryReply(reply.text) : -1;
}

void CDialerLine::PollLevelBeside(bool signal, std::function<void(int)> done) {
  int level = -1;
  if (!MayPoll(signal, level)) {
    done(level);
    return;
  }
  auto reply = std::make_shared<LevelReply>();
  auto opened = std::make_shared<bool>(false);
  RunPhoneJob(
      [this, signal, reply, opened] {
        *opened = AskLevel(signal, *reply);
        return 0;
      },
      [this, signal, reply, opened, done = std::move(done)](int) { done(TakeLevel(signal, *opened, *reply)); });
}

int CDialerLine::ParseBatteryReply(const char* text) {
  if (!text) return -1;
  const char* comma = std::strchr(text, ',');
  if (!comma) return -1;
  const char* p = comma + 1;
  while (*p && (*p < '0' || *p > '9')) ++p;
  if (!*p) return -1;
  long n = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (n < 1000) n = n * 10 + (*p - '0');
  if (n < 1 || n > 100) n = platform::MainBatteryPercent();
  if (n < 0) return -1;
  if (n == 100) return 4;
  return n / 20 <= 4 ? static_cast<int>(n / 20) : -1;
}

bool CDialerLine::SendKeyTone(char16_t key) {
  bool valid = (key >= u'0' && key <= u'9') || key == u'*' || key == u'#';
  // A tone while the dial still waits has no call to go to.
  if (!valid || IsPhoneWorkBusy()) return false;
  int model = CurrentModel();
  std::string command = model >= 500 && model <= 509 ? std::string("AT+CKPD=\"") + static_cast<char>(key) + "\""
                                                     : std::string("AT+VTS=") + static_cast<char>(key);
  char reply[128] = {};
  DriverResult result = RES_NOT_CONNECTED;
  InDialSession(0, [&](CPhoneInterface& p) { result = p.SendAtCommand(command.c_str(), reply, sizeof reply, nullptr); });
  return result == RES_OK;
}

bool CDialerLine::SearchNetworks() {
  std::vector<char> reply(1024, 0);
  DriverResult result = RES_NOT_CONNECTED;
  if (!InDialSession(0, [&](CPhoneInterface& p) {
        result = p.SendAtCommand("AT+COPS=?", reply.data(), reply.size(), nullptr);
      }))
    return false;
  if (result != RES_OK) return false;  // the earlier result stays
  LoadNetworkTable();
  m_operators.Parse(std::string_view(reply.data()), CurrentModel(), m_bNetworkTableLoaded ? &m_networkTable : nullptr);
  return true;
}

bool CDialerLine::SelectNetwork() {
  const OperatorEntry* e = m_operators.GetChosenEntry();
  if (!e) return false;
  // The code comes from the phone's reply: only digits go into the command.
  const WString& code = e->numericCode;
  if (code.empty() || code.size() > 127 ||
      !std::all_of(code.begin(), code.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
    return false;
  std::string command = "AT+COPS=4,2,\"";
  for (char16_t c : code) command.push_back(static_cast<char>(c));
  command += "\"";
  char reply[128] = {};
  DriverResult result = RES_NOT_CONNECTED;
  InDialSession(0, [&](CPhoneInterface& p) { result = p.SendAtCommand(command.c_str(), reply, sizeof reply, nullptr); });
  return result == RES_OK;
}

// ---------------------------------------------------------------------------
// The call-state machine

WString CDialerLine::LookupCallerName(const WString& number) {
  WString name;
  if (g_pPhoneLink && g_pPhoneLink->GetNameForNumber(name, number.c_str())) return name;
  if (m_pHost->LookupContactName(number.c_str(), name)) return name;
  return {};
}

uint32_t CDialerLine::TalkSeconds() const {
  return m_bTalking ? static_cast<uint32_t>((Now() - m_talkStartMs) / 1000) : 0;
}

void CDialerLine::StartTalk() {
  m_talkStartMs = Now();
  m_bTalking = 1;
  m_pHost->TalkTimer(true);
}

void CDialerLine::StopTalk() {
  if (m_bTalking) m_pHost->TalkTimer(false);
}

void CDialerLine::LogTalkTime(int type) {
  m_callLog.SetDuration(type, m_bTalking ? FormatTalkTime(TalkSeconds()) : WString());
  m_bTalking = 0;
}

bool CDialerLine::ChooseDialTarget(WString& name, WString& number) {
  switch (m_nState) {
    case DS_TYPING:
      number = m_number;
      name = LookupCallerName(number);
      return true;
    case DS_HANDED_OVER:
      name = m_handedOverName;
      number = m_number;
      return true;
    case DS_CONTACT:
    case DS_SEARCH_CONTACT:
      name = m_contactNumbers.GetDisplayName();
      if (const ContactNumberEntry* e = m_contactNumbers.GetCurrent()) number = e->number;
      return true;
    case DS_SPEED_DIAL:
      if (const CSpeedDialList::Entry* e = m_speedDial.GetCurrent()) {
        name = e->name;
        number = e->number;
      }
      return true;
    case DS_LAST_USED:
      name = m_lastUsed.GetName(m_lastUsed.GetCurrent());
      number = m_lastUsed.GetNumber(m_lastUsed.GetCurrent());
      return true;
    default:
      return false;
  }
}

void CDialerLine::HeadsetStep() {
  if (!m_headset.Get()) return;
  // The link is released and opened again on the phone worker; only the
  // notice waits here, and the display says when the link comes back.
  RunPhoneJob(
      [this] {
        Disconnect();
        return 0;
      },
      [this](int) {
        const bool relink = m_pHost->ConfirmHeadsetRelink();
        m_nState = IdleState();
        ClearNumber(m_nState);
        if (relink) {
          m_bConnecting = true;
          RunPhoneJob(
              [this] {
                Connect();
                m_bConnecting = false;
                return 0;
              },
              [this](int) { m_pHost->Repaint(); });
        }
        m_pHost->Repaint();
      });
}

void CDialerLine::Call() {
  int old = m_nState;
  switch (old) {
    case DS_IDLE:
      m_pHost->Beep();
      m_lastUsed.Load();
      if (m_lastUsed.GetCount() > 0) m_pHost->ShowLastUsedMenu();
      return;
    case DS_TYPING:
    case DS_HANDED_OVER:
    case DS_CONTACT:
    case DS_SPEED_DIAL:
    case DS_LAST_USED:
    case DS_SEARCH_CONTACT:
      break;
    case DS_RINGING: {
      m_pHost->StopRingTone();
      m_pHost->Beep();
      // The call is taken at the tap; the phone worker waits for the phone's
      // answer while the display says so, and End stops it at once.
      auto answer = std::make_shared<PendingAnswer>(PendingAnswer{platform::Clock::Now()});
      m_callLog.Add(CALL_RECEIVED, m_callerName, m_callerNumber, answer->start, u"");
      StartTalk();
      m_nState = DS_TALKING_IN;
      m_pAnswer = answer;
      m_pHost->Repaint();
      RunPhoneJob([this] { return Answer(); }, [this, answer](int answered) { OnAnswered(answered, answer); });
      return;
    }
    default:
      return;
  }
  m_pHost->Beep();
  if (!m_pHost->IsDataFileOpen()) return;
  bool infrared = m_pHost->IsInfraredLink();
  if (infrared && !m_pHost->ConfirmInfraredDial()) {
    m_nState = IdleState();
    ClearNumber(m_nState);
    m_pHost->Repaint();
    return;
  }
  WString name, number;
  ChooseDialTarget(name, number);
  platform::LocalTime start = platform::Clock::Now();
  m_nMode = old;
  m_nState = DS_CALLING;
  m_bPhoneUnreached = false;
  WString text;
  bool dialable = DialText(text);
  auto dial = std::make_shared<PendingDial>(PendingDial{old, name, m_number, start, false, {}});
  if (!dialable) {
    m_pHost->Repaint();
    OnDialAnswered(0, false, false, *dial, infrared);
    return;
  }
  m_pDial = dial;
  m_bDialEnded = false;
  m_bConnecting = g_pPhone && !g_pPhone->IsConnected();
  m_pHost->Repaint();
  // What the worker learns beside the dial's result.
  struct Outcome {
    bool unreached = false;
    bool hungUp = false;
    CallEnding ending;
  };
  auto outcome = std::make_shared<Outcome>();
  m_callEndsBeforeDial = g_nCallEndsPosted.load();
  RunPhoneJob(
      [this, text, outcome] {
        bool aborted = false;
        int dialled = DialTextOnPhone(text, outcome->unreached, &aborted, &outcome->ending);
        // Ended while the dial waited for the phone's answer: the number went
        // out, and the call the phone may be setting up goes.
        if (m_bDialEnded && aborted) dialled = 1;
        if (m_bDialEnded && dialled) outcome->hungUp = HangUp() != 0;
        return dialled;
      },
      [this, outcome, dial, infrared](int dialled) {
        bool ended = m_bDialEnded.exchange(false);
        if (ended && dialled && !outcome->hungUp) QueueHangUp();
        dial->ending = outcome->ending;
        OnDialAnswered(dialled, outcome->unreached, ended, *dial, infrared);
      });
}

void CDialerLine::OnAnswered(int answered, const std::shared_ptr<PendingAnswer>& answer) {
  // Ended meanwhile, by the user or the caller: that end was logged.
  if (m_pAnswer != answer) return;
  m_pAnswer.reset();
  if (!answered) {
    // The phone did not take the call: it rang for nothing.
    StopTalk();
    m_bTalking = 0;
    const auto* received = m_callLog.GetList(CALL_RECEIVED);
    if (received && !received->empty()) m_callLog.Delete(CALL_RECEIVED, static_cast<int>(received->size()) - 1);
    m_callLog.Add(CALL_MISSED, m_callerName, m_callerNumber, answer->start, u"");
    m_nState = IdleState();
    ClearNumber(m_nState);
    m_pHost->Repaint();
    return;
  }
  m_pHost->Repaint();
  HeadsetStep();
}

bool CDialerLine::StopAnswer() {
  if (!m_pAnswer) return false;
  m_pAnswer.reset();
  if (CPhoneInterface* phone = g_pPhone) phone->Abort();
  return true;
}

void CDialerLine::LogDialled(PendingDial& dial) {
  if (dial.logged) return;
  dial.logged = true;
  // Only a number the phone took is a used number and a dialled call.
  m_lastUsed.Add(dial.old == DS_TYPING ? nullptr : dial.name.c_str(), dial.number.c_str());
  m_callLog.Add(CALL_DIALLED, dial.name, dial.number, dial.start, u"");
}

void CDialerLine::OnDialAnswered(int dialled, bool unreached, bool ended, PendingDial& dial, bool infrared) {
  // A call the network tried (busy, unanswered, cut) was dialled; one the
  // phone refused never left it.
  if (dialled || CallReachedFarEnd(dial.ending.why)) LogDialled(dial);
  if (m_pDial.get() == &dial) m_pDial.reset();
  // The user ended the call meanwhile: the line is idle already.
  if (ended || m_nState != DS_CALLING) return;
  const int old = dial.old;
  m_callEnd = dial.ending.why;
  m_callError = dial.ending.phoneError;
  if (!dialled && dial.ending.why != CALL_END_NONE) {
    // The phone said why no call came of it: the user hears which, and the
    // number stays for the next try.
    m_nState = old;
    m_pHost->Repaint();
    m_pHost->TellCallNotMade(CallEndText(dial.number, dial.ending.why, dial.ending.phoneError));
    return;
  }
  if (!dialled && unreached) {
    // The phone is gone: the user hears so, and the number stays for the
    // next try.
    m_bPhoneUnreached = true;
    m_nState = old;
    m_pHost->Repaint();
    m_pHost->TellPhoneUnreached();
    return;
  }
  if (infrared || !dialled) {
    m_nState = IdleState();
    ClearNumber(m_nState);
    m_pHost->Repaint();
    return;
  }
  HeadsetStep();
}

void CDialerLine::End() {
  int state = m_nState;
  auto goIdle = [this](int next) {
    m_nState = next;
    ClearNumber(next);
    m_pHost->Repaint();
  };
  switch (state) {
    case DS_CALLING:
      m_pHost->Beep();
      if (m_nPhoneJobs.load() > 0) {
        // The dial is still running: it stops now, and the worker hangs up
        // what the phone set up; the window does not wait for the phone.
        // Once the link was up the number went out: a dialled call, logged
        // once the display says the call ended (the log is written to disk).
        m_bDialEnded = true;
        if (CPhoneInterface* phone = g_pPhone) phone->Abort();
        goIdle(IdleState());
        if (m_pDial && !m_bConnecting) m_pHost->AfterRepaint([this, dial = m_pDial] { LogDialled(*dial); });
        return;
      }
      QueueHangUp();
      goIdle(IdleState());
      return;
    case DS_TALKING_IN:
    case DS_TALKING_OUT:
      m_pHost->Beep();
      // A call still being answered: the answer stops, the hang-up follows it.
      StopAnswer();
      QueueHangUp();
      StopTalk();
      LogTalkTime(state == DS_TALKING_IN ? CALL_RECEIVED : CALL_DIALLED);
      goIdle(IdleState());
      return;
    case DS_RINGING:
      m_pHost->StopRingTone();
      m_callLog.Add(CALL_RECEIVED, m_callerName, m_callerNumber, platform::Clock::Now(), u"");
      m_pHost->Beep();
      QueueHangUp();
      goIdle(IdleState());
      return;
    case DS_TYPING:
    case DS_CONTACT:
    case DS_SPEED_DIAL:
    case DS_LAST_USED:
      m_pHost->Beep();
      goIdle(DS_IDLE);
      return;
    case DS_SEARCH_CONTACT:
      m_pHost->Beep();
      goIdle(DS_SEARCH_IDLE);
      return;
    case DS_SEARCH_IDLE:
      m_pHost->Beep();
      m_pHost->CloseContactsSearch();
      m_nState = DS_IDLE;
      ClearNumber(DS_IDLE);
      return;
    default:
      return;
  }
}

void CDialerLine::OnCommand(int command) {
  int state = m_nState;
  if (char16_t key = KeyOf(command)) {
    if (state == DS_IDLE || state == DS_TYPING) {
      m_pHost->Click(command);
      EditNumber(key, 1);
      m_nState = DS_TYPING;
      m_pHost->Repaint();
    } else if ((state == DS_CALLING || state == DS_TALKING_IN || state == DS_TALKING_OUT) &&
               !m_pHost->IsInfraredLink()) {
      m_pHost->Click(command);
      EditNumber(key, 1);
      m_pHost->Repaint();
      SendKeyTone(key);
    }
    return;
  }
  if (command >= DC_LAST_USED_ITEM && command < DC_LAST_USED_ITEM + CLastUsedNumbers::kCapacity) {
    int i = command - DC_LAST_USED_ITEM;
    if (i < m_lastUsed.GetCount()) {
      m_nState = DS_LAST_USED;
      m_lastUsed.SetCurrent(i);
      SetNumber(m_lastUsed.GetNumber(i));
      m_pHost->Repaint();
    }
    return;
  }
  if (command >= DC_SPEED_DIAL_ITEM && command < DC_SPEED_DIAL_ITEM + 100) {
    int i = command - DC_SPEED_DIAL_ITEM;
    if (const CSpeedDialList::Entry* e = m_speedDial.GetAt(i)) {
      m_nState = DS_SPEED_DIAL;
      m_speedDial.SetCurrent(i);
      SetNumber(e->number);
      m_pHost->Repaint();
    }
    return;
  }
  switch (command) {
    case DC_CALL: Call(); return;
    case DC_END: End(); return;
    case DC_BACKSPACE:
      if (state == DS_TYPING || state == DS_LAST_USED) {
        m_pHost->Beep();
        if (m_number.size() >= 2) {
          EditNumber(0, 0);
          m_nState = DS_TYPING;
        } else {
          m_nState = DS_IDLE;
          ClearNumber(DS_IDLE);
        }
        m_pHost->Repaint();
      } else if (state == DS_SEARCH_IDLE || state == DS_SEARCH_CONTACT) {
        m_pHost->Beep();
        m_pHost->SearchBackspace();
      }
      return;
    case DC_PREVIOUS:
    case DC_NEXT:
      if (state == DS_CONTACT || state == DS_SEARCH_CONTACT) {
        m_pHost->Beep();
        m_contactNumbers.Cycle(command == DC_NEXT);
        m_pHost->Repaint();
      } else if (command == DC_PREVIOUS && (state == DS_IDLE || state == DS_SPEED_DIAL) && m_speedDial.GetCount() > 0) {
        m_pHost->Beep();
        m_pHost->ShowSpeedDialMenu();
      }
      return;
    case DC_REFRESH_OPERATOR:
      RefreshOperator();
      m_pHost->Repaint();
      return;
    default:
      return;
  }
}

void CDialerLine::OnLongPressZero() {
  if (m_nState != DS_IDLE && m_nState != DS_TYPING) return;
  m_nState = DS_TYPING;
  EditNumber(u'+', 1);
  m_pHost->Repaint();
}

void CDialerLine::OnIncomingCall(const char* number) {
  uint64_t now = Now();
  if (m_nState == DS_RINGING && m_ringTimeMs) m_ringPeriodMs = now - m_ringTimeMs;
  m_ringTimeMs = now;
  // A ring of the call the user ended, before the phone had the hang-up.
  if (InCall(m_nState) || m_nHangUpsQueued.load() > 0) return;
  m_ringPeriodMs = 0;
  m_pHost->StartRingTone();
  m_callerNumber = Widen(number);
  m_callerName = LookupCallerName(m_callerNumber);
  // Ringing starts before any question, so the ring timer judges the call
  // while the question is open.
  m_nMode = m_nState;
  m_nState = DS_RINGING;
  m_pHost->Repaint();
  if (!m_pHost->IsCurrentPage() && !m_pHost->ConfirmIncomingCall(m_callerName, m_callerNumber) &&
      m_nState == DS_RINGING)
    End();  // rejected: logged as a received call, as End does
}

bool CDialerLine::OnRingTimer() {
  if (m_nState != DS_RINGING) return false;
  uint64_t timeout = std::max<uint64_t>(kRingTimeoutMs, 2 * m_ringPeriodMs);
  if (Now() - m_ringTimeMs <= timeout) return true;
  m_nState = IdleState();
  m_pHost->StopRingTone();
  m_callLog.Add(CALL_MISSED, m_callerName, m_callerNumber, platform::Clock::Now(), u"");
  m_pHost->Repaint();
  return false;
}

void CDialerLine::OnCallConnected() {
  if (m_nState != DS_CALLING) return;
  // The far end answered: the phone took the number, whatever its answer
  // to the dial says later.
  if (m_pDial) LogDialled(*m_pDial);
  StartTalk();
  m_nState = DS_TALKING_OUT;
  m_pHost->Repaint();
}

bool CDialerLine::CallReachedFarEnd(int32_t why) {
  return why == CALL_END_BUSY || why == CALL_END_NO_ANSWER || why == CALL_END_NO_CARRIER;
}

WString CDialerLine::CallEndText(platform::WStringView number, int32_t why, int32_t phoneError) {
  WString text = platform::FormatText(LoadText(kTextCallNotMade).c_str(), WString(number).c_str()) + u" ";
  switch (why) {
    case CALL_END_BUSY: return text + LoadText(kTextCallBusy);
    case CALL_END_NO_ANSWER: return text + LoadText(kTextCallNoAnswer);
    case CALL_END_NO_CARRIER: return text + LoadText(kTextCallNoCarrier);
    case CALL_END_NO_DIALTONE: return text + LoadText(kTextCallNoDialtone);
    case CALL_END_PHONE_ERROR: {
      const char* name = PhoneErrorName(FinalKind::CmeError, phoneError);
      return text + platform::FormatText(LoadText(kTextCallPhoneError).c_str(),
                                         platform::Utf8ToUtf16(name ? name : "unknown error").c_str(),
                                         static_cast<int>(phoneError));
    }
    default: return text + LoadText(kTextCallRefused);
  }
}

void CDialerLine::OnCallEnded(int32_t why, int32_t phoneError) {
  int state = m_nState;
  const uint32_t seen = ++m_callEndsSeen;
  if (state == DS_CALLING && static_cast<int32_t>(seen - m_callEndsBeforeDial) <= 0) return;
  switch (state) {
    case DS_CALLING:
      m_bTalking = 0;
      if (why != CALL_END_NONE) {
        // The answer of a phone that kept the line for the dial. A call it
        // refused never left it: no dialled call after all.
        if (!CallReachedFarEnd(why)) {
          const auto* dialled = m_callLog.GetList(CALL_DIALLED);
          if (dialled && !dialled->empty()) m_callLog.Delete(CALL_DIALLED, static_cast<int>(dialled->size()) - 1);
        }
        // As when the dial itself is refused: the number stays.
        m_nState = m_nMode;
        m_pHost->Repaint();
        m_pHost->TellCallNotMade(CallEndText(m_number, why, phoneError));
        return;
      }
      break;
    case DS_TALKING_IN:
    case DS_TALKING_OUT:
      m_pAnswer.reset();  // the caller went while the answer was under way
      QueueHangUp();
      StopTalk();
      LogTalkTime(state == DS_TALKING_IN ? CALL_RECEIVED : CALL_DIALLED);
      break;
    case DS_RINGING:
      // The caller gave up before the call was taken.
      m_pHost->StopRingTone();
      m_callLog.Add(CALL_MISSED, m_callerName, m_callerNumber, platform::Clock::Now(), u"");
      break;
    default:
      return;
  }
  m_nState = IdleState();
  m_number.clear();
  m_pHost->Repaint();
}
