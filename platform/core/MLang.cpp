#include "platform/core/MLang.h"

#include <mutex>
#include <string>

#include "platform/core/CodePage.h"
#include "platform/core/Text.h"

namespace {
constexpr int kUtf16le = 1200;
constexpr int kUtf16be = 1201;
bool Utf16(int page) { return page == kUtf16le || page == kUtf16be; }

std::mutex g_instanceMutex;
MLang* g_instance = nullptr;

// Released at the process's end when the program has not done it.
struct ReleaseAtUnload {
  ~ReleaseAtUnload() { MLang::ReleaseInstance(); }
} g_releaseAtUnload;
}  // namespace

MLang* MLang::GetInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (!g_instance) {
    g_instance = new MLang;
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

int MLang::FromUnicode(int codePage, const char16_t* text, int count, char* out, int outSize) const {
  if (!text) return 0;
  // With a count the caller asks for the terminator too; it is appended here
  // rather than read from beyond the units given.
  bool withTerminator = count > 0;
  size_t units = withTerminator ? static_cast<size_t>(count) : platform::TextLength(text);
  platform::WStringView view(text, units);

  std::string bytes;
  if (!platform::FromUnicode(codePage, view, bytes)) return 0;
  if (withTerminator) bytes.append(Utf16(codePage) ? 2 : 1, '\0');
  if (!out) return static_cast<int>(bytes.size());
  if (outSize <= 0) return 0;
  size_t n = bytes.size();
  if (n > static_cast<size_t>(outSize)) {
    n = static_cast<size_t>(outSize);
    // Never leave half a character at the end.
    if (Utf16(codePage)) n &= ~static_cast<size_t>(1);
    else if (codePage == 65001)
      while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
  }
  bytes.copy(out, n);
  return static_cast<int>(n);
}

int MLang::ToUnicode(int codePage, const char* text, int count, char16_t* out, int outSize) const {
  if (!text || !out || outSize <= 0) return 0;
  bool withTerminator = true;
  size_t bytes = count > 0 ? static_cast<size_t>(count) : std::char_traits<char>::length(text);
  int page = codePage;
  std::string_view input(text, bytes);
  // A byte-order mark decides over the page's own order.
  if (Utf16(page) && input.size() >= 2) {
    auto b0 = static_cast<unsigned char>(input[0]), b1 = static_cast<unsigned char>(input[1]);
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
      page = b0 == 0xFF ? kUtf16le : kUtf16be;
      input.remove_prefix(2);
    }
  }
  platform::WString units;
  if (!platform::ToUnicode(page, input, units)) return 0;
  size_t n = units.size();
  if (n > static_cast<size_t>(outSize)) n = static_cast<size_t>(outSize);
  units.copy(out, n);
  if (withTerminator && n < static_cast<size_t>(outSize)) {
    out[n] = 0;
    ++n;
  }
  return static_cast<int>(n);
}
