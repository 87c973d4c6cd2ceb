#include "platform/ui/CommandTarget.h"

namespace ui {

void CommandTarget::MapCommand(uint32_t id, CommandFn fn) {
  entries_.push_back({Kind::Command, CN_COMMAND, id, id, std::move(fn), nullptr, nullptr, nullptr});
}

void CommandTarget::MapCommandRange(uint32_t first, uint32_t last, CommandRangeFn fn) {
  entries_.push_back({Kind::Command, CN_COMMAND, first, last, nullptr, std::move(fn), nullptr, nullptr});
}

void CommandTarget::MapUpdateUI(uint32_t id, UpdateFn fn) {
  entries_.push_back({Kind::Update, CN_UPDATE_COMMAND_UI, id, id, nullptr, nullptr, std::move(fn), nullptr});
}

void CommandTarget::MapUpdateUIRange(uint32_t first, uint32_t last, UpdateFn fn) {
  entries_.push_back({Kind::Update, CN_UPDATE_COMMAND_UI, first, last, nullptr, nullptr, std::move(fn), nullptr});
}

void CommandTarget::MapControl(uint32_t code, uint32_t id, CommandFn fn) {
  entries_.push_back({Kind::Control, static_cast<int>(code), id, id, std::move(fn), nullptr, nullptr, nullptr});
}

void CommandTarget::MapNotify(int code, uint32_t id, NotifyFn fn) {
  entries_.push_back({Kind::Notify, code, id, id, nullptr, nullptr, nullptr, std::move(fn)});
}

bool CommandTarget::DispatchOwnMap(uint32_t id, int code, void* extra, bool probe) {
  // Notifications carry their header; everything else is a command code.
  bool isNotify = extra && code != CN_UPDATE_COMMAND_UI && code != CN_COMMAND &&
                  static_cast<NotifyExtra*>(extra)->header != nullptr;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    const Entry& e = *it;
    if (id < e.first || id > e.last) continue;
    switch (e.kind) {
      case Kind::Command:
        if (code != CN_COMMAND || isNotify) continue;
        if (probe) return true;
        if (e.command) e.command();
        else e.range(id);
        return true;
      case Kind::Update: {
        if (code != CN_UPDATE_COMMAND_UI) continue;
        if (probe) return true;
        auto* cmd = static_cast<CmdUI*>(extra);
        cmd->handled = true;
        e.update(*cmd);
        return true;
      }
      case Kind::Control:
        if (isNotify || code == CN_UPDATE_COMMAND_UI || e.code != code) continue;
        if (probe) return true;
        e.command();
        return true;
      case Kind::Notify: {
        if (!isNotify || e.code != code) continue;
        if (probe) return true;
        auto* n = static_cast<NotifyExtra*>(extra);
        e.notify(n->header, n->result);
        return true;
      }
    }
  }
  return false;
}

bool CommandTarget::OnCmdMsg(uint32_t id, int code, void* extra, bool probe) {
  return DispatchOwnMap(id, code, extra, probe);
}

void CommandTarget::DoUpdate(CmdUI& cmdUI, bool disableIfNoHandler) {
  cmdUI.handled = false;
  if (OnCmdMsg(cmdUI.id, CN_UPDATE_COMMAND_UI, &cmdUI, false) && cmdUI.handled) return;
  if (disableIfNoHandler && !OnCmdMsg(cmdUI.id, CN_COMMAND, nullptr, true)) cmdUI.Enable(false);
}

}  // namespace ui
