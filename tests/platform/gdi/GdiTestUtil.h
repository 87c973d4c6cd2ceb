#pragma once
// Small fixtures for pixel rules: pictures written as text, one character
// per pixel ('#' set, '.' clear).
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"

namespace gditest {

// Rows of '#' (colour on) and '.' (off), top row first.
inline std::vector<std::string> Picture(const gdi::Bitmap& b, gdi::Color on) {
  std::vector<std::string> rows;
  for (int y = 0; y < b.Height(); ++y) {
    std::string row;
    for (int x = 0; x < b.Width(); ++x) row += b.GetPixel(x, y) == on ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

inline gdi::Bitmap White24(int w, int h) {
  gdi::Bitmap b(w, h, 24);
  b.Fill(gdi::Rgb(255, 255, 255));
  return b;
}

constexpr gdi::Color kBlack = gdi::Rgb(0, 0, 0);
constexpr gdi::Color kWhite = gdi::Rgb(255, 255, 255);

}  // namespace gditest
