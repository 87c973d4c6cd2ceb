#include "app/media/LogoDialogStrings.h"

#include <mutex>
#include <vector>

#include "app/media/LogoEditStrings.h"
#include "app/media/LogoKindTable.h"
#include "app/shell/BuiltinStrings.h"
#include "app/shell/ShellStrings.h"

namespace {

// 65124 is the shell's; the ring-tone dialogs share 65079, 65127 and 65129
// with us, so the table that comes first gives them (the same words).
const BuiltinString kLogoDialogStrings[] = {
    {kTextLogoNoRecipients, u"Please fill in Recipients or Message body!"},
    {kTextLogoSendingFailed, u"Sending failed!"},
    {kTextLogoUploadFailed, u"Upload failed!"},
    {kTextGroupFamily, u"Family"},
    {kTextGroupVip, u"VIP"},
    {kTextGroupFriends, u"Friends"},
    {kTextGroupColleagues, u"Colleagues"},
    {kTextGroupOther, u"Other"},
    {kTextLogoFilter,
     u"Bmp Files (*.bmp)|*.bmp|Jpg Files (*.jpg)|*.jpg|Gif Files (*.gif)|*.gif |Png Files (*.png) |*.png  ||"},
};

}  // namespace

void AddLogoDialogStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    AddShellStrings();
    AddLogoEditStrings();
    ProgramStrings().Add(kLogoDialogStrings);
    std::vector<BuiltinString> kinds;
    for (const LogoKind& k : LogoKindTable) kinds.push_back({static_cast<int>(k.textId), k.label});
    ProgramStrings().Add(kinds);
  });
}
