// The phone link's transfers: logo and ring-tone downloads one item a call,
// uploads, and sending both as smart messages through the phone clients.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/common/CLogoPicture.h"
#include "app/common/CMelody.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneAnswerNote.h"
#include "app/shell/PhoneGlobals.h"
#include "app/common/CSmsMessage.h"
#include "driverapi/DriverTypes.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Clock.h"

namespace {

// One download of each kind at a time, process-wide.
struct Download {
  // Slots finished so far, which is also the index of the next slot to read.
  int32_t counter = 0;
  // The phone's slot count, taken from the first read; the download is over once counter reaches
  // it.
  int32_t total = 0;
  // True while this download holds a session that still needs its EndSession.
  bool sessionOpen = false;
};
Download g_logos;
Download g_ringtones;

// Phones take the parts of one smart message a moment apart.
constexpr uint64_t kPartGapMs = 1000;

bool HavePhone() { return g_pPhone && g_pProfile; }

// May be called repeatedly, since the flag lets a session be ended only once. The counter is left
// standing because ReadNextRingtone still names the last melody by it.
void EndDownload(Download& d) {
  if (d.sessionOpen && g_pPhone) g_pPhone->EndSession();
  d.sessionOpen = false;
}

// One slot of a download done: the first read takes the phone's count
// (left in the request's index), and the session ends at the last slot.
void CountSlot(Download& d, int32_t count, int* total) {
  // With a count of 3 the first call leaves counter 1 and total 3, and the third brings counter to
  // 3 and ends the session. A count of 0 ends it at once.
  ++d.counter;
  if (total) {
    d.total = count;
    *total = count;
  }
  if (d.counter >= d.total) EndDownload(d);
}

// An empty network code becomes the profile's operator.
void FillNetworkCode(LogoRecord& r) {
  if (r.networkCode[0] || !g_pProfile) return;
  std::memset(r.networkCode, 0, sizeof r.networkCode);
  std::strncpy(r.networkCode, g_pProfile->OperatorCode, 6);
}

// The buffers are released with free, so they must come from the C allocator. Nulling both
// pointers makes a second call do nothing.
void FreeLogoBuffers(LogoRecord& r) {
  std::free(r.data);
  std::free(r.header);
  r.data = r.header = nullptr;
}

void CopyMelody(const CMelody& melody, CNoteList& list) {
  list.Clear();
  list.Append(melody);
  // Copies a block of list.name's full size, so melody.name must be at least as large; the last
  // byte is then zeroed in case the name fills it.
  std::memcpy(list.name, melody.name, sizeof list.name);
  list.name[sizeof list.name - 1] = 0;
}

}  // namespace

void CPhoneLink::EndDownloads() {
  EndDownload(g_logos);
  EndDownload(g_ringtones);
}

bool CPhoneLink::ReadNextLogo(CLogoPicture* picture, int* total, bool* empty) {
  if (empty) *empty = false;
  if (!picture || !HavePhone()) return false;
  PhoneRequest request{};
  LogoRecord record{};
  request.logo = &record;
  if (total) {
    EndDownload(g_logos);  // a download left unfinished
    // Reset only after EndDownload: clearing sessionOpen first would leave the old session open.
    g_logos = {};
    record.logoType = LOGO_OPERATOR;
    record.index = 0;
    // When this fails, sessionOpen is still false, so a following call without total is refused.
    if (!g_pPhone->BeginSession(SESSION_LOGO, 0)) return false;
    g_logos.sessionOpen = true;
  } else {
    if (!g_logos.sessionOpen || g_logos.counter >= g_logos.total) return false;
    // The first call read the operator logo at index 0; the next finds counter at 1 and reads the
    // caller-group logo at index 1.
    record.index = static_cast<uint8_t>(g_logos.counter);
    record.logoType = LOGO_CALLER_GROUP;
  }
  const bool read = g_pPhone->ReadLogo(&request) != 0;
  if (!read && !(empty && request.result == RES_EMPTY)) {
    EndDownload(g_logos);
    FreeLogoBuffers(record);
    return false;
  }
  // An empty slot is counted too, so the next call moves on. The index is taken as the phone's
  // count only when total is given, on the first read.
  CountSlot(g_logos, request.index, total);
  if (!read) {
    FreeLogoBuffers(record);
    *empty = true;
    return false;
  }
  return picture->FromLogoRecord(record);
}

