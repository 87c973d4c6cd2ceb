#pragma once
// dATCmdSiemens: the AT engine that also reads and writes numbered binary
// objects with "AT^SBNR" and "AT^SBNW": pictures as whole BMP files and
// ring tones as Standard MIDI Files, in hex blocks of at most 176 bytes.
// Every other command is the generic AT engine's.
#include <cstddef>
#include <cstdint>

#include "drivers/core/AtAnswers.h"
#include "drivers/core/dATCmd.h"

class CNoteList;
struct LogoRecord;

class dATCmdSiemens : public dATCmd {
 public:
  static constexpr int kSbnwIndex = 100;
  static constexpr int kSbnrIndex = 101;
  static constexpr int kObjectKindReading = 101;
  static constexpr size_t kBlockBytes = kSbnrBlockBytes;
  // Largest object read: far above any picture or ring tone of these phones.
  static constexpr size_t kMaxObjectBytes = 64 * 1024;
  static constexpr int kMaxBlocks = static_cast<int>((kMaxObjectBytes + kBlockBytes - 1) / kBlockBytes);
  // Objects of each kind the phone keeps (what the caller reads back).
  static constexpr int kObjectSlots = 4;
  static constexpr int kCmeUnknown = 100;   // 07.07
  static constexpr int kCmeNotFound = 22;   // 07.07

  explicit dATCmdSiemens(PhoneProfile* profile);
  ~dATCmdSiemens() override;

  int matchResponse(const char* name, size_t length) override;
  void dispatchResponse(int tableIndex) override;
  DriverResult execute(DriverCommand command, PhoneRequest* request) override;

  // One object as blocks (an empty object is one empty block).
  DriverResult upload(const char* type, int number, const uint8_t* bytes, size_t length);

 protected:
  void onPduLine(const char* line, size_t length) override;
  // An object read: set up for its answer lines, and the result once the
  // final response is in (what the answer gave, or why it gave nothing).
  void beginObjectRead(const char* type, LogoRecord* logo, CNoteList* notes);
  DriverResult finishObjectRead(DriverResult result, LogoRecord* logo);

 private:
  DriverResult readObject(const char* type, int number, LogoRecord* logo, CNoteList* notes);
  DriverResult writeLogo(PhoneRequest* request);
  DriverResult writeRingtone(PhoneRequest* request);
  // Under the lock (reader thread).
  void onObjectHeader();
  void deliverObject();
  // Both under the lock.
  void freeObject();
  void endObject();

  int32_t objectKind_ = 0;
  char objectType_[16] = {};
  int32_t blockNumber_ = 0;
  int32_t blockCount_ = 0;
  uint8_t* objectBuffer_ = nullptr;
  int32_t objectLength_ = 0;

  // The running read: what it fills and how far it got.
  char wantedType_[4] = {};
  LogoRecord* logoTarget_ = nullptr;
  CNoteList* notesTarget_ = nullptr;
  bool dataPending_ = false;   // a header came; its data line not yet
  bool objectDone_ = false;    // the last block was delivered
  bool objectFailed_ = false;  // a header or data line did not fit
  uint64_t headerLine_ = 0;    // the line count at the last header
  uint8_t* handedOver_ = nullptr;  // the picture put into the record by this read
};
