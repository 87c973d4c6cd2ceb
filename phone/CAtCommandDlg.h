#pragma once
// The Send AT Command dialog (104): a small terminal for testing the link.
// The command typed goes to the phone through the current phone interface,
// and every answer line the driver hands to the line callback is appended
// to the log box. The callback runs on the driver's reader thread, so it
// only posts the line to the dialog; one dialog is open at a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/Dialog.h"

class CPhoneInterface;

class CAtCommandDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 104;
  static constexpr uint32_t kCommandId = 1017;
  static constexpr uint32_t kSendId = 1016;
  static constexpr uint32_t kAnswersId = 1018;
  static constexpr int kMaxCommandUnits = 259;
  // An answer line longer than this is shown cut.
  static constexpr int kMaxShownLineUnits = 512;
  static constexpr size_t kReplyBytes = 1024;

  explicit CAtCommandDlg(CPhoneInterface* phone);
  ~CAtCommandDlg() override;

  // What CConnectionManagerImpl runs for ShowAtCommandDialog.
  static void Run(CPhoneInterface* phone);

  // The text an answer line of length bytes becomes in the log box.
  static platform::WString AnswerText(const char* line, int32_t length);
  // The 8-bit command for a typed text: each character as its byte (the
  // line carries ISO 8859-1). Refused when a character has no byte, or its
  // byte would end or escape a command line.
  enum class CommandCheck { kSendable, kEndsLine, kNotCarried };
  static CommandCheck CommandBytes(platform::WStringView typed, std::string& command);
  static constexpr const char16_t* kNotCarriedText = u"The phone cannot take a character of this command.";

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

 private:
  static int32_t OnAnswerLine(const char* line, int32_t length);
  void OnSend();
  void AppendAnswer(platform::WStringView text);
  void Unpublish();

  CPhoneInterface* m_phone;
  bool m_sessionOpen = false;
  // The opening "AT" waits for its answer in here; the driver is told its
  // true size.
  char m_reply[kReplyBytes] = {};
};
