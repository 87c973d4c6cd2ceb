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
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"

namespace {

std::mutex g_logMutex;
int g_logFd = -1;

void WriteAll(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(g_logFd, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void LogWrite(const uint8_t* bytes, size_t length) {
  std::string masked = dMaskSecrets(reinterpret_cast<const char*>(bytes), length);
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFd < 0) return;
  WriteAll("Write: ", 7);
  WriteAll(masked.data(), masked.size());
}

// Which quoted or plain parameters of a command are secrets (by position).
struct SecretCommand {
  const char* name;
  int firstSecret;  // parameters from this one on are masked
};
const SecretCommand kSecretCommands[] = {
    {"+CPIN=", 0}, {"+CPIN2=", 0}, {"+CPWD=", 1}, {"+CLCK=", 2}, {"^SPWD=", 1},
};

}  // namespace

std::string dMaskSecrets(const char* bytes, size_t length) {
  std::string text(bytes, length);
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const SecretCommand& sc : kSecretCommands) {
    size_t at = 0;
    while ((at = upper.find(sc.name, at)) != std::string::npos) {
      size_t p = at + std::strlen(sc.name);
      int param = 0;
      bool quoted = false;
      for (; p < text.size() && text[p] != '\r' && text[p] != '\n' && (quoted || text[p] != ';'); ++p) {
        char c = text[p];
        if (c == '"') {
          quoted = !quoted;
        } else if (c == ',' && !quoted) {
          ++param;
        } else if (param >= sc.firstSecret && c != ' ') {
          text[p] = '*';
        }
      }
      at = p;
    }
  }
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
    int old = ::open(backup->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
  std::string masked = dMaskSecrets(bytes, length);
  WriteAll(masked.data(), masked.size());
}
