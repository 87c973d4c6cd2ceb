#pragma once
// A logical font: face, height and weight as the handheld's LOGFONT gives
// them. A negative height is the character height in pixels, a positive one
// the cell height (character plus internal leading), 0 the default size.
// Faces the system lacks are replaced by the nearest installed family.
#include <string>

#include "platform/core/Text.h"

namespace gdi {

constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;

struct Font {
  platform::WString face = u"Tahoma";
  int height = -12;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;

  static Font Make(platform::WStringView face, int height, int weight = FW_NORMAL) {
    Font f;
    f.face = platform::WString(face);
    f.height = height;
    f.weight = weight;
    return f;
  }
  // The system font of the handheld (its dialogs' and controls' default).
  static Font System() { return Font{}; }
  // Height of a point size on the handheld's 96-dpi screen (negative, as
  // dialog templates ask for it).
  static int HeightFromPoints(int points) { return -((points * 96 + 36) / 72); }
  friend bool operator==(const Font&, const Font&) = default;
};

struct TextMetrics {
  int height = 0;            // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
};

}  // namespace gdi
