#include "app/shell/PhoneAnswerNote.h"

#include <mutex>
#include <string>

#include "driverapi/DriverTypes.h"

namespace {

std::mutex g_mutex;
platform::WString g_note;

}  // namespace

void NotePhoneAnswer(const PhoneRequest& request) {
  platform::WString note = PhoneAnswerNote(request);
  std::lock_guard lock(g_mutex);
  g_note = note;
}

platform::WString PhoneAnswerNote(const PhoneRequest& request) {
  const char* text = nullptr;
  switch (request.result) {
    case RES_ERROR:
    case RES_SMS_FAILED:
      if (request.phoneError)
        return platform::FormatText(u"\n\nThe phone answered with error %d.", static_cast<int>(request.phoneError));
      text = request.result == RES_ERROR ? "The phone answered ERROR." : "The phone did not send it.";
      break;
    case RES_TIMEOUT: text = "The phone did not answer in time."; break;
    case RES_NOT_SUPPORTED: text = "The phone's driver does not do this."; break;
    case RES_WRITE_FAILED: text = "It could not go out to the phone."; break;
    case RES_NOT_CONNECTED:
    case RES_NO_ENGINE: text = "The link to the phone is down."; break;
    default: return {};
  }
  return platform::Utf8ToUtf16(std::string("\n\n") + text);
}

platform::WString LastPhoneAnswerNote() {
  std::lock_guard lock(g_mutex);
  return g_note;
}

void ClearPhoneAnswer() {
  std::lock_guard lock(g_mutex);
  g_note.clear();
}
