/*
 * Describes a pen as a plain comparable value, with factories for the three styles and a lookup of
 * stock pens by number.
 */
#pragma once
// A pen: line style, width in pixels and colour.
#include "platform/gdi/Types.h"

namespace gdi {

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_NULL = 5;

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  Color color = Rgb(0, 0, 0);

  // A width below 1 becomes 1, so Solid(0, c) still draws.
  static Pen Solid(int width, Color color) { return {PS_SOLID, width < 1 ? 1 : width, color}; }
  static Pen Dash(Color color) { return {PS_DASH, 1, color}; }
  static Pen Null() { return {PS_NULL, 1, 0}; }
  bool IsNull() const { return style == PS_NULL; }
  friend bool operator==(const Pen&, const Pen&) = default;
};

constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
inline Pen StockPen(int id) {
  switch (id) {
    case WHITE_PEN: return Pen::Solid(1, Rgb(255, 255, 255));
    case NULL_PEN: return Pen::Null();
    // BLACK_PEN and unknown numbers both end here.
    default: return Pen::Solid(1, Rgb(0, 0, 0));
  }
}

}  // namespace gdi
