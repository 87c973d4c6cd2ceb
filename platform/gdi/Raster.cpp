#include "platform/gdi/Raster.h"

#include <cstdlib>

namespace gdi::raster {

std::vector<Point> LinePoints(Point a, Point b) {
  std::vector<Point> out;
  int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  out.reserve(static_cast<size_t>(std::max(dx, -dy)));
  int err = dx + dy;
  int x = a.x, y = a.y;
  while (x != b.x || y != b.y) {
    out.push_back({x, y});
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return out;
}

// In doubled coordinates about the box's centre the ellipse has the
// semi-axes (width) and (height): pixel centres X = 2x - (l + r - 1).
bool InEllipse(const Rect& box, int x, int y) {
  Rect r = box.Normalized();
  int64_t a = r.Width(), b = r.Height();
  if (a <= 0 || b <= 0) return false;
  int64_t px = 2 * static_cast<int64_t>(x) - (r.left + r.right - 1);
  int64_t py = 2 * static_cast<int64_t>(y) - (r.top + r.bottom - 1);
  return px * px * b * b + py * py * a * a <= a * a * b * b;
}

}  // namespace gdi::raster
