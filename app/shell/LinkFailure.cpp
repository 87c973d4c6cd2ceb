#include "app/shell/LinkFailure.h"

#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneAnswerNote.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/SerialPort.h"
#include "platform/ui/MessageBox.h"

void TellLinkFailure(int id) {
  platform::WString note = platform::Utf8ToUtf16(platform::PortOpenFailureNote());
  if (note.empty()) note = LastPhoneAnswerNote();
  ui::AppMessageBox(LoadText(id) + note, ui::MB_OK, static_cast<uint32_t>(id));
}

void ClearLinkFailure() {
  platform::ClearPortOpenFailure();
  ClearPhoneAnswer();
}

void TellSettingNotKept() {
  constexpr int kTextSettingNotKept = 65413;
  ui::AppMessageBox(LoadText(kTextSettingNotKept), ui::MB_OK | ui::MB_ICONEXCLAMATION, kTextSettingNotKept);
}

void TellFileFailure(int id, platform::WStringView devicePath) {
  TellFileFailure(id, devicePath, platform::DeviceFileFailure());
}

void TellFileFailure(int id, platform::WStringView devicePath, const std::string& reason) {
  const platform::WString note = u"\n\n" + platform::WString(devicePath) + u": " + platform::Utf8ToUtf16(reason) + u".";
  ui::AppMessageBox(LoadText(id) + note, ui::MB_OK | ui::MB_ICONEXCLAMATION, static_cast<uint32_t>(id));
}
