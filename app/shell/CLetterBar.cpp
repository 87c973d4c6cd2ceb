#include "app/shell/CLetterBar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/Brush.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Pen.h"
#include "platform/ui/Edit.h"

using platform::WString;

namespace {
constexpr const char16_t* kKeyTexts[CLetterBar::kKeys] = {u"#ab", u"cde", u"fgh", u"ijk", u"lmn",
                                                          u"opq", u"rst", u"uvw", u"xyz"};
// Taps on one key walk its three letters.
constexpr int kLettersPerKey = 3;
// The smallest font the labels shrink to on a narrow bar.
constexpr int kMinFontPixels = 7;
}  // namespace

gdi::Font CLetterBar::KeyFont(const gdi::Font& base, int keyWidth) {
  // The separator takes a pixel of the key; the label keeps its padding
  // on both sides.
  int room = keyWidth - 1 - 2 * kKeyPadding;
  gdi::Font font = base;
  gdi::DC dc;
  for (int pixels = std::abs(base.height); pixels >= kMinFontPixels; --pixels) {
    font.height = -pixels;
    dc.SelectFont(font);
    int widest = 0;
    for (const char16_t* text : kKeyTexts) widest = std::max(widest, dc.GetTextExtent(text).cx);
    if (widest <= room) return font;
  }
  return font;
}

const char16_t* CLetterBar::KeyText(int key) { return key >= 0 && key < kKeys ? kKeyTexts[key] : u""; }

// Keys share the width proportionally, so the pixels that a whole-number
// key width leaves over still belong to a key, and a bar narrower than
// nine pixels divides nothing by zero.
int CLetterBar::KeyAt(int x, int width) {
  if (width <= 0 || x < 0 || x >= width) return -1;
  return static_cast<int>(int64_t{x} * kKeys / width);
}

int CLetterBar::KeyLeft(int key, int width) {
  // The first x that maps to key.
  return static_cast<int>((int64_t{key} * width + kKeys - 1) / kKeys);
}

WString CLetterBar::Tap(int key) {
  if (key < 0 || key >= kKeys) return {};
  if (key == m_nChosenKey) {
    m_nTapCount = (m_nTapCount + 1) % kLettersPerKey;
  } else {
    m_nChosenKey = key;
    m_nTapCount = 0;
  }
  return WString(kKeyTexts[key] + m_nTapCount);
}

void CLetterBar::OnLButtonDown(uint32_t /*flags*/, ui::Point point) {
  WString letters = Tap(KeyAt(point.x, GetClientRect().Width()));
  if (!letters.empty() && m_pOwner) m_pOwner->JumpToLetter(letters);
}

void CLetterBar::OnQueryChanged() {
  if (m_pOwner) {
    m_pOwner->TakeQueryText();
    m_pOwner->RefreshView();
  }
  if (m_pQueryEdit) m_pQueryEdit->SetFocus();
}

void CLetterBar::OnPaint() {
  ui::PaintDC dc(this);
  ui::Rect client = GetClientRect();
  int width = client.Width();
  dc.FillRect(client, gdi::Brush::SysColor(gdi::COLOR_SCROLLBAR));
  gdi::Pen black = gdi::Pen::Solid(1, gdi::Rgb(0, 0, 0));
  gdi::Pen old = dc.SelectPen(black);
  dc.MoveTo(client.left, client.top);
  dc.LineTo(client.right, client.top);
  dc.SetBkMode(gdi::TRANSPARENT);
  dc.SelectFont(KeyFont(GetFont(), width / kKeys));
  for (int k = 0; k < kKeys; ++k) {
    int left = KeyLeft(k, width), right = KeyLeft(k + 1, width);
    ui::Rect key{client.left + left, client.top, client.left + right, client.bottom};
    dc.DrawText(kKeyTexts[k], key, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    if (k > 0) {
      dc.MoveTo(key.left, client.top);
      dc.LineTo(key.left, client.bottom);
    }
  }
  dc.SelectPen(old);
}
