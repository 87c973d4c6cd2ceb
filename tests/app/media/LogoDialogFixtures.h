#pragma once
// What the logo dialogs need of their page: a page with a folder, a phone
// link and frame services that tell whether a data file is open and run a
// scripted recipients picker; and a picture file read back through Pillow.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "app/common/CNameNumberArray.h"
#include "app/shell/CPageView.h"
#include "app/shell/IFrameServices.h"
#include "platform/core/DevicePath.h"
#include "tests/support/TestSupport.h"

namespace logotest {

class FakeServices : public IFrameServices {
 public:
  bool dataFileOpen = true;
  std::function<void(CNameNumberArray*)> picker;

  bool IsDataFileOpen() override { return dataFileOpen; }
  const char16_t* GetNumberToUse() override { return u""; }
  void SetNumberToUse(const char16_t*) override {}
  CPhoneLink* GetPhoneLink() override { return nullptr; }
  CFunctionList* GetFunctionList() override { return nullptr; }
  void SetQueryEdit(ui::Edit*) override {}
  int PickRecipients(CNameNumberArray* list) override {
    if (!picker) return 0;
    picker(list);
    return 1;
  }
  void TakePendingRecipients(CNameNumberArray*) override {}
  void ShowRecordCount(int) override {}
  void SetPendingRecipients(const CNameNumberArray*) override {}
  void OnTitleBarTap(int, int, gdi::DC&, bool, ui::Edit*) override {}
  void DrawTitleBar(gdi::DC&, const gdi::Brush&) override {}
  bool SetPageCommandBar(const PageBarSpec*, char16_t (*)[kTipChars]) override { return true; }
  ui::LRESULT SendFrameMessage(uint32_t, ui::WPARAM, ui::LPARAM) override { return 0; }
  void PostFrameMessage(uint32_t, ui::WPARAM, ui::LPARAM) override {}
  void SetFrameFocus() override {}
  void GetFrameClientRect(ui::Rect* out) override { *out = {0, 0, 240, 294}; }
  int GetCommandLinePage() override { return 3; }
  bool LookupContactName(const char16_t*, platform::WString&, int) override { return false; }
};

// A page without a window, as the dialogs see their opener.
struct FakePage {
  FakeServices services;
  CPageView page;
  FakePage() {
    page.m_pServices = &services;
    page.m_folder = u"\\My Documents\\Logos";
  }
};

// A picture file as Pillow reads it: size, mode and rows of '#' black,
// '.' white, 'g' a grey, '?' anything else.
inline nlohmann::json PillowRead(platform::WStringView devicePath) {
  auto host = platform::ResolveDevicePath(devicePath);
  if (!host) return {};
  const std::string script =
      "import json,sys\n"
      "from PIL import Image\n"
      "im=Image.open(sys.argv[1]); m=im.mode; im=im.convert('RGB')\n"
      "def c(p):\n"
      "  return '#' if p==(0,0,0) else '.' if p==(255,255,255) else 'g' if p[0]==p[1]==p[2] else '?'\n"
      "rows=[''.join(c(im.getpixel((x,y))) for x in range(im.width)) for y in range(im.height)]\n"
      "print(json.dumps({'width':im.width,'height':im.height,'mode':m,'rows':rows}))\n";
  auto dir = testsupport::MakeTempDir("pillow");
  testsupport::WriteFileBytes(dir / "read.py", std::vector<uint8_t>(script.begin(), script.end()));
  std::string out;
  if (testsupport::RunCommand("/usr/bin/python3 '" + (dir / "read.py").string() + "' '" + *host + "'", &out) != 0)
    return {};
  return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace logotest
