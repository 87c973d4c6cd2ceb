#pragma once
// The process's code-page converter over the platform's (iconv): 1200 is
// UTF-16LE and 1201 UTF-16BE, as everywhere in the platform. One object in
// the process; it keeps no code page of its own, each conversion names its
// page, so threads that convert at the same time never change each other's.
#include <cstdint>

class MLang {
 public:
  static MLang* GetInstance();
  static void ReleaseInstance();

  int Init();
  void Uninit();

  // UTF-16 to 8-bit. count > 0: that many units and then a terminator;
  // count 0: the text up to its terminator, without it. Writes at most
  // outSize bytes, never cutting a character; returns the bytes written
  // (without an output, the bytes needed).
  int FromUnicode(int codePage, const char16_t* text, int count, char* out, int outSize) const;
  // 8-bit to UTF-16. count > 0: that many bytes and then a terminator;
  // count 0: up to the text's NUL. Writes at most outSize units (the
  // terminator included when it fits); returns the units written.
  int ToUnicode(int codePage, const char* text, int count, char16_t* out, int outSize) const;

 private:
  MLang() = default;
  bool initialised_ = false;
};
