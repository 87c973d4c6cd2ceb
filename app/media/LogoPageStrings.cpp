#include "app/media/LogoPageStrings.h"

#include <mutex>
#include <vector>

#include "app/media/LogoEditStrings.h"
#include "app/common/LogoKindTable.h"
#include "platform/text/BuiltinStrings.h"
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
};

}  // namespace

void AddLogoPageStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddShellStrings();
    AddLogoEditStrings();
    ProgramStrings().Add(kLogoPageStrings);
    std::vector<BuiltinString> kinds;
    for (const LogoKind& k : LogoKindTable) kinds.push_back({static_cast<int>(k.textId), k.label});
    ProgramStrings().Add(kinds);
  });
}
