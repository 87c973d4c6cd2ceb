#pragma once
// The vObject writer: turns a tree back into vCard or vCalendar text with
// CR LF line ends.
#include <cstddef>

struct VObject;

// A memory sink: either the writer's own buffer, which grows, or a caller's
// fixed buffer. One byte is always kept for the terminating NUL. Once it
// cannot take more, it is marked failed (its own buffer freed) and drops
// every later character.
class VObjectSink {
 public:
  VObjectSink() = default;  // own, growing buffer
  VObjectSink(char* buffer, size_t capacity);
  ~VObjectSink();
  VObjectSink(const VObjectSink&) = delete;
  VObjectSink& operator=(const VObjectSink&) = delete;

  // Text: a line feed becomes CR LF.
  void put(char c);
  void put(const char* text);
  // Bytes as they are.
  void putRaw(const void* data, size_t size);

  bool failed() const { return failed_; }
  size_t length() const { return length_; }
  // Characters written since the last line end.
  size_t column() const { return length_ - lineStart_; }
  // The NUL-terminated text; an own buffer passes to the caller (runtime
  // heap). Null when writing failed.
  char* take();

 private:
  bool reserve(size_t more);

  char* buffer_ = nullptr;
  size_t length_ = 0;
  size_t lineStart_ = 0;
  size_t capacity_ = 0;
  bool owned_ = true;
  bool failed_ = false;
};

void writeObject(VObjectSink& sink, VObject* object);

// With buffer null the writer allocates its own; otherwise *length is the
// caller's buffer size. On return *length is the number of characters
// written without the NUL. Null when writing failed.
char* writeObjectToMemory(char* buffer, int* length, VObject* object);
