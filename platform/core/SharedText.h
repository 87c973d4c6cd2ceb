#pragma once
// An immutable UTF-16 text that its copies share: one block on the heap
// holding the count of its holders, the length and the characters with a
// closing 0; the empty text holds no block. A record with many text fields
// that are mostly empty pays one pointer for each, and a copy of it (a
// backup, a cache of the same name) shares the characters instead of
// copying them. The count is atomic: copies may live on other threads.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/core/Text.h"

namespace platform {

class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(WStringView text) : m_text(Make(text)) {}
  SharedText(const SharedText& other) noexcept : m_text(other.m_text) { Hold(m_text); }
  SharedText(SharedText&& other) noexcept : m_text(other.m_text) { other.m_text = nullptr; }
  SharedText& operator=(const SharedText& other) noexcept {
    // The same block: nothing to count (a cache that follows its text is
    // assigned it again and again).
    if (m_text == other.m_text) return *this;
    Hold(other.m_text);
    Release(m_text);
    m_text = other.m_text;
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    if (this != &other) {
      Release(m_text);
      m_text = other.m_text;
      other.m_text = nullptr;
    }
    return *this;
  }
  ~SharedText() { Release(m_text); }

  SharedText& operator=(WStringView text) {
    Assign(text);
    return *this;
  }

  // A null or empty text empties it; text may point into this one.
  void Assign(const char16_t* text) { Assign(text ? WStringView(text) : WStringView()); }
  void Assign(WStringView text) {
    char16_t* made = Make(text);
    Release(m_text);
    m_text = made;
  }
  void Clear() {
    Release(m_text);
    m_text = nullptr;
  }

  bool empty() const { return !m_text; }
  size_t size() const { return m_text ? HeaderOf(m_text)->length : 0; }
  // The characters, "" when empty.
  const char16_t* c_str() const { return m_text ? m_text : u""; }
  // The characters, null when empty.
  const char16_t* OrNull() const { return m_text; }
  WStringView View() const { return m_text ? WStringView(m_text, HeaderOf(m_text)->length) : WStringView(); }
  bool SharesWith(const SharedText& other) const { return m_text == other.m_text; }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.m_text == b.m_text || a.View() == b.View(); }
  friend bool operator==(const SharedText& a, WStringView b) { return a.View() == b; }

 private:
  struct Header {
    std::atomic<uint32_t> holders;
    uint32_t length;
  };
  static_assert(sizeof(Header) % alignof(char16_t) == 0);

  static Header* HeaderOf(const char16_t* text) {
    return reinterpret_cast<Header*>(const_cast<char*>(reinterpret_cast<const char*>(text)) - sizeof(Header));
  }
  static char16_t* Make(WStringView text) {
    if (text.empty()) return nullptr;
    // A field's text is far below 4 G characters.
    const uint32_t length = static_cast<uint32_t>(text.size());
    void* raw = ::operator new(sizeof(Header) + (size_t{length} + 1) * sizeof(char16_t));
    auto* header = new (raw) Header{{1}, length};
    auto* chars = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(header) + sizeof(Header));
    std::memcpy(chars, text.data(), size_t{length} * sizeof(char16_t));
    chars[length] = 0;
    return chars;
  }
  static void Hold(char16_t* text) {
    if (text) HeaderOf(text)->holders.fetch_add(1, std::memory_order_relaxed);
  }
  static void Release(char16_t* text) {
    if (!text) return;
    Header* header = HeaderOf(text);
    if (header->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    header->~Header();
    ::operator delete(header);
  }

  char16_t* m_text = nullptr;
};

}  // namespace platform
