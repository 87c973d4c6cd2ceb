/*
 * Transfers numbered binary objects as hex blocks over AT commands and leaves other commands to
 * the generic engine. For a read, beginObjectRead sets up the state and the caller waits while the
 * answer lines come in: dispatchResponse takes each header, onPduLine the data after it, and
 * deliverObject hands the joined bytes to the logo record or the note list. finishObjectRead then
 * settles the result and clears up. The caller and the reader thread share this state, which is
 * why it is changed under mutex_. A write runs in the caller, one block and one response at a
 * time.
 */
#include "drivers/models/dATCmdSiemens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/core/AtAnswers.h"
#include "drivers/core/HexText.h"
#include "drivers/core/dDriverLog.h"
#include "drivers/core/dTrace.h"
#include "platform/melody/CMidiMelodyConverter.h"
#include "platform/melody/CNoteList.h"

namespace {

// The name comes with a length and need not be terminated, so the lengths are compared before the
// bytes.
bool NameIs(const char* name, size_t length, const char* word) {
  return std::strlen(word) == length && std::memcmp(name, word, length) == 0;
}

void LogText(const char* text) { dDriverLogAppend(text, std::strlen(text)); }

}  // namespace

dATCmdSiemens::dATCmdSiemens(PhoneProfile* profile) : dATCmd(profile) {}

dATCmdSiemens::~dATCmdSiemens() { std::free(objectBuffer_); }

// The generic table is asked first; the two object answers get indexes of their own, 100 and 101,
// which dispatchResponse must catch before parseResponse sees them.
int dATCmdSiemens::matchResponse(const char* name, size_t length) {
  int index = dATCmd::matchResponse(name, length);
  if (index >= 0) return index;
  if (NameIs(name, length, "^SBNW")) return kSbnwIndex;
  if (NameIs(name, length, "^SBNR")) return kSbnrIndex;
  return -1;
}

void dATCmdSiemens::dispatchResponse(int tableIndex) {
  if (!currentScanner_) return;
  currentScanner_->skipBlanks();
  if (tableIndex == kSbnwIndex) return;
  if (tableIndex == kSbnrIndex) {
    onObjectHeader();
    return;
  }
  parseResponse(tableIndex);
}

// The header's form is read by ParseSbnrHeader; the next line is the block's data.
void dATCmdSiemens::onObjectHeader() {
  // Without a target no object read is running, and a stray header is ignored instead of marking a
  // failure.
  if (!logoTarget_ && !notesTarget_) return;
  const dFieldScanner& s = *currentScanner_;
  const auto header = ParseSbnrHeader(std::string_view(s.text() + s.position(), s.length() - s.position()));
  if (header) std::snprintf(objectType_, sizeof objectType_, "%s", header->type.c_str());
  // Blocks come in order, one header each, and the object's size is bounded.
  const bool ok = header && !dataPending_ && !objectDone_ && std::strcmp(objectType_, wantedType_) == 0 &&
                  header->count >= 1 && header->count <= kMaxBlocks && header->block == blockNumber_ + 1 &&
                  (blockCount_ == 0 || header->count == blockCount_) && header->block <= header->count;
  // One bad header spoils the whole read: onPduLine drops the data that follows, and
  // finishObjectRead turns the final OK into an error.
  if (!ok) {
    objectFailed_ = true;
    return;
  }
  blockNumber_ = header->block;
  blockCount_ = header->count;
  dataPending_ = true;
  headerSeen_ = true;
  // Remembering the line count lets finishObjectRead see whether anything came between this header
  // and the final response.
  headerLine_ = activity_;
}

