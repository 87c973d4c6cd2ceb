#pragma once
// The program's text data files: UTF-16 little-endian with a byte-order
// mark, CR LF line ends, "[" section lines and comma-separated fields with
// backslash escapes. A file is either read or written, never both. Reading
// goes line by line through a 2048-byte block; writing goes to a temporary
// file that replaces the target only when Close succeeds.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/FileIO.h"
#include "platform/core/Text.h"

enum class TextFileAccess { Read, Write };

// The handheld's creation modes. A written file always replaces the old one
// as a whole; the mode only decides whether the target may or must exist.
// Reading always needs an existing file.
enum class TextFileCreation {
  CreateNew = 1,         // write: fails when the file exists
  CreateAlways = 2,
  OpenExisting = 3,      // write: fails when the file is missing
  OpenAlways = 4,
  TruncateExisting = 5,  // write: fails when the file is missing
};

class CUnicodeTextFile {
 public:
  static constexpr int kBlockBytes = 2048;
  static constexpr int kBlockUnits = kBlockBytes / 2;
  static constexpr int kLineUnits = 8448;  // the line buffer, terminator included
  static constexpr int kMaxLineUnits = kLineUnits - 1;

  CUnicodeTextFile() = default;
  // Reading: an existing file. Writing: the file is created anew.
  CUnicodeTextFile(platform::WStringView devicePath, bool forReading);
  ~CUnicodeTextFile();
  CUnicodeTextFile(const CUnicodeTextFile&) = delete;
  CUnicodeTextFile& operator=(const CUnicodeTextFile&) = delete;

  // An object that is open already closes its file first.
  bool Open(platform::WStringView devicePath, TextFileAccess access, TextFileCreation creation);
  // Writing: the waiting units are written and the file replaces the target;
  // false when any write, the sync or the rename failed (the old file then
  // stays). A line built with AddField but not written is lost.
  bool Close();
  bool IsOpen() const { return fd_ >= 0 || out_.IsOpen(); }

  // Byte position of the next unread unit (writing: of the next unit
  // written); -1 while closed.
  int64_t Tell() const;
  // Reading only; -1 while closed or writing.
  int64_t Seek(int64_t bytePosition);

  bool FindSection(platform::WStringView name);
  bool ReadLine();
  bool GetField(char16_t* buffer, int size, bool unquote);

  bool AddField(platform::WStringView text);
  bool WriteLineBuffer();

  // One line as stored, without the section rules: for readers that index a
  // whole file. Line: a line (possibly empty) is in the buffer; TooLong:
  // kMaxLineUnits units without a CR are; End: nothing more to read.
  enum class RawLine { Line, TooLong, End };
  RawLine ReadRawLine();
  platform::WStringView CurrentLine() const;
  // Whether the line last read ended with its CR: a file cut short ends
  // inside a line.
  bool LineEnded() const { return lineEnded_; }

  // The next field of line from position, by the rules of GetField; the
  // text store parses the lines it keeps with it.
  static bool ParseField(platform::WStringView line, size_t& position, char16_t* buffer, int size,
                         bool unquote);
  // Appends text as AddField stores it (escaped, then the comma), without
  // the line's length limit: for writers that build a file in memory.
  static void AppendField(platform::WString& line, platform::WStringView text);

 private:
  bool FillBuffer();
  bool FlushBuffer();
  bool NextUnit(char16_t& unit);
  void FreeBuffers();

  int fd_ = -1;                 // reading
  platform::AtomicFile out_;    // writing
  std::unique_ptr<uint8_t[]> io_;
  std::unique_ptr<char16_t[]> line_;
  int bufferPosition_ = 0;
  int bufferFill_ = 0;
  bool writing_ = false;
  bool sectionMode_ = false;
  size_t linePosition_ = 0;
  size_t lineLength_ = 0;
  bool lineEnded_ = false;
  int64_t bufferStart_ = 0;     // file position of the block's first unit
  int64_t nextRead_ = 0;        // file position of the next block
  int64_t written_ = 0;         // bytes handed to the temporary file
  bool writeFailed_ = false;
};
