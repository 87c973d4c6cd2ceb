#pragma once
// Pieces the logo page's tests share: picture files of a size filled with
// black on white by a rule, and what Pillow reads back from a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/DevicePath.h"
#include "platform/gdi/Bitmap.h"
#include "platform/media/CImageFile.h"
#include "tests/support/TestSupport.h"

namespace logopagetest {

inline std::filesystem::path Host(platform::WStringView device) { return *platform::ResolveDevicePath(device); }

// A true-colour picture file of width x height: black where black(x, y).
inline bool WritePicture(platform::WStringView device, int width, int height,
                         const std::function<bool(int, int)>& black) {
  gdi::Bitmap b(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, black(x, y) ? gdi::Rgb(0, 0, 0) : gdi::Rgb(255, 255, 255));
  platform::CImageFile file;
  file.Init();
  return file.SaveImageFile(&b, device) != 0;
}
inline bool AllBlack(int, int) { return true; }

// What Pillow reads: {"size": [w, h], "black": [true/false for each point]}.
inline nlohmann::json Pillow(const std::filesystem::path& file, const std::vector<std::pair<int, int>>& points) {
  nlohmann::json pts = nlohmann::json::array();
  for (auto [x, y] : points) pts.push_back({x, y});
  auto dir = testsupport::MakeTempDir("pillow");
  std::ofstream(dir / "points.json") << pts.dump();
  std::ofstream(dir / "read.py") << "import json,sys\n"
                                    "from PIL import Image\n"
                                    "im=Image.open(sys.argv[1]); im.load(); rgb=im.convert('RGB')\n"
                                    "pts=json.load(open(sys.argv[2]))\n"
                                    "print(json.dumps({'size':list(im.size),'mode':im.mode,"
                                    "'black':[sum(rgb.getpixel((x,y)))<100 for x,y in pts]}))\n";
  std::string out;
  int rc = testsupport::RunCommand("/usr/bin/python3 '" + (dir / "read.py").string() + "' '" + file.string() + "' '" +
                                       (dir / "points.json").string() + "' 2>&1",
                                   &out);
  EXPECT_EQ(rc, 0) << out;
  return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace logopagetest
