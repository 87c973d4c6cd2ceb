#include "app/phonebook/PhonebookDataFile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "app/phonebook/EncFile.h"
#include "app/phonebook/Rc2KeySchedule.h"
#include "platform/core/ByteOrder.h"
#include "platform/core/Crc32.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/text/CUnicodeTextFile.h"

namespace {

// The plain stream of a file: decrypted in memory when protected. The
// plain bytes of a protected file are wiped when the holder goes.
struct PlainStream {
  std::vector<uint8_t> bytes;
  bool wipe = false;
  ~PlainStream() {
    if (wipe && !bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
  }
};

DataFileError LoadStream(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                         bool withMagic, PlainStream& plain, bool* legacyKey = nullptr) {
  auto host = platform::ResolveDevicePath(path);
  std::vector<uint8_t> raw;
  if (!host || !platform::ReadWholeFile(*host, raw, kEncFileMaxBytes)) return DataFileError::CannotRead;
  const bool isContainer = EncFileHasMagic(raw.data(), raw.size());
  if (!usePassword) {
    if (withMagic && isContainer) return DataFileError::NeedsPassword;
    plain.bytes = std::move(raw);
    return DataFileError::None;
  }
  if (withMagic && !isContainer) return DataFileError::NotProtected;
  if (keys.Empty()) return DataFileError::WrongPassword;
  if (!Rc2KeySchedule::Available()) return DataFileError::NoCipher;
  plain.wipe = true;
  if (!EncFileDecryptBytes(raw.data(), raw.size(), keys, !withMagic, plain.bytes, nullptr, legacyKey))
    return DataFileError::Damaged;
  return DataFileError::None;
}

// The UTF-16 text a clear pbf file begins with.
constexpr uint8_t kCapText[8] = {'[', 0, 'C', 0, 'a', 0, 'p', 0};

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

}  // namespace

DataFileError ProbeDataFile(const uint8_t* bytes, size_t length, bool protectedStream, DataFileProbe& out) {
  out = DataFileProbe();
  size_t at = 0;
  if (protectedStream) {
    if (length < sizeof kPasswordCheckBlock || std::memcmp(bytes, kPasswordCheckBlock, 8) != 0) {
      // The cipher takes its blocks one by one: a damaged check block
      // leaves the marker after it whole, a wrong password does not.
      if (length >= 16 && std::memcmp(bytes + 8, kDataFileMarker, 8) == 0) return DataFileError::Damaged;
      return DataFileError::WrongPassword;
    }
    out.isProtected = true;
    at = sizeof kPasswordCheckBlock;
  }
  if (length - at >= sizeof kDataFileMarker && std::memcmp(bytes + at, kDataFileMarker, 8) == 0) {
    out.hasMarker = true;
    at += sizeof kDataFileMarker;
    if (length - at < 4) return DataFileError::Damaged;
    out.version = static_cast<int32_t>(platform::GetLE32(bytes + at));
    at += 4;
    if (out.version < 0 || out.version > kDataFileVersion) return DataFileError::OtherKind;
  }
  out.itemsOffset = at;
  return DataFileError::None;
}

namespace {

// The bytes of a plain stream held whole in memory.
class WholeStream {
 public:
  WholeStream(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
  size_t Length() const { return length_; }
  // count bytes from at (within the stream), valid until the next call.
  const uint8_t* At(size_t at, size_t) { return bytes_ + at; }
  bool RestIsZero(size_t at) { return AllZero(bytes_ + at, length_ - at); }
  uint32_t CrcUpTo(size_t at) { return platform::Crc32(bytes_, at); }

 private:
  const uint8_t* bytes_;
  size_t length_;
};

// A clear file's stream read front to back through a window of its own:
// a 7 MB book is parsed without a buffer of its size, whose fresh pages
// would cost a page fault each. The parse reads front to back. A read that
// fails or ends before the size the file had when opened sets failed().
class FileStream {
 public:
  explicit FileStream(platform::FileReader& file) : file_(file), length_(file.Size()) {}
  size_t Length() const { return length_; }
  bool failed() const { return failed_; }
  const uint8_t* At(size_t at, size_t count) {
    if (at < base_ || at + count > base_ + filled_) Refill(at, count);
    return window_.data() + (at - base_);
  }
  bool RestIsZero(size_t at) {
    while (at < length_) {
      const size_t count = std::min(kPiece, length_ - at);
      if (!AllZero(At(at, count), count)) return false;
      at += count;
    }
    return !failed_;
  }
  // Only a protected stream carries a check, and it is never a file's.
  uint32_t CrcUpTo(size_t) { return 0; }

