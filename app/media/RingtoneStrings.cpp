#include "app/media/RingtoneStrings.h"

#include <mutex>

#include "app/media/RingtoneBitmaps.h"
#include "app/shell/ShellStrings.h"
#include "platform/text/BuiltinStrings.h"

namespace {

// 65041, 65042, 65124, 65131, 65133 and 65150 are the shell's.
const BuiltinString kRingtoneStrings[] = {
    {kTextDeleteSelected, u"Do you really want to delete the selected item(s)?"},
    {kTextCopy, u"Copy"},
    {kTextNoRecipients, u"Please fill in Recipients or Message body!"},
    {kTextSendingFailed, u"Sending failed!"},
    {kTextUploadFailed, u"Upload failed!"},
    {kTextEdit, u"Edit"},
    {kTextUpload, u"Upload"},
    {kTextFileColumn, u"File"},
    {kTextDateColumn, u"Date"},
    {kTextTitle, u"Title:"},
    {kTextNotes, u"Notes:"},
    {kTextTempo, u"Tempo:"},
    {kTextNokia, u"Nokia"},
    {kTextMotorola, u"Motorola"},
    {kTextDeleteFailed, u"Delete failed!"},
    {kTextDelete, u"Delete"},
    {kTextDataError, u"Data error, please re-check your input!"},
    {kTextPaste, u"Paste"},
    {kTextCut, u"Cut"},
    {kTextRename, u"Rename"},
    {kTextRingtoneFilter, u"Ringtone "},
    {kTextDownloading, u"Downloading..."},
    {kTextDownloadFailed, u"Donwnload Failed"},
    {kTextRingtones, u"Ringtones:"},
    {kTextRingtoneSaveFailed, u"The ring tone could not be saved!"},
    {kTextNoSoundDevice, u"No sound device could be opened, so the ring tone cannot be played."},
};
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "RingtoneStrings", kRingtoneStrings);

}  // namespace

void AddRingtoneStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddShellStrings();
    RegisterRingtoneBitmaps();
    ProgramStrings().Add(kRingtoneStrings);
  });
}
