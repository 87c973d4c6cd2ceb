#pragma once
// The dial prefix put before every dialled number while it is in use.
#include <cstdint>

#include "platform/core/Text.h"

class CDialPrefix {
 public:
  CDialPrefix();   // reads the registry
  ~CDialPrefix();  // writes it back
  CDialPrefix(const CDialPrefix&) = delete;
  CDialPrefix& operator=(const CDialPrefix&) = delete;

  void Load();
  bool Save();
  // In use exactly when the text is not empty.
  void SetPrefix(platform::WStringView text);
  const platform::WString& GetPrefix() const { return m_prefix; }
  bool IsUsed() const { return m_bUsed != 0; }
  // The text that is dialled for number.
  platform::WString Apply(platform::WStringView number) const;

 private:
  int32_t m_bUsed = 0;
  platform::WString m_prefix;
};
