#include "app/shell/HelpViewer.h"

#include "platform/core/DevicePath.h"
#include "platform/core/Process.h"

using platform::WString;
using platform::WStringView;

namespace {

bool IsUrlChar(char16_t c) {
  // RFC 3986 unreserved, reserved and "%": nothing a viewer could take as
  // an option or a second argument.
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return true;
  return WStringView(u"-._~:/?#[]@!$&'()*+,;=%").find(c) != WStringView::npos;
}

}  // namespace

bool ShowProgramHelp() {
  auto host = platform::ResolveDevicePath(u"\\Windows\\Kalumo20.htm");
  if (!host) return false;
  return platform::OpenWithDesktop("file://" + *host + "#Main_Contents");
}

std::string WebLinkTarget(WStringView address) {
  WString a(address);
  WString lower = platform::ToLower(a);
  if (lower.starts_with(u"www.")) a = u"http://" + a;
  else if (!lower.starts_with(u"http://") && !lower.starts_with(u"https://")) return {};
  for (char16_t c : a)
    if (!IsUrlChar(c)) return {};
  return platform::Utf16ToUtf8(a);
}

bool OpenWebLink(WStringView address) {
  std::string target = WebLinkTarget(address);
  return !target.empty() && platform::OpenWithDesktop(target);
}
