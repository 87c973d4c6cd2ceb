#include "app/shell/CPlaceholderPage.h"

#include <mutex>

#include "app/shell/CUiHelper.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

using platform::WString;

namespace {

constexpr int kTitleIds[5] = {65009, 65010, 65231, 65126, 65133};
constexpr uint32_t kFirstMenuId = 0x7F00;

// The frame's commands every slot's bar offers, and the page's own, which
// stay disabled until the page is there.
const std::vector<std::vector<std::pair<uint32_t, const char16_t*>>>& PageCommands() {
  static const std::vector<std::vector<std::pair<uint32_t, const char16_t*>>> commands = {
      {{cmd::kSyncPhone, u"Sync. with Phone..."}, {cmd::kSyncOutlook, u"Sync. with Outlook..."},
       {cmd::kWriteSms, u"Write SMS..."}},
      {{cmd::kReceiveSms, u"Receive SMS"}, {cmd::kWriteSms, u"Write SMS..."}},
      {},
      {},
      {},
  };
  return commands;
}

const ui::MenuTemplate* SlotMenu(int page) {
  static std::vector<std::unique_ptr<ui::MenuTemplate>> menus;
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 5; ++i) {
      std::vector<ui::MenuItemTemplate> tools;
      for (const auto& [id, text] : PageCommands()[static_cast<size_t>(i)]) tools.push_back(ui::MenuItem(id, text));
      std::vector<ui::MenuItemTemplate> popups{ui::MenuPopup(u"&File", cmd::DataFileMenuItems())};
      if (!tools.empty()) popups.push_back(ui::MenuPopup(u"&Tools", tools));
      popups.push_back(ui::MenuPopup(u"&Help", {ui::MenuItem(cmd::kHelp, u"Help"), ui::MenuItem(cmd::kAbout, u"About...")}));
      menus.push_back(std::make_unique<ui::MenuTemplate>(ui::MenuTemplate{kFirstMenuId + static_cast<uint32_t>(i), popups}));
      ui::Resources::AddMenu(menus.back().get());
    }
  });
  return page >= 0 && page < 5 ? menus[static_cast<size_t>(page)].get() : nullptr;
}

}  // namespace

uint32_t CPlaceholderPage::MenuIdOf(int pageIndex) {
  const ui::MenuTemplate* menu = SlotMenu(pageIndex);
  return menu ? menu->id : 0;
}

int CPlaceholderPage::TitleTextId(int pageIndex) {
  return pageIndex >= 0 && pageIndex < 5 ? kTitleIds[pageIndex] : 0;
}

CPlaceholderPage::CPlaceholderPage(int pageIndex) {
  m_nPageIndex = pageIndex;
  m_title = LoadText(TitleTextId(pageIndex));
  m_barSpec.firstTipSlot = 4;
  m_barSpec.menuId = static_cast<int32_t>(MenuIdOf(pageIndex));
  if (pageIndex >= 0 && pageIndex < 5)
    for (const auto& entry : PageCommands()[static_cast<size_t>(pageIndex)]) m_pageCommands.push_back(entry.first);
}

bool CPlaceholderPage::OnCmdMsg(uint32_t id, int code, void* extra, bool probe) {
  for (uint32_t own : m_pageCommands) {
    if (own != id) continue;
    if (code == ui::CN_UPDATE_COMMAND_UI && extra) {
      if (!probe) static_cast<ui::CmdUI*>(extra)->Enable(false);
      return true;
    }
    // The page is not there to run it.
    if (code == ui::CN_COMMAND) return true;
  }
  return CPageView::OnCmdMsg(id, code, extra, probe);
}

void CPlaceholderPage::ShowView(int show, bool) {
  ShowWindow(show == ui::SW_SHOW ? ui::SW_SHOW : ui::SW_HIDE);
  if (show == ui::SW_SHOW) UpdateCommandBar();
}

void CPlaceholderPage::DrawTitleBar(gdi::DC& dc, WString&, const gdi::Brush&) { DrawTitle(dc); }

void CPlaceholderPage::OnPaint() {
  ui::PaintDC dc(this);
  dc.FillSolidRect(GetClientRect(), gdi::GetSysColor(gdi::COLOR_WINDOW));
}
