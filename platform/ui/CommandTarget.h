#pragma once
// Message maps and command routing. Each object keeps its own map, filled
// in its constructors (a derived class's entries are looked up before its
// base's). Commands are routed by OnCmdMsg: a frame offers them to its
// current view first, then to itself, then to the application; a dialog to
// itself, then to the application. Update-UI handlers decide whether menu
// items and bar buttons are enabled or checked.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Notify.h"

namespace ui {

class Menu;
class ToolBar;

// Routing codes besides the control notification codes of Messages.h.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
// WM_NOTIFY codes are routed as CN_NOTIFY_BASE + code... kept apart by the
// notify flag of OnCmdMsg's extra argument (NotifyExtra).
struct NotifyExtra {
  NMHDR* header = nullptr;
  LRESULT* result = nullptr;
};

// The item whose state an update-UI handler sets (a menu item or a bar
// button); the framework applies it after the handler.
class CmdUI {
 public:
  uint32_t id = 0;
  Menu* menu = nullptr;   // the popup holding the item, or null
  int index = -1;         // its position in the popup or bar
  ToolBar* bar = nullptr;

  void Enable(bool on = true) {
    enabled = on;
    enableChanged = true;
  }
  void SetCheck(int check = 1) {
    checked = check;
    checkChanged = true;
  }
  void SetText(platform::WStringView text) {
    newText = platform::WString(text);
    textChanged = true;
  }

  bool enabled = true, enableChanged = false;
  int checked = 0;
  bool checkChanged = false;
  platform::WString newText;
  bool textChanged = false;
  bool handled = false;  // an update handler ran
};

class CommandTarget {
 public:
  CommandTarget() = default;
  virtual ~CommandTarget() = default;
  CommandTarget(const CommandTarget&) = delete;
  CommandTarget& operator=(const CommandTarget&) = delete;

  // Routes a command (code CN_COMMAND or a control notification code), an
  // update request (CN_UPDATE_COMMAND_UI, extra = CmdUI*) or a notification
  // (extra = NotifyExtra*, code = the notification code). With probe only
  // whether a handler exists is answered. True when handled.
  virtual bool OnCmdMsg(uint32_t id, int code, void* extra, bool probe);

  // Runs the update handlers for one item; without a handler the item is
  // disabled when disableIfNoHandler is set and no command handler exists.
  void DoUpdate(CmdUI& cmdUI, bool disableIfNoHandler);

 protected:
  using CommandFn = std::function<void()>;
  using CommandRangeFn = std::function<void(uint32_t id)>;
  using UpdateFn = std::function<void(CmdUI&)>;
  using NotifyFn = std::function<void(NMHDR*, LRESULT*)>;

  // Menu, accelerator and button commands (BN_CLICKED is code 0 as well).
  void MapCommand(uint32_t id, CommandFn fn);
  void MapCommandRange(uint32_t first, uint32_t last, CommandRangeFn fn);
  void MapUpdateUI(uint32_t id, UpdateFn fn);
  void MapUpdateUIRange(uint32_t first, uint32_t last, UpdateFn fn);
  // A control notification (EN_CHANGE, CBN_SELCHANGE, ...) from child id.
  void MapControl(uint32_t code, uint32_t id, CommandFn fn);
  // A WM_NOTIFY code from child id.
  void MapNotify(int code, uint32_t id, NotifyFn fn);

  // Only this object's own map (what OnCmdMsg's routing builds on).
  bool DispatchOwnMap(uint32_t id, int code, void* extra, bool probe);

 private:
  enum class Kind { Command, Update, Control, Notify };
  struct Entry {
    Kind kind;
    int code;
    uint32_t first, last;
    CommandFn command;
    CommandRangeFn range;
    UpdateFn update;
    NotifyFn notify;
  };
  std::vector<Entry> entries_;
};

}  // namespace ui
