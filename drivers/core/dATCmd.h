#pragma once
// dATCmd: the AT command engine (GSM 07.07 and 07.05). The transport's
// reader thread hands it every received byte; it assembles lines, classifies
// them (final result, prompt, ring, call progress, unsolicited report,
// answer of the waiting command, PDU data) and wakes the caller's thread,
// which sends commands in one format and waits for their final response
// with a silence time-out.
//
// Reader and caller meet under one mutex; the record a command fills (its
// target) is written only while that command waits and is dropped when the
// wait ends, so a late or unsolicited line never writes into a record of
// another command. Events are raised outside the lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>
#include <string>

#include "drivers/core/PhonebookLine.h"
#include "drivers/core/dCmdEngine.h"
#include "drivers/core/dFieldScanner.h"
#include "platform/core/Clock.h"

// Index in the command table (sendCommand, matchResponse).
enum AtCommandIndex : int {
  AT_CPBR, AT_CPBW, AT_CPBS, AT_CMGL, AT_CMGR, AT_CMGS, AT_CMGW, AT_CMGD, AT_CNMI, AT_CSCA,
  AT_CBC, AT_CSQ, AT_CPAS, AT_COPS, AT_CREG, AT_CSTA, AT_CGMI, AT_CGMM, AT_CGMR, AT_CGSN,
  AT_CSCS, AT_CIMI, AT_CPMS, AT_CMGF, AT_CMEC, AT_CKPD, AT_CMTI, AT_CLIP, AT_CLCK,
  AT_COMMAND_COUNT
};
extern const char* const kAtCommandTable[AT_COMMAND_COUNT];

class dATCmd : public dCmdEngine {
 public:
  explicit dATCmd(PhoneProfile* profile);
  ~dATCmd() override;

  int attachTransport(dTransport* transport) override;
  int connect(int quick) override;
  void disconnect() override;
  DriverResult execute(DriverCommand command, PhoneRequest* request) override;
  void dispatchResponse(int tableIndex) override;
  void abort() override;
  void clearAbort() override;
  int testLink() override;

  virtual bool init(int quick);
  // Whether the initialisation selects the profile's phonebook character
  // set: the "UnicodePB" setting, unless the model driver always wants it.
  virtual bool unicodePhonebook() const;
  virtual int matchResponse(const char* name, size_t length);
  // Reader thread: one received byte.
  virtual void putByte(uint8_t byte);
  // Reader thread: the transport's link hung up or failed.
  virtual void onLinkLost();
  // Every event of the engine goes to the driver's callback through here.
  virtual void onNotify(const DriverEvent& event) { raiseEvent(event); }
  virtual DriverResult runCommand(DriverCommand command, PhoneRequest* request);
  virtual void parseResponse(int tableIndex);
  // Every byte string to the phone goes out here; false when the write failed.
  virtual bool send(const char* bytes, size_t length);
  // Waits for the final response: it ends after tenthsOfSilence without a
  // line, and after the time the answer expected may take however steadily
  // lines come (RES_TIMEOUT both).
  virtual DriverResult WaitForResponse(int tenthsOfSilence);
  // The most the next wait's answer may carry: lines of up to lineBytes
  // each. Without it a wait allows a few lines.
  void expectAnswer(int lines, size_t lineBytes);
  // A command line whose final response nobody waits for (calls).
  bool sendWithoutWait(const char* bytes, size_t length);
  // A dial command line, waited for: RES_OK once the phone placed the call
  // or keeps the line for it; a refusal or a call that ended before it
  // connected gives RES_ERROR with the request's callEnd (and phoneError)
  // saying why. A later final of the dial ends or connects the call.
  DriverResult placeCall(const char* bytes, size_t length);

