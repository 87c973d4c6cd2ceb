#include "app/dialer/DialerStrings.h"

#include <mutex>

#include "platform/text/BuiltinStrings.h"

namespace {

const BuiltinString kDialerStrings[] = {
    {kTextSendSms, u"Send SMS"},
    {kTextDeleteQuestion, u"Do you really want to delete the selected item(s)?"},
    {kTextOnlyDialChars, u"Only number and character \"p\" ,\"w\", *,+ and # are allowed!"},
    {kTextName, u"Name"},
    {kTextNumber, u"Number"},
    {kTextSpeedDialFull, u"The maximum of SpeedDial is 10!"},
    {kTextNameEmpty, u"Name can't be empty!"},
    {kTextNumberEmpty, u"Dial number can't be empty!"},
    {kTextHeadset, u"The phone link is free for the headset. Press OK to link again."},
    {kTextTalking, u"Talking"},
    {kTextDialerQuestion, u"Dialer?"},
    {kTextCall, u"Call"},
    {kTextAllCategories, u"All Categories"},
    {kTextAlignBeforeDial, u"Please align the IR ports of your phone and PDA. Dial now?"},
    {kTextCallLogNotSaved,
     u"The call log could not be saved. Its calls are kept and written again at the next call.\r\n\r\n%s"},
    {kTextDialled, u"Dialled Numbers"},
    {kTextReceived, u"Received Calls"},
    {kTextMissed, u"Missed Calls"},
    {kTextDelete, u"Delete"},
    {kTextUseNumber, u"Use Number"},
    {kTextCurrentNetwork, u"Current Network"},
    {kTextAvailable, u"available"},
    {kTextNotAvailable, u"not available"},
    {kTextDeleteAll, u"Delete All"},
    {kTextAlignPorts, u"Please align the IR ports of your phone and PDA."},
    {kTextCallNotMade, u"The call to %s was not made."},
    {kTextCallBusy, u"The number is busy."},
    {kTextCallNoAnswer, u"Nobody answered."},
    {kTextCallNoCarrier, u"The call could not be connected (NO CARRIER)."},
    {kTextCallNoDialtone, u"The phone has no dial tone (NO DIALTONE)."},
    {kTextCallRefused, u"The phone refused the call (ERROR)."},
    {kTextCallPhoneError, u"The phone refused the call: %s (+CME ERROR: %d)."},
};
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "DialerStrings", kDialerStrings);

}  // namespace

void AddDialerStrings() {
  static std::once_flag once;
  std::call_once(once, [] { ProgramStrings().Add(kDialerStrings); });
}
