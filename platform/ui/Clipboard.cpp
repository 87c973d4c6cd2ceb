#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/gdi/QtBridge.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/Core.h"

namespace ui {
namespace {

struct ClipState {
  bool open = false;
  Handle owner = 0;
  // The bitmap this program put, while the clipboard still holds it.
  std::optional<gdi::Bitmap> bitmap;
};

ClipState& State() {
  static ClipState s;
  return s;
}

QClipboard* Board() {
  detail::Core::Get();
  return QGuiApplication::clipboard();
}

}  // namespace

bool Clipboard::Open(Window* owner) {
  ClipState& s = State();
  if (!detail::Core::Get().CheckThread("Clipboard") || s.open) return false;
  s.open = true;
  s.owner = owner ? owner->GetSafeHwnd() : 0;
  return true;
}

bool Clipboard::Close() {
  ClipState& s = State();
  bool was = s.open;
  s.open = false;
  s.owner = 0;
  return was;
}

bool Clipboard::IsOpen() { return State().open; }

bool Clipboard::Empty() {
  ClipState& s = State();
  if (!s.open) return false;
  Board()->clear();
  s.bitmap.reset();
  return true;
}

bool Clipboard::SetText(platform::WStringView text) {
  if (!State().open) return false;
  Board()->setText(gdi::detail::ToQString(text));
  return true;
}

bool Clipboard::SetBitmap(const gdi::Bitmap& bitmap) {
  ClipState& s = State();
  if (!s.open || bitmap.IsEmpty()) return false;
  QImage image = gdi::detail::ToQImage(bitmap);
  Board()->setImage(image);
  s.bitmap = bitmap;
  return true;
}

std::optional<platform::WString> Clipboard::GetText() {
  if (!State().open) return std::nullopt;
  const QMimeData* data = Board()->mimeData();
  if (!data || !data->hasText()) return std::nullopt;
  return gdi::detail::FromQString(data->text());
}

std::optional<gdi::Bitmap> Clipboard::GetBitmap() {
  ClipState& s = State();
  if (!s.open) return std::nullopt;
  QImage image = Board()->image();
  if (image.isNull()) return std::nullopt;
  if (s.bitmap && gdi::detail::ToQImage(*s.bitmap) == image.convertToFormat(QImage::Format_RGB32)) return s.bitmap;
  gdi::Bitmap b = gdi::detail::FromQImage(image);
  if (b.IsEmpty()) return std::nullopt;
  return b;
}

bool Clipboard::HasText() {
  const QMimeData* data = Board()->mimeData();
  return data && data->hasText();
}

bool Clipboard::HasBitmap() {
  const QMimeData* data = Board()->mimeData();
  return data && data->hasImage();
}

}  // namespace ui
