/*
 * Loads a dialer skin, finds the button under a point and paints the keypad with its pressed
 * button. LoadChosen decides between the skin named in the registry and the built-in one; either
 * loader decodes both pictures first and hands them to Adopt, which reads the layout and swaps
 * everything in together. Hit testing and painting then work from the held pictures and layout
 * alone. Mask, key colour and button rectangles must come from the same skin, so they are replaced
 * in one go.
 */
#include "app/dialer/CDialerSkin.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/dialer/DialerBitmaps.h"
#include "app/dialer/DialerRegistry.h"
#include "app/dialer/SkinFiles.h"
#include "app/common/CDib.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DevicePath.h"
#include "platform/core/FileIO.h"
#include "platform/ui/Resources.h"

using platform::WString;
using platform::WStringView;

namespace {

// True means the text was read, not that it describes any button; the layout is untouched on
// failure.
bool ReadSkinText(WStringView sknPath, SkinLayout& layout) {
  auto host = platform::ResolveDevicePath(sknPath);
  std::vector<uint8_t> bytes;
  if (!host || !CanReadDeviceFile(sknPath) ||
      !platform::ReadWholeFile(*host, bytes, CDialerSkin::kMaxSkinFileBytes))
    return false;
  ParseSkinLayout(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), layout);
  return true;
}

bool LoadBmp(WStringView path, gdi::Bitmap& out) {
  CDib dib;
  if (!dib.LoadBmpFile(path) || !dib.GetBitmap() || dib.GetBitmap()->IsEmpty()) return false;
  out = *dib.GetBitmap();
  return true;
}

// An empty rectangle becomes all zeros instead of keeping stray coordinates. Within 240 by 320,
// {200, 300, 260, 340} is cut to {200, 300, 240, 320}.
gdi::Rect Clamp(const gdi::Rect& r, const gdi::Rect& bounds) {
  return r.IsEmpty() ? gdi::Rect{} : r.Intersect(bounds);
}

}  // namespace

CDialerSkin::CDialerSkin() : m_layout{} {}

CDialerSkin::~CDialerSkin() = default;

bool CDialerSkin::Adopt(WStringView sknPath, gdi::Bitmap normal, gdi::Bitmap mask) {
  SkinLayout layout;
  if (!ReadSkinText(sknPath, layout)) return false;
  // What a skin file says is bounded by what the window and the pictures
  // can show: nothing is placed outside them, and no button reaches past
  // the mask that decides where it can be hit.
  const gdi::Rect window{0, 0, kWindowWidth, kWindowHeight};
  layout.infoPanel = Clamp(layout.infoPanel, window.Intersect(normal.Bounds()));
  layout.searchBox = Clamp(layout.searchBox, window);
  layout.contactsTop = std::clamp(layout.contactsTop, 0, kWindowHeight);
  // With a mask 200 wide, a button from 180 to 230 ends at 200.
  const gdi::Rect buttonBounds = window.Intersect(mask.Bounds());
  for (int i = 0; i < layout.buttonCount; ++i) {
    SkinButton& b = layout.buttons[i];
    const gdi::Rect r = Clamp({b.left, b.top, b.right, b.bottom}, buttonBounds);
    b.left = r.left;
    b.top = r.top;
    b.right = r.right;
    b.bottom = r.bottom;
  }
  // Nothing held changes before this point, so a failed read leaves the former skin whole.
  m_layout = layout;
  // Has to be read before the mask is moved away below.
  m_keyColor = mask.GetPixel(0, 0);
  m_normal = std::move(normal);
  m_mask = std::move(mask);
  // A pressed id refers to the former layout's buttons, so it does not outlive them.
  m_bPressed = 0;
  m_nPressedId = 0;
  m_bLoaded = 1;
  return true;
}

bool CDialerSkin::LoadFromFiles(WStringView sknPath, WStringView normalPath, WStringView maskPath) {
  gdi::Bitmap normal, mask;
  if (!LoadBmp(normalPath, normal) || !LoadBmp(maskPath, mask) || !Adopt(sknPath, std::move(normal), std::move(mask)))
    return false;
  // Set only after Adopt succeeded, so the source fields describe the skin actually held.
  m_bFromFiles = 1;
  m_nNormalResource = 0;
  m_nMaskResource = 0;
  m_normalPath = WString(normalPath);
  m_maskPath = WString(maskPath);
  return true;
}

