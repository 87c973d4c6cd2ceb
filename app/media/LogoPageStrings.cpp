#include "app/media/LogoPageStrings.h"

#include <array>
#include <mutex>

#include "app/media/LogoEditStrings.h"
#include "app/common/LogoKindTable.h"
#include "app/shell/ShellStrings.h"
#include "platform/text/BuiltinStrings.h"

namespace {

// 65041, 65042, 65124, 65126, 65131 and 65150 are the shell's, 65187 the
// drawing kit's. The ring-tone page names some of these alike; the first
// table to come keeps them.
const BuiltinString kLogoPageStrings[] = {
    {kLogoTextDeleteSelected, u"Do you really want to delete the selected item(s)?"},
    {kLogoTextCopy, u"Copy"},
    {kLogoTextUploadFailed, u"Upload failed!"},
    {kLogoTextEdit, u"Edit"},
    {kLogoTextUpload, u"Upload"},
    {kLogoTextDeleteFailed, u"Delete failed!"},
    {kLogoTextDelete, u"Delete"},
    {kLogoTextPaste, u"Paste"},
    {kLogoTextCut, u"Cut"},
    {kLogoTextRename, u"Rename"},
    {kLogoTextFileFilter, u"Logo File "},
    {kLogoTextDownloading, u"Downloading..."},
    {kLogoTextDownloadFailed, u"Donwnload Failed"},
    {kLogoTextPictures, u"Pictures:"},
    {kLogoTextTooLargeToEdit, u"The picture %s is %d x %d pixels, too large to edit or convert here: Kalumo takes "
                              u"pictures of up to %d million pixels. Make it smaller in a picture program first."},
};
const BuiltinStringsRegistration kRegistration(kProgramStringsModule, "LogoPageStrings", kLogoPageStrings);

// The picture kinds' names.
constexpr auto kLogoKindStrings = [] {
  std::array<BuiltinString, kLogoKindCount> texts{};
  for (size_t i = 0; i < texts.size(); ++i)
    texts[i] = {static_cast<int>(LogoKindTable[i].textId), LogoKindTable[i].label};
  return texts;
}();
const BuiltinStringsRegistration kKindsRegistration(kProgramStringsModule, "LogoKindTable", kLogoKindStrings);

}  // namespace

void AddLogoPageStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddShellStrings();
    AddLogoEditStrings();
    ProgramStrings().Add(kLogoPageStrings);
    ProgramStrings().Add(kLogoKindStrings);
  });
}
