#include "drivers/core/dDriverLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "drivers/core/dSerial.h"
#include "platform/core/Debug.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

namespace {

std::mutex g_logMutex;
int g_logFd = -1;
// Set by a message list or read answer: the lines up to its final result
// are the messages (text mode); set by a send or write command: the next
// write is the message.
bool g_messageLines = false;
bool g_messageWrite = false;

void WriteAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(g_logFd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// The full traces of the debug switch keep the user's data; the log
// otherwise never does.
bool KeepContents() { return platform::DebugLevel() >= 2; }

std::string MaskForLog(const char* bytes, size_t length, bool written) {
  std::string masked = dMaskSecrets(bytes, length);
  if (KeepContents()) return masked;
  if (!written) return dMaskContents(masked, &g_messageLines);
  // What is not a command line (an OBEX packet with its cards on the same
  // link) goes in as its length.
  const bool command = length >= 2 && std::toupper(static_cast<unsigned char>(bytes[0])) == 'A' &&
                       (std::toupper(static_cast<unsigned char>(bytes[1])) == 'T' || bytes[1] == '/');
  if (!command && !g_messageWrite) return "[" + std::to_string(length) + " bytes]\r\n";
  // A message goes in one write after its command.
  const bool message = g_messageWrite;
  std::string out = dMaskContents(masked, &g_messageWrite);
  if (message) g_messageWrite = false;
  return out;
}

void LogWrite(const uint8_t* bytes, size_t length) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFd < 0) return;
  std::string masked = MaskForLog(reinterpret_cast<const char*>(bytes), length, true);
  WriteAll("Write: ", 7);
  WriteAll(masked.data(), masked.size());
}

// Shorter runs of hex digits are indexes, lengths, codes and times.
constexpr size_t kPduRunLength = 20;

// Which quoted or plain parameters of a command are secrets (by position).
struct SecretCommand {
  const char* name;
  int firstSecret;  // parameters from this one on are masked
};
const SecretCommand kSecretCommands[] = {
    {"+CPIN=", 0}, {"+CPIN2=", 0}, {"+CPWD=", 1}, {"+CLCK=", 2}, {"^SPWD=", 1},
};

// Masks, after each occurrence of name in text (upper is text in capitals),
// the parameters from first on up to the line's or command's end, quoted
// or not; a parameter of at most shortKept characters stays (a state or a
// mode beside the data).
void MaskParameters(std::string& text, const std::string& upper, const char* name, int first, size_t shortKept) {
  size_t at = 0;
  while ((at = upper.find(name, at)) != std::string::npos) {
    size_t p = at + std::strlen(name);
    int param = 0;
    bool quoted = false;
    while (p < text.size() && text[p] != '\r' && text[p] != '\n' && (quoted || text[p] != ';')) {
      size_t end = p;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n' && (quoted || (text[end] != ',' && text[end] != ';'))) {
        if (text[end] == '"') quoted = !quoted;
        ++end;
      }
      size_t length = 0;
      for (size_t i = p; i < end; ++i) length += text[i] != ' ';
      if (param >= first && length > shortKept)
        for (size_t i = p; i < end; ++i)
          if (text[i] != '"' && text[i] != ' ') text[i] = '*';
      p = end;
      if (p < text.size() && text[p] == ',') {
        ++p;
        ++param;
      }
    }
    at = p;
  }
}

// Commands and answers of every driver whose parameters from the given one
// on are the user's data whether quoted or not: numbers dialled by the
// T39/T68 driver (*EVD) or keyed (+CKPD, tones +VTS), the service centre,
// USSD texts, call forwarding numbers, the subscriber's and phone's
// numbers, and the location area and cell of the network registration
// (its one-digit mode, state and access technology stay).
struct DataCommand {
  const char* name;
  int first;
  size_t shortKept;
};
const DataCommand kDataCommands[] = {
    {"*EVD=", 0, 0},   {"+CKPD=", 0, 0},  {"+VTS=", 0, 0},   {"+CSCA=", 0, 0},  {"+CSCA:", 0, 0},
    {"+CUSD=", 1, 0},  {"+CUSD:", 1, 0},  {"+CCFC=", 2, 0},  {"+CCFC:", 2, 0},  {"+CIMI:", 0, 0},
    {"+CGSN:", 0, 0},  {"+CREG:", 0, 1},  {"+CGREG:", 0, 1}, {"+CEREG:", 0, 1},
};
// An answer line of digits alone this long is a serial or subscriber
// number (IMEI, IMSI) or a phone number.
constexpr size_t kBareNumberDigits = 6;

// Commands and answers whose quoted parameters are names, numbers or texts
// of the user's (a phone with echo on repeats the commands).
const char* const kQuotedData[] = {"+CPBW=", "+CPBR:", "+CPBF=", "+CPBF:", "+CLIP:", "+CCWA:", "+COLP:",
                                   "+CNUM:", "+CMGS=", "+CMGW=", "+CMGR:", "+CMGL:", "+CMT:",  "+CDS:"};
// Answers whose following lines, up to the final result, are messages.
const char* const kMessagesFollow[] = {"+CMGR:", "+CMGL:", "+CMT:", "+CDS:"};
// Commands whose next write, after the prompt, is the message.
const char* const kMessageWritten[] = {"+CMGS=", "+CMGW="};
const char* const kFinalResults[] = {"OK", "ERROR", "+CME ERROR", "+CMS ERROR", "NO CARRIER"};

