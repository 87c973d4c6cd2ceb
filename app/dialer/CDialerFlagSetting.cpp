/*
 * Binds an on/off flag to one registry value; the derived classes supply only its key and name.
 */
#include "app/dialer/CDialerFlagSetting.h"

#include "app/dialer/DialerRegistry.h"

// Only the pointers are kept, so both strings must outlive the object: the destructor still uses
// them.
CDialerFlagSetting::CDialerFlagSetting(const char16_t* key, const char16_t* value) : m_key(key), m_value(value) {
  Load();
}

CDialerFlagSetting::~CDialerFlagSetting() { Save(); }

void CDialerFlagSetting::Load() { m_bOn = ReadRegDword(m_key, m_value) != 0 ? 1 : 0; }

bool CDialerFlagSetting::Save() const { return WriteRegDword(m_key, m_value, m_bOn ? 1 : 0); }

CHeadsetSetting::CHeadsetSetting() : CDialerFlagSetting(kHeadsetKey, u"handset") {}

CKeyToneSetting::CKeyToneSetting() : CDialerFlagSetting(kKeyToneKey, u"tone") {}