void dATCmdSiemens::onPduLine(const char* line, size_t length) {
  // Outside an object read, data lines belong to the generic engine, for example those of
  // messages.
  if (objectKind_ != kObjectKindReading) {
    dATCmd::onPduLine(line, length);
    return;
  }
  if (abort_.load() || (!logoTarget_ && !notesTarget_)) return;
  headerSeen_ = false;
  if (!dataPending_ || objectFailed_) return;
  // Each header allows exactly one data line; further lines are ignored until the next header sets
  // the flag again.
  dataPending_ = false;
  const auto block = ParseSbnrBlock(std::string_view(line, length), blockNumber_ == blockCount_);
  // The size is checked before the buffer grows, so the total cannot pass 64 KB whatever block
  // count the phone announced.
  bool ok = block && static_cast<size_t>(objectLength_) + block->length <= kMaxObjectBytes;
  if (ok && block->length > 0) {
    auto* grown =
        static_cast<uint8_t*>(std::realloc(objectBuffer_, static_cast<size_t>(objectLength_) + block->length));
    // The result is held apart from objectBuffer_ because a failed realloc leaves the old block
    // allocated, and freeObject still has to free it.
    if (!grown) {
      ok = false;
    } else {
      objectBuffer_ = grown;
      std::memcpy(objectBuffer_ + objectLength_, block->bytes.data(), block->length);
      objectLength_ += static_cast<int32_t>(block->length);
    }
  }
  if (!ok) {
    objectFailed_ = true;
    return;
  }
  if (blockNumber_ == blockCount_) deliverObject();
}

void dATCmdSiemens::deliverObject() {
  // This is set even if the hand-over below fails: it says that the last block came, while
  // objectFailed_ says whether the object could be used.
  objectDone_ = true;
  size_t length = static_cast<size_t>(objectLength_);
  if (std::strcmp(objectType_, "bmp") == 0 && logoTarget_) {
    // An empty picture still gets one byte, so that a null pointer here can only mean that memory
    // ran out.
    auto* data = static_cast<uint8_t*>(std::calloc(length ? length : 1, 1));
    if (!data) {
      objectFailed_ = true;
    } else {
      if (length) std::memcpy(data, objectBuffer_, length);
      // The record owns its picture, so the former one is freed before the new one takes its
      // place; it is gone even if the read is judged failed later.
      std::free(logoTarget_->data);
      logoTarget_->data = data;
      logoTarget_->dataLength = objectLength_;
      logoTarget_->kind = 1;
      handedOver_ = data;
    }
  } else if (std::strcmp(objectType_, "mid") == 0 && notesTarget_) {
    CMidiMelodyConverter reader;
    static const uint8_t kNothing = 0;
    // An empty object has no buffer, so the reader gets the address of a dummy byte with length 0
    // instead of null.
    if (!reader.ReadFromMemory(objectBuffer_ ? objectBuffer_ : &kNothing, length, *notesTarget_)) {
      if (dDriverLogIsOpen()) LogText("\nSEQ:Error!\n");
      objectFailed_ = true;
    }
  } else {
    objectFailed_ = true;
  }
  freeObject();
}

void dATCmdSiemens::freeObject() {
  std::free(objectBuffer_);
  objectBuffer_ = nullptr;
  objectLength_ = 0;
}

// The object kind goes back after every read, whatever became of it, so the
// data lines of later commands (messages) reach their own decoder.
void dATCmdSiemens::endObject() {
  // The done and failed flags and the block counts are left alone here; beginObjectRead resets
  // them for the next read.
  objectKind_ = 0;
  logoTarget_ = nullptr;
  notesTarget_ = nullptr;
  dataPending_ = false;
  headerSeen_ = false;
  freeObject();
}

DriverResult dATCmdSiemens::execute(DriverCommand command, PhoneRequest* request) {
  {
    // The lock has to be released before the switch, since beginObjectRead takes the same mutex
    // again.
    std::lock_guard<std::mutex> lock(mutex_);
    event_.code = command;
    event_.flags = 0;
    endObject();
  }
  PhoneRequest none{};
  PhoneRequest* r = request ? request : &none;
  switch (command) {
    case CMD_READ_LOGO: {
      if (!r->logo) return RES_ERROR;
      int number = r->logo->index;
      r->index = kObjectSlots;
      return readObject("bmp", number, r->logo, nullptr);
    }
    case CMD_WRITE_LOGO: return writeLogo(r);
    case CMD_READ_RINGTONE: {
      if (!r->noteList) return RES_ERROR;
      // The number is saved first because the same field carries the slot count back to the
      // caller.
      int number = r->index;
      r->index = kObjectSlots;
      return readObject("mid", number, nullptr, r->noteList);
    }
    case CMD_WRITE_RINGTONE: return writeRingtone(r);
    default: return runCommand(command, request);
  }
}

