#pragma once
// Private: font metrics and glyph shapes from the toolkit, without toolkit
// types, so that the device context's own code stays plain C++.
#include <cstdint>
#include <vector>

#include "platform/core/Text.h"
#include "platform/gdi/Font.h"

namespace gdi::detail {

TextMetrics MetricsOf(const Font& font);
int AdvanceOf(const Font& font, platform::WStringView text);
// Extent (pixels from the start) after each UTF-16 unit of text.
std::vector<int> ExtentsOf(const Font& font, platform::WStringView text);

// The text's glyphs as a 1-bit coverage mask. The text cell's top-left
// corner lies at (originX, originY) inside the mask.
struct GlyphMask {
  int width = 0, height = 0;
  int originX = 0, originY = 0;
  std::vector<uint8_t> on;  // width x height, row by row
};
GlyphMask RenderGlyphs(const Font& font, platform::WStringView text);

}  // namespace gdi::detail