 private:
  static constexpr size_t kPiece = size_t{64} << 10;

  // Moves the window to at, keeping what it holds from there on. Only a
  // look past a run of zeros goes back (to the byte after the run).
  void Refill(size_t at, size_t count) {
    const size_t end = base_ + filled_;
    const size_t keep = at >= base_ && at < end ? end - at : 0;
    if (keep) std::memmove(window_.data(), window_.data() + (at - base_), keep);
    if ((at < base_ || at > end) && !file_.Seek(at)) failed_ = true;
    base_ = at;
    filled_ = keep;
    const size_t want = std::min(window_.size() - filled_, length_ - (base_ + filled_));
    if (!failed_ && want && file_.Read(window_.data() + filled_, want)) filled_ += want;
    else if (want) failed_ = true;
    if (failed_ || count > filled_) {
      // The parse sees zeros from here and the reader the failure.
      failed_ = true;
      std::fill(window_.begin(), window_.end(), 0);
      filled_ = std::min(window_.size(), length_ - at);
    }
  }

  platform::FileReader& file_;
  size_t length_;
  // Room for the longest record and its length after what is kept.
  std::vector<uint8_t> window_ = std::vector<uint8_t>(4 * kPiece);
  size_t base_ = 0, filled_ = 0;
  bool failed_ = false;
};

template <class Stream>
DataFileError ParseStream(Stream& stream, bool protectedStream, DataFileContents& out, bool emptyCarriesCheck) {
  out.items.clear();
  const size_t length = stream.Length();
  // The head is at most a check block, a marker and a version.
  const size_t headBytes = std::min<size_t>(length, sizeof kPasswordCheckBlock + sizeof kDataFileMarker + 4);
  if (DataFileError e = ProbeDataFile(stream.At(0, headBytes), headBytes, protectedStream, out.probe);
      e != DataFileError::None)
    return e;
  size_t at = out.probe.itemsOffset;
  bool checked = false;
  bool unknownFields = false;
  while (at < length) {
    // The container's zero fill (or a writer's) ends the records.
    if (stream.RestIsZero(at)) break;
    // Nothing follows the checked record.
    if (checked || length - at < 2) return DataFileError::Damaged;
    // A protected book without entries carries its check alone after the
    // head (no record of that length could fit in what is left).
    if (protectedStream && out.probe.version >= 6 && out.items.empty() && length - at >= kStreamCheckBytes) {
      const uint8_t* check = stream.At(at, kStreamCheckBytes);
      if (check[0] == kStreamCheckTag && check[1] == 2 && stream.RestIsZero(at + kStreamCheckBytes)) {
        if (stream.CrcUpTo(at) != platform::GetLE32(stream.At(at, kStreamCheckBytes) + 2))
          return DataFileError::Damaged;
        checked = true;
        break;
      }
    }
    size_t recordLength = platform::GetLE16(stream.At(at, 2));
    at += 2;
    if (recordLength > length - at) return DataFileError::Damaged;
    const uint8_t* record = stream.At(at, recordLength);
    size_t used = 0;
    auto item = CPhonebookItem::Parse(record, recordLength, &used, out.probe.version);
    if (!item) return DataFileError::Damaged;
    if (protectedStream && out.probe.version >= 6 && used < recordLength) {
      // The check ends the last record, after any field a later program adds.
      const uint8_t* check = record + recordLength - kStreamCheckBytes;
      if (recordLength - used >= kStreamCheckBytes && check[0] == kStreamCheckTag && check[1] == 2) {
        const uint32_t expected = platform::GetLE32(check + 2);
        if (stream.CrcUpTo(at + recordLength - kStreamCheckBytes) != expected) return DataFileError::Damaged;
        checked = true;
      } else {
        unknownFields = true;
      }
    }
    out.items.push_back(std::move(item));
    at += recordLength;
  }
  // Fields no reader here knows are a later program's only in a checked
  // stream; elsewhere they are what a damaged block decrypted to.
  if (unknownFields && !checked) return DataFileError::Damaged;
  // A protected stream ends with its check, with no entries too: without it
  // the file was cut (at a record's end, or to its head).
  // A book protected with the older key was written before empty books
  // carried a check: an empty one of those opens as it did.
  if (protectedStream && out.probe.version >= 6 && !checked && (emptyCarriesCheck || !out.items.empty()))
    return DataFileError::Damaged;
  // An entry's id holds its location in 16 bits beside the memory's bit:
  // entries further on would be taken for others and lost at the next save,
  // so the file is refused whole (once it is known not to be damaged).
  for (const auto& item : out.items)
    if (item->m_entry.GetLocation() > kLargestEntryLocation) return DataFileError::LocationTooLarge;
  return DataFileError::None;
}

}  // namespace

DataFileError ParseDataFile(const uint8_t* bytes, size_t length, bool protectedStream, DataFileContents& out,
                            bool emptyCarriesCheck) {
  WholeStream stream(bytes, length);
  return ParseStream(stream, protectedStream, out, emptyCarriesCheck);
}

DataFileError ReadClearDataFile(const std::string& hostPath, DataFileContents& out) {
  out = DataFileContents();
  platform::FileReader file;
  if (!file.Open(hostPath) || file.Size() > kEncFileMaxBytes) return DataFileError::CannotRead;
  FileStream stream(file);
  const size_t magicBytes = std::min<size_t>(sizeof kEncFileMagic, stream.Length());
  if (EncFileHasMagic(stream.At(0, magicBytes), magicBytes) && !stream.failed()) return DataFileError::NeedsPassword;
  DataFileError e = ParseStream(stream, false, out, true);
  if (stream.failed()) e = DataFileError::CannotRead;
  if (e != DataFileError::None) out.items.clear();
  return e;
}

DataFileError ReadDataFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                           DataFileContents& out) {
  out = DataFileContents();
  if (!usePassword) {
    auto host = platform::ResolveDevicePath(path);
    return host ? ReadClearDataFile(*host, out) : DataFileError::CannotRead;
  }
  PlainStream plain;
  bool legacyKey = false;
  if (DataFileError e = LoadStream(path, usePassword, keys, true, plain, &legacyKey); e != DataFileError::None)
    return e;
  DataFileError e = ParseDataFile(plain.bytes.data(), plain.bytes.size(), usePassword, out, !legacyKey);
  if (e != DataFileError::None) out.items.clear();
  out.probe.legacyKey = legacyKey;
  return e;
}

DataFileError ProbeDataFilePath(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                                DataFileProbe& out) {
  out = DataFileProbe();
  PlainStream plain;
  bool legacyKey = false;
  if (DataFileError e = LoadStream(path, usePassword, keys, true, plain, &legacyKey); e != DataFileError::None)
    return e;
  DataFileError e = ProbeDataFile(plain.bytes.data(), plain.bytes.size(), usePassword, out);
  out.legacyKey = usePassword && legacyKey;
  return e;
}

std::vector<uint8_t> BuildDataFile(const std::vector<CPhonebookItem*>& items, bool protectedStream) {
  std::vector<uint8_t> out;
  if (protectedStream) out.insert(out.end(), kPasswordCheckBlock, kPasswordCheckBlock + 8);
  out.insert(out.end(), kDataFileMarker, kDataFileMarker + 8);
  uint8_t version[4];
  platform::PutLE32(version, kDataFileVersion);
  out.insert(out.end(), version, version + 4);
  size_t lastLengthAt = 0;
  for (CPhonebookItem* item : items) {
    size_t lengthAt = out.size();
    out.resize(lengthAt + 2);
    // Texts are cut to 255 characters, so a record always fits its uint16,
    // the check included.
    size_t n = item->Write(out);
    platform::PutLE16(out.data() + lengthAt, static_cast<uint16_t>(n));
    lastLengthAt = lengthAt;
  }
  if (protectedStream) {
    if (!items.empty())
      platform::PutLE16(out.data() + lastLengthAt,
                        static_cast<uint16_t>(platform::GetLE16(out.data() + lastLengthAt) + kStreamCheckBytes));
    uint8_t check[kStreamCheckBytes] = {kStreamCheckTag, 2};
    platform::PutLE32(check + 2, platform::Crc32(out.data(), out.size()));
    out.insert(out.end(), check, check + kStreamCheckBytes);
  }
  return out;
}

DataFileError WriteDataFile(platform::WStringView path, const std::vector<CPhonebookItem*>& items,
                            bool usePassword, const EncFileKeys& keys) {
  auto host = platform::ResolveDevicePath(path);
  if (!host) return DataFileError::CannotWrite;
  if (usePassword && keys.Empty()) return DataFileError::WrongPassword;
  if (usePassword && !Rc2KeySchedule::Available()) return DataFileError::NoCipher;
  PlainStream plain;
  plain.wipe = usePassword;
  plain.bytes = BuildDataFile(items, usePassword);
  if (!usePassword)
    return platform::WriteFileAtomically(*host, plain.bytes.data(), plain.bytes.size()) ? DataFileError::None
                                                                                        : DataFileError::CannotWrite;
  std::vector<uint8_t> container;
  if (!EncFileEncryptBytes(plain.bytes.data(), plain.bytes.size(), keys, true, container))
    return DataFileError::NoCipher;
  return platform::WriteFileAtomically(*host, container.data(), container.size()) ? DataFileError::None
                                                                                  : DataFileError::CannotWrite;
}

// ---------------------------------------------------------------------------
// pbf

std::vector<PbfEntry> ParsePbfText(const uint8_t* bytes, size_t length) {
  std::vector<PbfEntry> out;
  platform::WString text;
  text.reserve(length / 2);
  for (size_t i = 0; i + 1 < length; i += 2) text += static_cast<char16_t>(platform::GetLE16(bytes + i));
  if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
  // A decrypted file ends with the container's zero fill.
  if (size_t end = text.find(u'\0'); end != platform::WString::npos) text.resize(end);

  constexpr int kFieldUnits = 258;  // 256 characters, as the format allows
  char16_t field[kFieldUnits];
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t lineEnd = text.find(u'\n', lineStart);
    if (lineEnd == platform::WString::npos) lineEnd = text.size();
    platform::WStringView line(text.data() + lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);

    size_t position = 0;
    auto next = [&] { return CUnicodeTextFile::ParseField(line, position, field, kFieldUnits, false); };
    if (!next() || !field[0] || field[0] == u';' || field[0] == u'[') continue;
    PbfEntry entry;
    entry.sim = std::atoi(platform::Utf16ToUtf8(field).c_str()) != 0;
    // Field 2 is not used.
    if (!next() || !next()) break;
    entry.name = field;
    if (!next()) break;
    entry.number = field;
    out.push_back(std::move(entry));
  }
  return out;
}

