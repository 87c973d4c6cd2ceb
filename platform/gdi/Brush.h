/*
 * Describes how an area is filled, as a small value that is copied and compared whole. The
 * factories build solid, hollow and system-colour brushes, and StockBrush picks a solid or hollow
 * one by stock number.
 */
#pragma once
// A brush: a solid fill colour, or nothing (a hollow brush).
#include "platform/gdi/Types.h"

namespace gdi {

constexpr int BS_SOLID = 0;
constexpr int BS_NULL = 1;

struct Brush {
  int style = BS_SOLID;
  Color color = Rgb(255, 255, 255);

  static Brush Solid(Color color) { return {BS_SOLID, color}; }
  // The colour is fixed at 0 so that hollow brushes made here compare equal.
  static Brush Null() { return {BS_NULL, 0}; }
  static Brush SysColor(int index) { return Solid(GetSysColor(index)); }
  bool IsNull() const { return style == BS_NULL; }
  friend bool operator==(const Brush&, const Brush&) = default;
};

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
inline Brush StockBrush(int id) {
  switch (id) {
    case LTGRAY_BRUSH: return Brush::Solid(Rgb(192, 192, 192));
    case GRAY_BRUSH: return Brush::Solid(Rgb(128, 128, 128));
    case DKGRAY_BRUSH: return Brush::Solid(Rgb(64, 64, 64));
    case BLACK_BRUSH: return Brush::Solid(Rgb(0, 0, 0));
    case NULL_BRUSH: return Brush::Null();
    // WHITE_BRUSH and unknown numbers both end here.
    default: return Brush::Solid(Rgb(255, 255, 255));
  }
}

}  // namespace gdi
