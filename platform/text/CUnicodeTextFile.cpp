#include "platform/text/CUnicodeTextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/ByteOrder.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

CUnicodeTextFile::CUnicodeTextFile(platform::WStringView devicePath, bool forReading) {
  if (forReading)
    Open(devicePath, TextFileAccess::Read, TextFileCreation::OpenExisting);
  else
    Open(devicePath, TextFileAccess::Write, TextFileCreation::CreateAlways);
}

CUnicodeTextFile::~CUnicodeTextFile() { Close(); }

bool CUnicodeTextFile::Open(platform::WStringView devicePath, TextFileAccess access,
                            TextFileCreation creation) {
  if (IsOpen()) Close();
  auto hostPath = platform::ResolveDevicePath(devicePath);
  if (!hostPath) return false;

  if (access == TextFileAccess::Read) {
    fd_ = platform::OpenFileToRead(*hostPath);
    if (fd_ < 0) return false;
  } else {
    struct stat st {};
    bool exists = ::stat(hostPath->c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return false;
    if (creation == TextFileCreation::CreateNew && exists) return false;
    if ((creation == TextFileCreation::OpenExisting ||
         creation == TextFileCreation::TruncateExisting) && !exists)
      return false;
    // A file written anew keeps the permissions of the one it replaces.
    int mode = exists ? static_cast<int>(st.st_mode & 0777) : platform::kPrivateFileMode;
    if (!out_.Open(*hostPath, mode)) return false;
  }

  writing_ = access == TextFileAccess::Write;
  io_ = std::make_unique<uint8_t[]>(kBlockBytes);
  line_ = std::make_unique<char16_t[]>(kLineUnits);
  line_[0] = 0;
  bufferPosition_ = bufferFill_ = 0;
  sectionMode_ = false;
  linePosition_ = lineLength_ = 0;
  bufferStart_ = nextRead_ = written_ = 0;
  writeFailed_ = false;

  if (writing_) {
    platform::PutLE16(io_.get(), 0xFEFF);
    bufferPosition_ = 1;
  } else {
    uint8_t bom[2];
    if (::pread(fd_, bom, 2, 0) == 2 && bom[0] == 0xFF && bom[1] == 0xFE) nextRead_ = 2;
    bufferStart_ = nextRead_;
  }
  return true;
}

bool CUnicodeTextFile::Close() {
  if (!IsOpen()) return false;
  bool ok = true;
  if (writing_) {
    if (!writeFailed_ && bufferPosition_ > 0) {
      writeFailed_ = !out_.Write(io_.get(), static_cast<size_t>(bufferPosition_) * 2);
    }
    if (writeFailed_) {
      out_.Discard();
      ok = false;
    } else {
      ok = out_.Commit();
    }
  } else {
    ok = ::close(fd_) == 0;
    fd_ = -1;
  }
  FreeBuffers();
  return ok;
}

void CUnicodeTextFile::FreeBuffers() {
  io_.reset();
  line_.reset();
  bufferPosition_ = bufferFill_ = 0;
  lineLength_ = linePosition_ = 0;
  writing_ = sectionMode_ = false;
}

int64_t CUnicodeTextFile::Tell() const {
  if (!IsOpen()) return -1;
  if (writing_) return written_ + int64_t{bufferPosition_} * 2;
  return bufferStart_ + int64_t{bufferPosition_} * 2;
}

int64_t CUnicodeTextFile::Seek(int64_t bytePosition) {
  if (!IsOpen() || writing_ || bytePosition < 0) return -1;
  if (bytePosition == bufferStart_ && bufferFill_ > 0) {
    bufferPosition_ = 0;
    return bytePosition;
  }
  nextRead_ = bytePosition;
  FillBuffer();
  return bytePosition;
}

bool CUnicodeTextFile::FillBuffer() {
  bufferStart_ = nextRead_;
  bufferPosition_ = bufferFill_ = 0;
  size_t got = 0;
  while (got < static_cast<size_t>(kBlockBytes)) {
    ssize_t n = ::pread(fd_, io_.get() + got, kBlockBytes - got, static_cast<off_t>(nextRead_ + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or a read error that ends the data
    got += static_cast<size_t>(n);
  }
  // An odd byte at the end of a file is no unit and is never handed out.
  bufferFill_ = static_cast<int>(got / 2);
  nextRead_ = bufferStart_ + int64_t{bufferFill_} * 2;
  return bufferFill_ > 0;
}

bool CUnicodeTextFile::NextUnit(char16_t& unit) {
  if (bufferPosition_ >= bufferFill_ && !FillBuffer()) return false;
  unit = platform::GetLE16(io_.get() + 2 * bufferPosition_++);
  return true;
}

CUnicodeTextFile::RawLine CUnicodeTextFile::ReadRawLine() {
  if (!IsOpen() || writing_) return RawLine::End;
  linePosition_ = 0;
  lineLength_ = 0;
  lineEnded_ = false;
  RawLine result = RawLine::Line;
  for (;;) {
    char16_t u;
    if (!NextUnit(u)) {
      if (lineLength_ == 0) result = RawLine::End;
      break;
    }
    if (u == kCR) {
      char16_t skipped;
      NextUnit(skipped);  // the LF of CR LF, whatever it is
      lineEnded_ = true;
      break;
    }
    line_[lineLength_++] = u;
    if (lineLength_ == static_cast<size_t>(kMaxLineUnits)) {
      result = RawLine::TooLong;
      break;
    }
  }
  line_[lineLength_] = 0;
  return result;
}

platform::WStringView CUnicodeTextFile::CurrentLine() const {
  if (!line_) return {};
  return platform::WStringView(line_.get(), lineLength_);
}

bool CUnicodeTextFile::ReadLine() {
  if (ReadRawLine() != RawLine::Line) return false;
  if (sectionMode_ && lineLength_ > 0 && line_[0] == u'[') {
    sectionMode_ = false;
    return false;
  }
  return true;
}

bool CUnicodeTextFile::FindSection(platform::WStringView name) {
  if (!IsOpen() || writing_) return false;
  sectionMode_ = true;
  for (;;) {
    if (ReadRawLine() != RawLine::Line) return false;
    if (lineLength_ == 0 || line_[0] != u'[') continue;
    if (CurrentLine().substr(1, name.size()) == name) {
      linePosition_ = 0;
      return true;
    }
  }
}

bool CUnicodeTextFile::GetField(char16_t* buffer, int size, bool unquote) {
  if (!IsOpen() || writing_) return false;
  return ParseField(CurrentLine(), linePosition_, buffer, size, unquote);
}

bool CUnicodeTextFile::ParseField(platform::WStringView line, size_t& position, char16_t* buffer,
                                  int size, bool unquote) {
  if (!buffer || size < 1) return false;
  buffer[0] = 0;
  if (position >= line.size()) {
    position = 0;
    return false;
  }
  if (size < 2) return false;
  const size_t full = static_cast<size_t>(size) - 1;  // size - 2 units fit
  while (position < line.size() && IsBlank(line[position])) ++position;
  bool quoted = false;
  if (unquote && position < line.size() && line[position] == u'"') {
    quoted = true;
    ++position;
  }
  size_t n = 0;
  size_t kept = 0;  // units up to the last escaped one are text, never trimmed
  while (position < line.size()) {
    char16_t c = line[position++];
    bool escaped = false;
    if (c == u',') break;
    if (c == u'\\') {
      escaped = true;
      // A backslash that ends the line escapes nothing and stays itself.
      if (position < line.size()) {
        c = line[position++];
        if (c == u'n') c = kLF;
        else if (c == u'r') c = kCR;
      }
    }
    buffer[n++] = c;
    if (escaped) kept = n;
    if (n == full) {
      buffer[n] = 0;
      return false;
    }
  }
  while (n > kept && IsBlank(buffer[n - 1])) --n;
  if (quoted && n > kept && buffer[n - 1] == u'"') --n;
  buffer[n] = 0;
  return true;
}

namespace {

// Calls put for each unit of the field as stored: the text escaped, then
// the comma.
template <typename Put>
void EscapeField(platform::WStringView text, Put put) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // A CR is written as "\r": written raw it would split the line. A blank
    // at either end and a leading quote are escaped so that the reader
    // neither trims nor unquotes them.
    bool edgeBlank = IsBlank(u) && (i == 0 || i + 1 == text.size());
    if (u == kLF || u == kCR || u == u',' || u == u'\\' || edgeBlank || (i == 0 && u == u'"'))
      put(u'\\');
    put(u == kLF ? u'n' : u == kCR ? u'r' : u);
  }
  put(u',');
}

}  // namespace

void CUnicodeTextFile::AppendField(platform::WString& line, platform::WStringView text) {
  EscapeField(text, [&](char16_t u) { line.push_back(u); });
}

bool CUnicodeTextFile::AddField(platform::WStringView text) {
  if (!IsOpen() || !writing_) return false;
  if (lineLength_ >= static_cast<size_t>(kMaxLineUnits)) return false;
  size_t needed = lineLength_;
  EscapeField(text, [&](char16_t u) {
    if (lineLength_ < static_cast<size_t>(kMaxLineUnits)) line_[lineLength_++] = u;
    ++needed;
  });
  line_[lineLength_] = 0;
  return needed <= static_cast<size_t>(kMaxLineUnits - 1);
}

bool CUnicodeTextFile::WriteLineBuffer() {
  if (!IsOpen() || !writing_) return false;
  auto put = [&](char16_t u) {
    platform::PutLE16(io_.get() + 2 * bufferPosition_++, u);
    if (bufferPosition_ == kBlockUnits) FlushBuffer();
  };
  for (size_t i = 0; i < lineLength_; ++i) put(line_[i]);
  put(kCR);
  put(kLF);
  lineLength_ = 0;
  line_[0] = 0;
  return !writeFailed_;
}

bool CUnicodeTextFile::FlushBuffer() {
  if (!writeFailed_ && !out_.Write(io_.get(), static_cast<size_t>(bufferPosition_) * 2))
    writeFailed_ = true;
  written_ += int64_t{bufferPosition_} * 2;
  bufferPosition_ = 0;
  return !writeFailed_;
}
