#include "bench/support/BenchFrame.h"

#include "app/shell/CMainFrame.h"
#include "platform/core/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace bench {

void SetLastDataFile(platform::WStringView path) {
  auto& reg = platform::Registry::Instance();
  reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", path);
}

bool ShowFrame(ui::Application& app, ui::TestDriver& driver, CMainFrame& frame, const char16_t* loadWord) {
  frame.SetCommandLineWord(loadWord);
  app.SetMainWindow(&frame);
  if (!frame.LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle)) return false;
  frame.ShowWindow(ui::SW_SHOW);
  return driver.RunUntil([&] { return frame.IsDataFileRead(); }, 60000);
}

}  // namespace bench