  // "AT" + command + argument + CR LF, then the wait (100 for +CPBR and
  // +CMGL, 50 for the others) unless noWait.
  DriverResult sendCommand(int tableIndex, bool noWait, const char* argument);
  // A raw command; every answer line goes to reply (bounded by replySize).
  DriverResult sendRaw(const char* text, char* reply, size_t replySize);
  void setLineHook(RawLineHook hook);
  // A phonebook session begins: nothing read before it is taken as the
  // phone's now, and the character set is checked before the next
  // phonebook command, unless this session's own connect just selected it
  // (freshLink).
  void startPhonebookSession(bool freshLink = false);
  // Grows with every link initialised in full that took the character set
  // it was told (a session tells its own connect by it).
  uint64_t linksBroughtUp() const { return linksBroughtUp_; }

  // The phonebook character set of the profile (CTL_SET_UCS2 and friends).
  void setUcs2(int on);
  int isUcs2Active() const;
  int isUcs2Supported() const;
  bool isConnected() const { return connected_.load() != 0; }
  bool linkUp() const override { return isConnected(); }

  // The phone on this link refused PDU mode: messages go in text mode.
  bool textModeForced() const { return textMode_.load(); }
  // The process-wide split wake-up of the first "AT" (tests).
  static void resetProcessState();

 protected:
  // What the running command's answers fill; cleared when its wait ends.
  struct Target {
    PhonebookStatus* status = nullptr;
    PhonebookRecord* record = nullptr;
    PhonebookList* pbList = nullptr;
    SmsRecord* sms = nullptr;
    SmsList* smsList = nullptr;
    SmsSettingsRecord* settings = nullptr;
    OperatorInfo* op = nullptr;
    float* signal = nullptr;
    bool storeCount = false;  // +CPMS answers raise EV_SMS_STORE
    bool readAhead = false;   // pbList is the read-ahead: no events of its own
  };

  // Line classification (reader thread, under the lock).
  void onLine(char* line, size_t length);
  void noteActivity();  // a line (or a byte of a binary answer) came; under the lock
  // The data line after an answer header; vendor engines take their own.
  virtual void onPduLine(const char* line, size_t length);
  void keepListTailUnreadable();  // the last listed message, whose header had no PDU line
  void onCpbr(dFieldScanner& s);
  void onCpbs(dFieldScanner& s);
  void onCmgl(dFieldScanner& s);
  void onCmgr(dFieldScanner& s);
  void onCsca(dFieldScanner& s);
  void onCops(dFieldScanner& s);
  void onCreg(dFieldScanner& s);
  void onCsq(dFieldScanner& s);
  void onCpms(dFieldScanner& s);
  void onCmti(dFieldScanner& s);
  void onClip(dFieldScanner& s);
  // How the phone sends +CPBR answers in the set it is in now.
  CpbrCoding cpbrCoding() const;
  // The sets the driver writes names in: those the phone offers (or, when
  // it did not say, its GSM and the profile's set).
  uint32_t writableCharsets() const;
  // Puts the phone into the set names are read in: the profile's when in
  // use, else the one that loses least of what the phone offers.
  void ensureReadCharset();
  bool readsLatin1() const;
  void appendReply(const char* line, size_t length);
  // Queues an event (under the lock) to be raised once the lock is released.
  void queueEvent(const DriverEvent& event, const char* text = nullptr);
  void raiseQueuedEvents();
  void callEvent(int connected, CallEnd why, int phoneError = 0);

