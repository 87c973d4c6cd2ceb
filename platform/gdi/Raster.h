#pragma once
// The pixel rules of lines and ellipses, as pure functions so that they are
// tested on their own.
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi::raster {

// The pixels of a one-pixel line from a towards b: a is included, b is not
// (so that joined segments set every pixel once); a == b gives none.
std::vector<Point> LinePoints(Point a, Point b);

// Whether the centre of pixel (x, y) lies inside the ellipse inscribed in
// box (right and bottom excluded): its extreme pixels touch the box's four
// edges and the shape is symmetric in both axes.
bool InEllipse(const Rect& box, int x, int y);

}  // namespace gdi::raster
