#pragma once
// The module's code-page converter over the platform's (iconv): 1200 is
// UTF-16LE and 1201 UTF-16BE, as everywhere in the platform.
#include <cstdint>

class MLang {
 public:
  static MLang* GetInstance();
  static void ReleaseInstance();

  int Init();
  void Uninit();

  int SetCodePage(int codePage);
  int GetCodePage() const { return codePage_; }

  // UTF-16 to 8-bit. count > 0: that many units and then a terminator;
  // count 0: the text up to its terminator, without it. Writes at most
  // outSize bytes, never cutting a character; returns the bytes written (with
  // both size-only switches set: the bytes needed, writing nothing).
  int FromUnicode(const char16_t* text, int count, char* out, int outSize);
  // 8-bit to UTF-16. count > 0: that many bytes and then a terminator;
  // count 0: up to the text's NUL. Writes at most outSize units (the
  // terminator included when it fits); returns the units written.
  int ToUnicode(const char* text, int count, char16_t* out, int outSize);

  // When both are set, FromUnicode only reports the output size.
  int sizeOnly1 = 0;
  int sizeOnly2 = 0;

 private:
  MLang() = default;
  int conversionMode_ = -1;
  int codePage_ = 1252;
  bool initialised_ = false;
};
