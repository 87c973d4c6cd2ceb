#pragma once
// The dialer's on/off options: a DWORD each, read when built (non-zero is
// on, missing is off) and written back as 1 or 0 when destroyed.
#include <cstdint>

class CDialerFlagSetting {
 public:
  CDialerFlagSetting(const char16_t* key, const char16_t* value);
  ~CDialerFlagSetting();
  CDialerFlagSetting(const CDialerFlagSetting&) = delete;
  CDialerFlagSetting& operator=(const CDialerFlagSetting&) = delete;

  void Load();
  bool Save() const;
  bool Get() const { return m_bOn != 0; }
  void Set(bool on) { m_bOn = on ? 1 : 0; }

 private:
  const char16_t* m_key;
  const char16_t* m_value;
  int32_t m_bOn = 0;
};

// The Bluetooth headset option: the link is released for the headset after
// a call is set up.
class CHeadsetSetting : public CDialerFlagSetting {
 public:
  CHeadsetSetting();
};

// The key press tone option.
class CKeyToneSetting : public CDialerFlagSetting {
 public:
  CKeyToneSetting();
};