  // Commands (caller's thread).
  DriverResult readPhonebookStatus(PhoneRequest* request);
  DriverResult readPhonebookEntry(PhoneRequest* request);
  DriverResult writePhonebookEntry(PhonebookRecord* record);
  // A name that cannot go on the command line: RES_WRITE_FAILED with the
  // phone's own reason, +CME ERROR 25 (invalid characters in text string).
  DriverResult refuseName(const char16_t* why);
  static constexpr int kCmeInvalidCharacters = 25;
  static constexpr int kCmeDialStringTooLong = 26;
  static constexpr int kCmeMemoryFull = 20;   // 07.07
  static constexpr int kCmsMemoryFull = 322;  // 07.05
  DriverResult readPhonebookRange(PhonebookList* list);
  // Sequential reads of single locations are served from one range read
  // of the locations that follow (RES_OK: filled; RES_NOT_SUPPORTED: read
  // the location alone; other results end the read).
  DriverResult readAhead(int memory, int location);
  bool readAheadHolds(int memory, int location) const;
  DriverResult takeFromReadAhead(PhonebookRecord* record) const;
  void dropReadAhead();
  void forgetReads();
  DriverResult getOperator(OperatorInfo* info);
  DriverResult readSms(SmsRecord* record);
  DriverResult sendSms(SmsRecord* record);
  DriverResult sendSmsText(SmsRecord* record);
  DriverResult sendSmsPdu(SmsRecord* record);
  DriverResult listSms(SmsList* list);
  DriverResult listOneStore(SmsList* list);
  DriverResult deleteSms(SmsRecord* record);
  DriverResult readServiceCentre(SmsSettingsRecord* settings);
  DriverResult writeServiceCentre(SmsSettingsRecord* settings);
  DriverResult dial(PhonebookRecord* record);
  DriverResult answerCall();
  DriverResult hangUp();
  bool selectMemory(int memory, DriverResult* result);
  DriverResult learnPhonebookLimits(int memory);
  bool waitForPrompt();
  // Raises a command's progress event on the caller's thread.
  void commandEvent(uint32_t extraFlags, int memory, int counterStep);

  // Character sets: the phone's is what it was last told.
  void setCharset();
  int switchCharset(int toProfile);
  bool ensureCharset(const char* argument);
  // The set the phone says it is in ("+CSCS?") as an argument; empty when
  // it named none.
  std::string queryCharset(DriverResult* result);
  // Once a phonebook session: the phone is in the set the driver last
  // selected, selected again when another program changed it.
  DriverResult checkCharset();
  const char* profileCharset() const;  // null when the profile's text is not a plain "=\"NAME\""
  bool phoneInProfileCharset() const;
  // The registry values the initialisation goes by, read once a link-up.
  void readInitSettings();
  // Echo, error numbers, PDU mode and caller ids, a command each; false
  // when PDU mode went unanswered.
  bool initSettingsOneByOne();
  bool writeBytes(const char* bytes, size_t length);  // single bytes of the wake-up
  void resynchronise();
  void setTarget(const Target& target);
  // Sets a flag that waits look at and wakes them.
  void setAndWake(std::atomic<int>& flag, int value);
  // A pause that an abort or a lost link ends; false when one did.
  bool pause(uint64_t ms);
  // Notes for the user why the link came up but the phone was not
  // initialised: what the wait that failed saw (bytes since bytesBefore).
  void noteInitFailure(DriverResult r, uint64_t bytesBefore);
  // A range read's answer repeats itself: the waiting command ends as
  // failed, and the line is brought in step before the next (reader
  // thread, under the lock).
  void endAnswerThatRepeats();
  bool answerRepeated();
  // Notes for the user why a command of a link that came up failed.
  void noteCommandFailure(const char* why);

  int memoryCode(const char* name) const;

  // The overall bound of a wait, in clock ms: its silence and the time of
  // the answer expected at the profile's line speed, with margin.
  uint64_t answerTimeMs(int tenthsOfSilence) const;
  static constexpr int kDefaultAnswerLines = 8;
  // How long a dial waits for the phone to refuse it (clock ms).
  static constexpr uint64_t kDialAnswerMs = 1500;
  static constexpr int kRawAnswerLines = 256;
  static constexpr uint64_t kLineWorkMs = 150;  // the phone's own time for a line
  static constexpr size_t kCpbrLineBytes = 512;  // a +CPBR line with every field at its longest

  std::mutex mutex_;
  std::condition_variable cv_;

  // Line assembly (reader thread).
  char line_[2048];
  size_t linePos_ = 0;
  bool discardingLine_ = false;  // inside a line too long for line_
  bool answerCut_ = false;       // the waiting command's answer lost such a line

