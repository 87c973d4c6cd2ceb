#include "app/shell/ShellStrings.h"

#include <mutex>

#include "platform/text/BuiltinStrings.h"

namespace {

const BuiltinString kShellStrings[] = {
    {128, u"Kalumo"},
    {65009, u"Phonebook"},
    {65010, u"SMS"},
    {65041, u" "},
    {65042, u" Record(s)"},
    {65058, u"Rename"},
    {65069,
     u"No data file opened for this session, You must create a data file for your phone before you can synchronize "
     u"with it!"},
    {65076, u"Unable to open data file, Please choose another one!"},
    {65081, u"Sync. with Phone"},
    {65082, u"Sync. with Outlook"},
    {65083, u"Write SMS"},
    {65084, u"Receive SMS"},
    {65085, u"Send SMS"},
    {65097, u"Do you really want to exit Kalumo?"},
    {65124, u"Please make sure the IR port on your phone is activated!"},
    {65126, u"Logo"},
    {65131, u"Send..."},
    {65133, u"Ringtone"},
    {65150, u"New"},
    {65171, u"File exists, Overwrite the old file?"},
    {65172, u"File operation failed!"},
    {65173, u"Rename"},
    {65174, u"Rename failed!"},
    {65180, u"Copy"},
    {65213, u"Device"},
    {65215, u"New SMS. Do you want to read it now?"},
    {65231, u"Dialer"},
    {65268, u"A file with the name you specified already exists.Specify a different file name."},
    {65269, u"New Folder"},
    // Our own: what the frame says where the handheld said nothing.
    {65290, u"The data file could not be saved. Exit anyway and lose the changes?"},
    {65291, u"The file could not be copied; the data file stays where it was."},
    {65292, u"The file exists. Replace it?"},
    {65298, u"The messages could not be saved. Exit anyway and lose the changes?"},
    {65299, u"The data file and the messages could not be saved. Exit anyway and lose the changes?"},
    // What start-up says about the files beside the data file.
    {65400, u"Kalumo is already running with the data in %s. Use the Kalumo window that is open, or close it before "
            u"you start Kalumo again."},
    {65401, u"The data folder %s is read-only, so Kalumo can neither keep its settings nor save your data there. "
            u"Kalumo ends now; the files in the folder are left as they are."},
    {65402, u"Kalumo's settings store %s could not be read. It was set aside as %s, and Kalumo starts with new "
            u"settings. Your data files are intact."},
    {65403, u"The settings file %s could not be read, so the phone settings are back to their defaults; check them "
            u"with Settings... in the File menu. The data file %s itself is intact."},
    {65404, u"The phone model list \\Windows\\kalumo.klp could not be read, so no phone model can be chosen in the "
            u"settings until it is replaced. The data file %s itself is intact."},
    {65405, u"Kalumo's settings store %s could not be read, nor set aside. Kalumo ends now; your data files are "
            u"intact."},
    {65437, u"Other users can write to the data folder %s, so they could replace Kalumo's files with their own. "
            u"Kalumo ends now and leaves the folder as it is. Make the folder yours alone, for example with the "
            u"command: chmod go-w \"%s\", then start Kalumo again."},
    {65438, u"Other users can look into the data folder %s. Kalumo has made its files readable by you alone; to "
            u"hide the names of the files too, use the command: chmod 700 \"%s\"."},
    {65439, u"Kalumo's settings store %s is a link to another file, so Kalumo did not open it (it would write its "
            u"settings into that file). Kalumo ends now; remove the link, then start Kalumo again."},
    {65413, u"The choice could not be kept in the settings store, so it holds only until Kalumo ends."},
    {65410, u"The phone model list \\Windows\\kalumo.klp is damaged: a model's line is cut short, so that model "
            u"and the ones after it cannot be chosen in the settings until the list is replaced. The data file %s itself is intact."},
    {65293,
     u"The contacts index cannot be written to %s. Callers' names are still found, but the index is built again at "
     u"every start."},
};
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "ShellStrings", kShellStrings);

}  // namespace

void AddShellStrings() {
  static std::once_flag once;
  std::call_once(once, [] { ProgramStrings().Add(kShellStrings); });
}