DriverResult dATCmdSiemens::readObject(const char* type, int number, LogoRecord* logo, CNoteList* notes) {
  if (!isConnected()) return RES_NOT_CONNECTED;
  if (number < 0 || number > 9999) return RES_ERROR;
  beginObjectRead(type, logo, notes);
  char text[48];
  int n = std::snprintf(text, sizeof text, "AT^SBNR=\"%s\",%d\r\n", type, number);
  // A header and a hex line for each block of the largest object.
  expectAnswer(2 * kMaxBlocks + 4, 2 * kBlockBytes + 64);
  DriverResult result = send(text, static_cast<size_t>(n)) ? WaitForResponse(50) : RES_WRITE_FAILED;
  return finishObjectRead(result, logo);
}

void dATCmdSiemens::beginObjectRead(const char* type, LogoRecord* logo, CNoteList* notes) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Leftovers are cleared before the new targets are set; in the other order endObject would wipe
  // them.
  endObject();
  std::snprintf(wantedType_, sizeof wantedType_, "%s", type);
  objectType_[0] = 0;
  blockNumber_ = 0;
  blockCount_ = 0;
  objectDone_ = false;
  objectFailed_ = false;
  handedOver_ = nullptr;
  logoTarget_ = logo;
  notesTarget_ = notes;
  // From here on data lines go to the object decoder, so this has to be in place before the
  // command is sent.
  objectKind_ = kObjectKindReading;
  commandIndex_ = kSbnrIndex;
}

DriverResult dATCmdSiemens::finishObjectRead(DriverResult result, LogoRecord* logo) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The phone said OK but no last block was delivered. Without any header the slot is empty; one
  // header of a single block with nothing after it is an empty object; anything else, such as 2
  // blocks of 3, was cut short.
  if (result == RES_OK && !objectDone_ && !objectFailed_) {
    if (blockCount_ == 0) {
      result = RES_EMPTY;  // no such object: a bare OK, as gammu reads the S45
    } else if (dataPending_ && blockCount_ == 1 && activity_ == headerLine_ + 1) {
      // An empty object: its empty data line does not show, the final
      // response follows the header.
      deliverObject();
    } else {
      objectFailed_ = true;  // the phone ended before the last block
    }
  }
  if (result == RES_OK && objectFailed_) result = RES_ERROR;
  // A slot that holds nothing: 27.007's "not found", or "unknown" from the
  // S55 and its kin, which answer an empty slot so. No block came first.
  if (result == RES_ERROR && blockCount_ == 0 && !objectDone_ &&
      (phoneError_ == kCmeNotFound || phoneError_ == kCmeUnknown))
    result = RES_EMPTY;
  // A failed read hands nothing over.
  if (result != RES_OK && logo && handedOver_ && logo->data == handedOver_) {
    // A picture can be delivered and the read still fail, for example when a surplus header
    // follows the last block. The pointer comparison makes sure that only this read's own buffer
    // is freed.
    std::free(logo->data);
    logo->data = nullptr;
    logo->dataLength = 0;
    logo->kind = 0;
  }
  handedOver_ = nullptr;
  endObject();
  return result;
}

