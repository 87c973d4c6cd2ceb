#include "app/shell/EditMenuCommands.h"

#include <mutex>
#include <utility>

#include "platform/ui/Clipboard.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

namespace editmenu {

namespace {

struct Command {
  uint32_t id;
  void (*act)(ui::Edit& edit);
  bool (*enabled)(const ui::Edit& edit);
};

bool HasSelection(const ui::Edit& e) {
  auto sel = e.GetSel();
  return sel.first != sel.second;
}
bool HasText(const ui::Edit& e) { return e.GetWindowTextLength() > 0; }

const Command kCommands[] = {
    {kUndo, [](ui::Edit& e) { e.Undo(); }, [](const ui::Edit& e) { return e.CanUndo(); }},
    {kCut, [](ui::Edit& e) { e.Cut(); }, HasSelection},
    {kCopy, [](ui::Edit& e) { e.Copy(); }, HasSelection},
    {kPaste, [](ui::Edit& e) { e.Paste(); }, [](const ui::Edit&) { return ui::Clipboard::HasText(); }},
    {kClean,
     [](ui::Edit& e) {
       e.SetSel(0, -1);
       e.Clear();
     },
     HasText},
    {kSelectAll, [](ui::Edit& e) { e.SetSel(0, -1); }, HasText},
};

}  // namespace

void Map(const std::function<void(uint32_t, std::function<void()>)>& mapCommand,
         const std::function<void(uint32_t, std::function<void(ui::CmdUI&)>)>& mapUpdate,
         std::function<ui::Edit*()> focused) {
  for (const Command& c : kCommands) {
    mapCommand(c.id, [focused, act = c.act] {
      if (ui::Edit* e = focused()) act(*e);
    });
    mapUpdate(c.id, [focused, enabled = c.enabled](ui::CmdUI& ui) {
      ui::Edit* e = focused();
      ui.Enable(e && enabled(*e));
    });
  }
}

void RegisterMenu() {
  static const ui::MenuTemplate menu{
      kMenuId,
      {ui::MenuPopup(u"Edit", {ui::MenuItem(kUndo, u"Undo"), ui::MenuSeparator(), ui::MenuItem(kCut, u"Cut"),
                               ui::MenuItem(kCopy, u"Copy"), ui::MenuItem(kPaste, u"Paste"),
                               ui::MenuItem(kClean, u"Clean"), ui::MenuSeparator(),
                               ui::MenuItem(kSelectAll, u"Select All")})}};
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&menu); });
}

}  // namespace editmenu
