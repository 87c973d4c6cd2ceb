#include "drivers/core/dFieldScanner.h"

void dFieldScanner::skipBlanks() {
  while (pos_ < length_ && text_[pos_] == ' ') ++pos_;
}

bool dFieldScanner::accept(char c) {
  if (!peek(c)) return false;
  ++pos_;
  return true;
}

void dFieldScanner::skipFields(char sep, int n) {
  skipBlanks();
  for (int i = 0; i < n && pos_ < length_; ++i) {
    bool quoted = false;
    while (pos_ < length_) {
      char c = text_[pos_++];
      if (c == '"') quoted = !quoted;
      else if (c == sep && !quoted) break;
    }
  }
}

void dFieldScanner::skipChars(int n) {
  for (int i = 0; i < n && pos_ < length_; ++i) {
    if (text_[pos_] == ' ') break;
    ++pos_;
  }
}

void dFieldScanner::getField(char* buffer, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  size_t open = find('"');
  if (open < length_) {
    size_t p = open + 1;
    while (p < length_ && text_[p] != '"') {
      if (n + 1 < size) buffer[n++] = text_[p];
      ++p;
    }
    pos_ = p < length_ ? p + 1 : length_;
  } else {
    skipBlanks();
    while (pos_ < length_) {
      if (n + 1 < size) buffer[n++] = text_[pos_];
      ++pos_;
    }
  }
  buffer[n] = 0;
}

bool dFieldScanner::getNumber(int* value) {
  skipBlanks();
  bool any = false;
  long v = 0;
  while (pos_ < length_ && text_[pos_] >= '0' && text_[pos_] <= '9') {
    if (v < 100000000) v = v * 10 + (text_[pos_] - '0');
    ++pos_;
    any = true;
  }
  *value = static_cast<int>(v);
  return any;
}

int dFieldScanner::getNumber() {
  int v = 0;
  getNumber(&v);
  return v;
}

void dFieldScanner::takeString(char* buffer, size_t size) {
  if (size == 0) return;
  size_t n = 0;
  while (pos_ < length_ && text_[pos_] != 0) {
    if (n + 1 < size) buffer[n++] = text_[pos_];
    ++pos_;
  }
  if (pos_ < length_) ++pos_;
  buffer[n] = 0;
}

size_t dFieldScanner::findLast(char c) const {
  for (size_t p = length_; p > pos_; --p)
    if (text_[p - 1] == c) return p - 1;
  return length_;
}

size_t dFieldScanner::find(char c) const {
  for (size_t p = pos_; p < length_; ++p)
    if (text_[p] == c) return p;
  return length_;
}