bool HasAnyOf(const std::string& upper, const char* const* names, size_t count, bool atStart) {
  for (size_t i = 0; i < count; ++i) {
    size_t at = upper.find(names[i]);
    if (at != std::string::npos && (!atStart || at == 0)) return true;
  }
  return false;
}

template <size_t N>
bool HasAnyOf(const std::string& upper, const char* const (&names)[N], bool atStart = false) {
  return HasAnyOf(upper, names, N, atStart);
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLineControl(char c) { return c == '\r' || c == '\n' || c == 0x1A || c == 0x1B; }

// One line (without its end) with the user's data masked.
void MaskLine(std::string& line, bool* messageFollows) {
  std::string upper = line;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  size_t start = upper.find_first_not_of(' ');
  const std::string head = start == std::string::npos ? std::string() : upper.substr(start);
  if (*messageFollows) {
    if (HasAnyOf(head, kFinalResults, true)) {
      *messageFollows = false;
      return;
    }
    if (!HasAnyOf(head, kMessagesFollow, true)) {
      for (char& c : line)
        if (!IsLineControl(c)) c = '*';
      return;
    }
  }
  if (HasAnyOf(upper, kQuotedData)) {
    bool quoted = false;
    for (char& c : line) {
      if (c == '"') quoted = !quoted;
      else if (quoted) c = '*';
    }
  }
  for (const DataCommand& dc : kDataCommands) MaskParameters(line, upper, dc.name, dc.first, dc.shortKept);
  if (const size_t digits = head.find_first_not_of("0123456789");
      head.size() >= kBareNumberDigits && (digits == std::string::npos || head.find_first_not_of(' ', digits) == std::string::npos))
    for (char& c : line)
      if (c >= '0' && c <= '9') c = '*';
  // A dialled number.
  if (size_t d = upper.find("ATD"); d != std::string::npos)
    for (size_t i = d + 3; i < line.size() && line[i] != ';'; ++i) line[i] = '*';
  // A PDU: a long run of hex digits, however it reached the log.
  for (size_t i = 0; i < line.size();) {
    size_t j = i;
    while (j < line.size() && IsHexDigit(line[j])) ++j;
    if (j - i >= kPduRunLength)
      for (size_t k = i; k < j; ++k) line[k] = '*';
    i = j == i ? i + 1 : j;
  }
  if (HasAnyOf(head, kMessagesFollow, true) || HasAnyOf(head, kMessageWritten, false)) *messageFollows = true;
}

}  // namespace

std::string dMaskContents(const std::string& text, bool* messageFollows) {
  std::string out;
  out.reserve(text.size());
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = begin;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string line = text.substr(begin, end - begin);
    MaskLine(line, messageFollows);
    out += line;
    while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) out.push_back(text[end++]);
    begin = end;
  }
  return out;
}

std::string dMaskSecrets(const char* bytes, size_t length) {
  std::string text(bytes, length);
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const SecretCommand& sc : kSecretCommands) MaskParameters(text, upper, sc.name, sc.firstSecret, 0);
  return text;
}

bool dDriverLogOpen(const char16_t* devicePath) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  auto host = platform::ResolveDevicePath(devicePath);
  auto backup = platform::ResolveDevicePath(u"\\dS_LgBak.txt");
  if (!host || !backup) return false;
  if (g_logFd >= 0) {
    ::close(g_logFd);
    g_logFd = -1;
  }
  // The old log becomes the backup by a rename: every driver open does it,
  // and a copy of a diagnostic file is not worth a sync on the way.
  if (::rename(host->c_str(), backup->c_str()) == 0) {
    // Not blocking: a FIFO planted as the log would hold the open for ever.
    int old = ::open(backup->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old >= 0) {
      ::fchmod(old, 0600);
      ::close(old);
    }
  } else if (std::vector<uint8_t> previous; errno != ENOENT && platform::ReadWholeFile(*host, previous)) {
    // The previous run's log is a help, not data: without a backup it is lost.
    (void)platform::WriteFileAtomically(*backup, previous.data(), previous.size(), 0600);
  }
  int fd = platform::OpenDeviceFileForWriting(*host, 0600);
  if (fd < 0) return false;
  g_messageLines = g_messageWrite = false;
  ::fchmod(fd, 0600);  // an older log may have had other bits
  g_logFd = fd;
  static const char kStart[] = "Dorsan - Start of logging.\r\n";
  WriteAll(kStart, sizeof kStart - 1);
  dSetWriteLogger(&LogWrite);
  return true;
}

bool dDriverLogClose() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFd < 0) return false;
  dSetWriteLogger(nullptr);
  ::close(g_logFd);
  g_logFd = -1;
  return true;
}

bool dDriverLogIsOpen() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  return g_logFd >= 0;
}

void dDriverLogAppend(const char* bytes, size_t length) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFd < 0) return;
  // What is read is masked too: a phone with echo on repeats every command.
  std::string masked = MaskForLog(bytes, length, false);
  WriteAll(masked.data(), masked.size());
}