DriverResult dATCmdSiemens::writeLogo(PhoneRequest* request) {
  LogoRecord* logo = request->logo;
  if (!logo) return RES_ERROR;
  size_t header = logo->header && logo->headerLength > 0 ? static_cast<size_t>(logo->headerLength) : 0;
  size_t data = logo->data && logo->dataLength > 0 ? static_cast<size_t>(logo->dataLength) : 0;
  std::vector<uint8_t> file;
  DriverResult result = RES_OK;
  try {
    // Running out of memory is caught here so that the record's buffers are still freed below.
    file.resize(header + data);
  } catch (const std::bad_alloc&) {
    result = RES_WRITE_FAILED;
  }
  if (result == RES_OK) {
    if (header) std::memcpy(file.data(), logo->header, header);
    if (data) std::memcpy(file.data() + header, logo->data, data);
  }
  // The record's buffers are the driver's to free once it has them.
  std::free(logo->header);
  std::free(logo->data);
  // The pointers are cleared so that the caller cannot free them a second time. This happens
  // whether or not the upload succeeds, so a retry needs a newly filled record.
  logo->header = nullptr;
  logo->headerLength = 0;
  logo->data = nullptr;
  logo->dataLength = 0;
  if (result != RES_OK) return result;
  return upload("bmp", request->index, file.data(), file.size());
}

DriverResult dATCmdSiemens::writeRingtone(PhoneRequest* request) {
  // A melody without notes is nothing to send.
  if (!request->noteList || request->noteList->GetNoteCount() == 0) return runCommand(CMD_WRITE_RINGTONE, request);
  std::vector<uint8_t> midi = CMidiMelodyConverter::BuildMidiImage(*request->noteList);
  // If no MIDI image could be built, the generic engine gets the command, as it does for an empty
  // melody.
  if (midi.empty()) return runCommand(CMD_WRITE_RINGTONE, request);
  return upload("mid", 0, midi.data(), midi.size());
}

DriverResult dATCmdSiemens::upload(const char* type, int number, const uint8_t* bytes, size_t length) {
  if (!isConnected()) return RES_NOT_CONNECTED;
  // The division rounds up: 400 bytes make 3 blocks of 176, 176 and 48. Length 0 still makes one
  // block, so that an empty object is sent at all.
  size_t count = length == 0 ? 1 : (length + kBlockBytes - 1) / kBlockBytes;
  for (size_t i = 1; i <= count; ++i) {
    if (abort_.load()) return RES_ABORTED;
    char text[64];
    int n = std::snprintf(text, sizeof text, "AT^SBNW=\"%s\",%d,%zu,%zu\r\n", type, number, i, count);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The reader thread uses the command index too, so it is set under the lock and before the
      // command goes out.
      commandIndex_ = kSbnwIndex;
    }
    if (!send(text, static_cast<size_t>(n))) return RES_WRITE_FAILED;
    size_t offset = (i - 1) * kBlockBytes;
    size_t blockLength = length - offset < kBlockBytes ? length - offset : kBlockBytes;
    char hex[kBlockBytes * 2 + 2];
    // One byte of the buffer is held back for the end mark added below: a full block takes 352 hex
    // digits of the 354 bytes.
    size_t hexLength = TextToHex(bytes + offset, blockLength, hex, sizeof hex - 1);
    if (dDriverLogIsOpen()) {
      LogText("\n$$PDU[");
      dDriverLogAppend(hex, hexLength);
      LogText("]$$\n");
    }
    // The phone has to ask for the data first; hex sent before its prompt would not be taken as
    // the block.
    if (!waitForPrompt()) {
      dTrace(0, u"\nERROR: Send PDU Timeout!\n");
      return RES_WRITE_FAILED;
    }
    hex[hexLength++] = '\x1A';
    if (!send(hex, hexLength)) {
      dTrace(0, u"\nERROR: Write PDU failed!\n");
      return RES_WRITE_FAILED;
    }
    // Each block must be confirmed before the next command is sent. A failure ends the upload
    // there, and blocks already sent are not taken back.
    DriverResult result = WaitForResponse(100);
    if (result != RES_OK) {
      dTrace(0, u"\nERROR: Error waiting for response from phone!\n");
      return result;
    }
  }
  return RES_OK;
}
