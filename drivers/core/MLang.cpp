#include "drivers/core/MLang.h"

#include <mutex>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/Text.h"

namespace {
std::mutex g_instanceMutex;
MLang* g_instance = nullptr;

// A library that is unloaded releases its converter with it.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() { MLang::ReleaseInstance(); }
} g_releaseAtUnload;
}  // namespace

MLang* MLang::GetInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_instance) {
    g_instance = new MLang;
    g_instance->codePage_ = platform::AnsiCodePage();
    g_instance->Init();
  }
  return g_instance;
}

void MLang::ReleaseInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_instance) {
    g_instance->Uninit();
    delete g_instance;
    g_instance = nullptr;
  }
}

int MLang::Init() {
  initialised_ = true;
  return 1;
}

void MLang::Uninit() { initialised_ = false; }

int MLang::SetCodePage(int codePage) {
  codePage_ = codePage;
  return 1;
}

int MLang::FromUnicode(const char16_t* text, int count, char* out, int outSize) {
  if (!text) return 0;
  // With a count the caller asks for the terminator too; it is appended here
  // rather than read from beyond the units given.
  bool withTerminator = count > 0;
  size_t units = withTerminator ? static_cast<size_t>(count) : platform::TextLength(text);
  platform::WStringView view(text, units);

  std::string bytes;
  if (codePage_ == 1200) {
    for (char16_t c : view) {
      bytes.push_back(static_cast<char>(c >> 8));
      bytes.push_back(static_cast<char>(c & 0xFF));
    }
    if (withTerminator) bytes.append(2, '\0');
  } else {
    if (!platform::FromUnicode(codePage_, view, bytes)) return 0;
    if (withTerminator) bytes.push_back('\0');
  }
  if (sizeOnly1 && sizeOnly2) return static_cast<int>(bytes.size());
  if (!out || outSize <= 0) return 0;
  size_t n = bytes.size();
  if (n > static_cast<size_t>(outSize)) {
    n = static_cast<size_t>(outSize);
    // Never leave half a character at the end.
    if (codePage_ == 1200) n &= ~static_cast<size_t>(1);
    else if (codePage_ == 65001)
      while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
  }
  bytes.copy(out, n);
  return static_cast<int>(n);
}

int MLang::ToUnicode(const char* text, int count, char16_t* out, int outSize) {
  if (!text || !out || outSize <= 0) return 0;
  bool withTerminator = true;
  size_t bytes = count > 0 ? static_cast<size_t>(count) : std::char_traits<char>::length(text);
  // Code page 1200 is only ever produced, never read: its bytes are taken as
  // Western text.
  int page = codePage_ == 1200 ? 1252 : codePage_;
  platform::WString units;
  if (!platform::ToUnicode(page, std::string_view(text, bytes), units)) return 0;
  size_t n = units.size();
  if (n > static_cast<size_t>(outSize)) n = static_cast<size_t>(outSize);
  units.copy(out, n);
  if (withTerminator && n < static_cast<size_t>(outSize)) {
    out[n] = 0;
    ++n;
  }
  return static_cast<int>(n);
}