namespace {

// Clear pbf text begins with "[Cap", after a byte-order mark when it has one.
bool BeginsWithCapText(const uint8_t* bytes, size_t size) {
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) bytes += 2, size -= 2;
  return size >= sizeof kCapText && std::memcmp(bytes, kCapText, sizeof kCapText) == 0;
}

}  // namespace

bool IsPbfProtected(platform::WStringView path) {
  // A file that cannot be read counts as clear.
  uint8_t head[2 + sizeof kCapText];
  size_t got = ReadFileHead(path, head, sizeof head);
  if (got == 0 || BeginsWithCapText(head, got)) return false;
  // The container without magic is whole cipher blocks: a file of another
  // length cannot be one.
  auto host = platform::ResolveDevicePath(path);
  std::error_code error;
  const auto size = host ? std::filesystem::file_size(*host, error) : 0;
  return !error && size > 0 && size % 8 == 0;
}

DataFileError ReadPbfFile(platform::WStringView path, bool usePassword, const EncFileKeys& keys,
                          std::vector<PbfEntry>& out) {
  out.clear();
  auto host = platform::ResolveDevicePath(path);
  if (!host || ::access(host->c_str(), R_OK) != 0) return DataFileError::CannotRead;
  // A clear file is read as clear text whatever the caller says; a
  // protected one is never read as clear text.
  const bool isProtected = IsPbfProtected(path);
  if (isProtected && !usePassword) return DataFileError::NeedsPassword;
  PlainStream plain;
  if (DataFileError e = LoadStream(path, isProtected, keys, false, plain); e != DataFileError::None) return e;
  // The decrypted text begins as a clear file does; a wrong password gives
  // other bytes.
  if (isProtected && !BeginsWithCapText(plain.bytes.data(), plain.bytes.size())) return DataFileError::WrongPassword;
  out = ParsePbfText(plain.bytes.data(), plain.bytes.size());
  return DataFileError::None;
}