bool CPhoneLink::ReadNextRingtone(CMelody* melody, int* total, bool* empty) {
  if (empty) *empty = false;
  if (!melody || !HavePhone()) return false;
  CNoteList list;
  if (total) {
    EndDownload(g_ringtones);
    g_ringtones = {};
    if (!g_pPhone->BeginSession(SESSION_RINGTONE, 0)) return false;
    g_ringtones.sessionOpen = true;
  } else if (!g_ringtones.sessionOpen || g_ringtones.counter >= g_ringtones.total) {
    return false;
  }
  PhoneRequest request{};
  request.noteList = &list;
  // The index carries the slot number in and, on the first read, brings the phone's count back.
  request.index = g_ringtones.counter;
  const bool read = g_pPhone->ReadRingtone(&request) != 0;
  if (!read && !(empty && request.result == RES_EMPTY)) {
    EndDownload(g_ringtones);
    return false;
  }
  CountSlot(g_ringtones, request.index, total);
  if (!read) {
    *empty = true;
    return false;
  }
  char16_t name[20];
  char text[20];
  // CountSlot has already raised the counter, so slot 0 is named "Ringtone 1".
  std::snprintf(text, sizeof text, "Ringtone %d", g_ringtones.counter);
  size_t i = 0;
  // Stopping at 19 characters leaves the last of the 20 units for the terminator.
  for (; text[i] && i < 19; ++i) name[i] = static_cast<char16_t>(text[i]);
  name[i] = 0;
  melody->Clear();
  melody->Append(list);
  melody->SetName(name);
  return true;
}

bool CPhoneLink::UploadLogo(CLogoPicture* picture) {
  if (!picture || !HavePhone()) return false;
  PhoneRequest request{};
  LogoRecord record{};
  if (!picture->ToLogoRecord(record)) return false;
  FillNetworkCode(record);
  request.logo = &record;
  bool ok = false;
  if (g_pPhone->BeginSession(SESSION_LOGO, 0)) {
    ok = g_pPhone->WriteLogo(&request) != 0;
    if (!ok) NotePhoneAnswer(request);
    g_pPhone->EndSession();
  }
  // Reached whether or not the session opened or the write succeeded, since ToLogoRecord's buffers
  // must be freed in each case.
  FreeLogoBuffers(record);
  return ok;
}

bool CPhoneLink::SendLogoBySms(CLogoPicture* picture, const char16_t* number) {
  if (!picture || !number || !HavePhone()) return false;
  PhoneRequest request{};
  LogoRecord record{};
  if (!picture->ToLogoRecord(record)) return false;
  FillNetworkCode(record);
  std::memset(record.fileName, 0, sizeof record.fileName);  // no picture text
  CSmsMessage message;
  request.message = &message.m_record;
  request.logo = &record;
  int height = 0;
  picture->GetLogoSize(nullptr, &height);
  // Height decides both index and part count: 14 gives index 2 and one part, 15 to 21 index 2 and
  // two parts, and 22 or more index 3 with the count the encoder left in partCounter.
  request.index = height < 22 ? 2 : 3;
  request.partCounter = 0;
  bool ok = false;
  if (height < 15) {
    if (g_pPhone->EncodeSmartMessage(&request, 0)) {
      message.SetDestination(number);
      ok = SendMessagePart(&message, 1, 1);
    }
  } else if (g_pPhone->EncodeSmartMessage(&request, 0)) {
    // Fixed before the loop, because the same request goes into the later encode calls.
    const int parts = height < 22 ? 2 : request.partCounter;
    // Every part is sent even after one failed; the whole is sent only when
    // each part was.
    ok = true;
    for (int part = 1; part <= parts; ++part) {
      // Part 1 was encoded by the test above. Each later part starts from an emptied record, so
      // nothing of the part before remains and the destination has to be set again.
      if (part > 1) {
        message.m_record = SmsRecord{};
        if (!g_pPhone->EncodeSmartMessage(&request, 0)) {
          ok = false;
          continue;
        }
        // Waits only between parts: three parts that all encode take two pauses, 2000 ms together.
        platform::Clock::Sleep(kPartGapMs);
      }
      message.SetDestination(number);
      if (!SendMessagePart(&message, part, parts)) ok = false;
    }
  }
  FreeLogoBuffers(record);
  return ok;
}

bool CPhoneLink::UploadRingtone(CMelody* melody) {
  if (!melody || !HavePhone()) return false;
  CNoteList list;
  CopyMelody(*melody, list);
  PhoneRequest request{};
  request.noteList = &list;
  // The note list is a local object, so this return has no buffers to free by hand, unlike the
  // logo upload.
  if (!g_pPhone->BeginSession(SESSION_RINGTONE, 0)) return false;
  const bool ok = g_pPhone->WriteRingtone(&request) != 0;
  if (!ok) NotePhoneAnswer(request);
  g_pPhone->EndSession();
  return ok;
}

bool CPhoneLink::SendRingtoneBySms(CMelody* melody, int variant, const char16_t* number) {
  if (!melody || !number || !HavePhone()) return false;
  CSmsMessage message;
  CNoteList list;
  CopyMelody(*melody, list);
  PhoneRequest request{};
  request.message = &message.m_record;
  request.index = 1;
  request.noteList = &list;
  // Encoding needs no session here; the sending itself is left to the phone clients.
  if (!g_pPhone->EncodeSmartMessage(&request, variant)) return false;
  message.SetDestination(number);
  // Goes out as part 1 of 1, so the answer is simply whether a client took it.
  return SendMessagePart(&message, 1, 1);
}
