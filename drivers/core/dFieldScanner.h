#pragma once
// A cursor over the text of one response line (after its "name:"), for the
// answer parsers. Every read stays inside the line's length; the text may
// hold zero bytes (GSM "@").
#include <cstddef>

class dFieldScanner {
 public:
  dFieldScanner(const char* text, size_t length) : text_(text), length_(length) {}

  // Skips blanks, then n fields each ending with sep (quoted text may hold sep).
  void skipFields(char sep, int n);
  // Skips n non-blank characters.
  void skipChars(int n);
  // The next quoted field, or without a quote the rest of the text without
  // its leading blanks; cut to size - 1 and terminated. Moves past it.
  void getField(char* buffer, size_t size);
  // Blanks, then a decimal number (0 when there is no digit).
  int getNumber();
  // Like getNumber, but tells whether a digit was there.
  bool getNumber(int* value);
  // Copies up to the next NUL or the end (cut to size - 1); moves past it.
  void takeString(char* buffer, size_t size);
  void rewind() { pos_ = 0; }

  void skipBlanks();
  // True when the next character is c (not consumed).
  bool peek(char c) const { return pos_ < length_ && text_[pos_] == c; }
  // Consumes c when it is next.
  bool accept(char c);
  bool atEnd() const { return pos_ >= length_; }
  size_t position() const { return pos_; }
  void seek(size_t pos) { pos_ = pos < length_ ? pos : length_; }
  const char* text() const { return text_; }
  size_t length() const { return length_; }
  // Position of the last c in the text at or after the cursor; length() when none.
  size_t findLast(char c) const;
  size_t find(char c) const;

 private:
  const char* text_;
  size_t length_;
  size_t pos_ = 0;
};