bool CDialerSkin::LoadFromResources(WStringView sknPath, int32_t normalId, int32_t maskId) {
  RegisterDialerBitmaps();
  auto normal = ui::Resources::LoadBitmap(static_cast<uint32_t>(normalId));
  auto mask = ui::Resources::LoadBitmap(static_cast<uint32_t>(maskId));
  if (!normal || !mask || normal->IsEmpty() || mask->IsEmpty() || !Adopt(sknPath, std::move(*normal), std::move(*mask)))
    return false;
  m_bFromFiles = 0;
  m_nNormalResource = normalId;
  m_nMaskResource = maskId;
  m_normalPath.clear();
  m_maskPath.clear();
  return true;
}

bool CDialerSkin::LoadChosen() {
  // The folder is known from the first start on.
  ReadDialerFilePath();
  // The name is a path without extension: \windows\Frostel stands for \windows\Frostel.skn,
  // \windows\Frostel.bmp and \windows\Frostel_Mask.bmp.
  const WString b = ReadSkinName();
  if (!b.empty()) {
    const WString skn = b + u".skn", normal = b + u".bmp", mask = b + u"_Mask.bmp";
    // A skin whose pictures do not load counts as missing.
    if (CanReadDeviceFile(skn) && CanReadDeviceFile(normal) && CanReadDeviceFile(mask) &&
        LoadFromFiles(skn, normal, mask))
      return true;
  }
  // Only the text comes from a file here; the pictures are resources.
  const WString builtIn = WString(kDefaultSkinFolder) + u".skn";
  return CanReadDeviceFile(builtIn) && LoadFromResources(builtIn, kNormalResource, kMaskResource);
}

bool CDialerSkin::HitTest(int x, int y, int* id) const {
  int hit = 0;
  for (int i = 0; i < m_layout.buttonCount; ++i) {
    // No early exit: where buttons 5 and 7 overlap, the later in the list wins.
    const SkinButton& b = m_layout.buttons[i];
    if (!gdi::Rect{b.left, b.top, b.right, b.bottom}.Contains(x, y)) continue;
    const gdi::Color c = m_mask.GetPixel(x, y);
    if (c != gdi::kNoColor && c != m_keyColor) hit = b.commandId;
  }
  if (id) *id = hit;
  return hit != 0;
}

void CDialerSkin::SetPressed(bool flag, int id) {
  m_bPressed = flag ? 1 : 0;
  // Releasing clears the id whatever was passed, so GetPressed gives 0 while nothing is down.
  m_nPressedId = flag ? id : 0;
}

bool CDialerSkin::GetButtonRect(int id, gdi::Rect* rect) const {
  for (int i = 0; i < m_layout.buttonCount; ++i) {
    const SkinButton& b = m_layout.buttons[i];
    if (b.commandId != id) continue;
    if (rect) *rect = {b.left, b.top, b.right, b.bottom};
    return true;
  }
  return false;
}

void CDialerSkin::Paint(gdi::DC& dc) const {
  if (!m_bLoaded) return;
  dc.BitBlt(0, 0, m_normal.Width(), m_normal.Height(), m_normal, 0, 0, gdi::SRCCOPY);
  gdi::Rect r;
  // The mask is laid out like the keypad, so source and target share coordinates. An id without a
  // button draws nothing extra.
  if (m_bPressed && GetButtonRect(m_nPressedId, &r) && !r.IsEmpty())
    dc.TransparentBlt(r.left, r.top, r.Width(), r.Height(), m_mask, r.left, r.top, r.Width(), r.Height(), m_keyColor);
}

WString CDialerSkin::ReadSkinName() {
  dRegKey key(kSkinNameKey);
  WString name;
  ReadRegString(key, u"name", name);
  return name;
}

// Only stores the name; the held skin stays until the next load.
bool CDialerSkin::WriteSkinName(WStringView name) {
  dRegKey key(kSkinNameKey);
  return key.setString(u"name", WString(name).c_str());
}
