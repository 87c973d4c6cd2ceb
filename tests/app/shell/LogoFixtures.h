#pragma once
// A picture of a logo kind with a pattern a transfer must keep: black where
// (x / 3 + y) is odd.
#include <gtest/gtest.h>

#include "app/common/CLogoPicture.h"

inline void Checkered(CLogoPicture& p, int kind) {
  ASSERT_TRUE(p.NewBlank(kind));
  int w, h;
  p.GetLogoSize(&w, &h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / 3 + y) % 2) p.GetBitmap()->SetPixel(x, y, 0);
}
