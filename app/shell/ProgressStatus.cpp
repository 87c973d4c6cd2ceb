#include "app/shell/ProgressStatus.h"

#include "app/shell/PhoneGlobals.h"
#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "platform/core/Clock.h"

int32_t ProgressStateForEvent(int32_t code) {
  switch (code) {
    case EV_LINK_OPENING:
    case EV_LINK_INIT: return PROGRESS_CONNECTING;
    case EV_LINK_CLOSED: return PROGRESS_DISCONNECTING;
    case EV_PB_STATUS:
    case EV_SMS_STORE: return PROGRESS_CHECKING;
    case EV_PB_READ:
    case EV_PB_RANGE: return PROGRESS_READING;
    case EV_PB_WRITE: return PROGRESS_WRITING;
    case EV_NEW_SMS:
    case EV_SMS_LIST: return PROGRESS_READING_MESSAGES;
    case CMD_SMS_SEND: return PROGRESS_SENDING_MESSAGES;
    case CMD_SMS_DELETE: return PROGRESS_DELETING_MESSAGES;
    default: return PROGRESS_IDLE;
  }
}

void ProgressStatus::Apply(const DriverEvent& e) {
  std::lock_guard<platform::TimedMutex> lock(m_lock);
  int32_t state = ProgressStateForEvent(e.code);
  if (state == PROGRESS_IDLE)
    m_s = Snapshot();
  else
    m_s.state = state;
  if (e.flags & EVF_MEMORY) m_s.memory = e.memory;
  if (e.flags & EVF_COUNTER) m_s.current = e.counter;
  if (e.flags & EVF_TOTAL) {
    m_s.totalKnown = 1;
    m_s.total = e.total;
    m_s.current = 0;
  }
}

void ProgressStatus::Set(const Snapshot& s) {
  std::lock_guard<platform::TimedMutex> lock(m_lock);
  m_s = s;
}

ProgressStatus::Snapshot ProgressStatus::Get() const {
  std::lock_guard<platform::TimedMutex> lock(m_lock);
  return m_s;
}

bool ProgressStatus::TryGet(Snapshot& out, uint32_t waitMs) const {
  if (!m_lock.TryLockFor(waitMs)) return false;
  std::lock_guard<platform::TimedMutex> lock(m_lock, std::adopt_lock);
  out = m_s;
  return true;
}

platform::WString ConnectWait::Text(int32_t state) {
  uint64_t now = platform::Clock::TickCount64();
  if (state != PROGRESS_CONNECTING) {
    m_since = 0;
    return {};
  }
  if (!m_since) m_since = now;
  if (now - m_since < kPatienceMs) return {};
  PhoneProfile* profile = g_pProfile;
  platform::WString port = profile ? platform::WString(ProfilePort(*profile)) : platform::WString();
  if (port.empty()) return {};
  return u"No answer from " + port + u" yet...";
}