  int rawArgLength_ = 0;
  int selectedMemory_ = MEM_UNKNOWN;
  int result_ = RES_OK;
  int phoneError_ = 0;  // number of the last +CME/+CMS ERROR answer
  int commandIndex_ = -1;
  int alsoIndex_ = -1;  // a second command of the line whose answers fill the target; cleared by the wait
  int callCommand_ = -1;
  int callState_ = 0;  // 0 idle, 1 dialling, 2 connected
  CallEnd callEnd_ = CALL_END_NONE;  // why the running dial failed
  bool dialWaits_ = false;  // placeCall waits for the dial's answer
  bool final_ = true;
  bool waiting_ = false;  // a command waits for its final response
  uint64_t activity_ = 0;  // lines received
  // When activity_ last grew: a wait counts its silence from there, so it
  // need not wake for every line of a long answer.
  std::chrono::steady_clock::time_point activityAt_{};
  uint64_t bytesIn_ = 0;   // bytes received
  bool endlessAnswer_ = false;  // the last wait ended at its bound with lines still coming
  bool answerRepeated_ = false;  // the last range read's answer named a location again or ran over
  std::vector<bool> rangeSeen_;  // the locations the running range read's answer named
  bool linkReady_ = false;       // the phone was initialised on this link
  int answerLines_ = 0;    // expectAnswer of the next wait; 0: the default
  size_t answerLineBytes_ = 0;
  std::atomic<int> connected_{0};
  std::atomic<int> abort_{0};
  std::atomic<bool> textMode_{false};  // set by init, for this link
  bool pduModeLost_ = false;  // a text-mode send could not switch back to PDU mode
  bool entrySeen_ = false;
  Target target_;
  bool headerSeen_ = false;
  bool pduPending_ = false;  // a header announced the next PDU line
  bool pduFailed_ = false;   // a PDU line of the running command could not be decoded
  char pendingNumber_[kSmsNumberBytes] = {};  // text-mode +CMGR sender
  DriverEvent event_{};
  size_t expectedPduLength_ = 0;
  int messageState_ = 0;
  bool rangeMode_ = false;
  bool rangeAnswer_ = false;
  bool promptSeen_ = false;
  int pbCounter_ = 0;  // running count of the progress events
  char* reply_ = nullptr;
  size_t replySize_ = 0;
  std::atomic<RawLineHook> lineHook_{nullptr};
  bool resyncNeeded_ = false;
  bool discardFinals_ = false;
  int givenUp_ = 0;        // commands timed out since the line was last in step
  int droppedFinals_ = 0;  // finals dropped while getting back in step
  dFieldScanner* currentScanner_ = nullptr;  // the answer being parsed

  // The read-ahead: records of the last range read for single reads, and
  // the ranges the phone named for its memories on this link.
  PhonebookList readAhead_{};
  bool readAheadValid_ = false;
  bool fillingReadAhead_ = false;  // its own command line keeps it
  bool rangeRefused_ = false;      // the phone would not read a range
  int readAheadCount_ = 0;
  int lastReadMemory_ = MEM_UNKNOWN;
  int lastReadLocation_ = -1;
  struct KnownRange {
    int first = 0, last = 0;  // 0, 0: not known
  };
  KnownRange knownRanges_[MEM_TA + 1];

  // Phonebook limits of the write path.
  int nameLimit_ = 0;
  int numberLimit_ = 0;
  int limitsMemory_ = MEM_UNKNOWN;  // the memory the two limits are of
  PhonebookStatus writeStatus_{};
  bool mtStore_ = false;
  char cachedSmsc_[kSmscNumberBytes] = {};
  std::string phoneCharset_;  // the "+CSCS" argument last accepted; empty: not known
  std::string reportedCharset_;  // the set a "+CSCS?" named, as an argument
  bool charsetUnchecked_ = false;  // a phonebook session began since the last check
  uint32_t offeredCharsets_ = 0;  // PhonebookCharset bits of "+CSCS=?"
  bool charsetsKnown_ = false;    // the phone listed them on this link
  platform::LocalTime firstAt_{};
  uint64_t firstAtTick_ = 0;
  uint64_t linksBroughtUp_ = 0;
  struct InitSettings {
    bool read = false;
    bool echoOn = false;
    uint32_t errorLevel = 1;
    bool unicode = true;
  } initSettings_;

  // Events queued by the reader thread.
  struct QueuedEvent {
    DriverEvent event;
    char text[40];
  };
  QueuedEvent queued_[8];
  int queuedCount_ = 0;
};
