#include "app/shell/ShellPaths.h"

using platform::WString;
using platform::WStringView;

WString FileNameOf(WStringView path) {
  size_t cut = path.find_last_of(u'\\');
  return WString(cut == WStringView::npos ? path : path.substr(cut + 1));
}

WString FolderOf(WStringView path) {
  size_t cut = path.find_last_of(u'\\');
  return WString(cut == WStringView::npos ? WStringView() : path.substr(0, cut));
}

namespace {

// Position of the extension's "." in path, or npos.
size_t ExtensionDot(WStringView path) {
  size_t nameStart = path.find_last_of(u'\\');
  nameStart = nameStart == WStringView::npos ? 0 : nameStart + 1;
  size_t dot = path.find_last_of(u'.');
  if (dot == WStringView::npos || dot <= nameStart) return WStringView::npos;
  return dot;
}

}  // namespace

WString ExtensionOf(WStringView path) {
  size_t dot = ExtensionDot(path);
  return dot == WStringView::npos ? WString() : WString(path.substr(dot + 1));
}

WString StripExtension(WStringView path) {
  size_t dot = ExtensionDot(path);
  return WString(dot == WStringView::npos ? path : path.substr(0, dot));
}
