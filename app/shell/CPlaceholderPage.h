#pragma once
// What a page slot holds until its page is built: the page's title in the
// title bar and an empty page; the page's own commands are disabled.
#include <vector>

#include "app/shell/CPageView.h"

class CPlaceholderPage : public CPageView {
 public:
  explicit CPlaceholderPage(int pageIndex);
  // The menu resource of the slot's bar.
  static uint32_t MenuIdOf(int pageIndex);
  // The texts of the page names (rows of the function list).
  static int TitleTextId(int pageIndex);

  bool OnCmdMsg(uint32_t id, int code, void* extra, bool probe) override;
  void ShowView(int show, bool refresh) override;
  void DrawTitleBar(gdi::DC& dc, platform::WString& text, const gdi::Brush& background) override;

 protected:
  void OnPaint() override;

 private:
  std::vector<uint32_t> m_pageCommands;
};
