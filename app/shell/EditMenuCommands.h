#pragma once
// The Edit menu (217) of the program's dialogs with edits: Undo, Cut, Copy,
// Paste, Clean and Select All, each acting on the dialog's focused edit.
#include <cstdint>
#include <functional>

namespace ui {
class CmdUI;
class Edit;
}  // namespace ui

namespace editmenu {

constexpr uint32_t kMenuId = 217;
constexpr uint32_t kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637, kClean = 57633, kSelectAll = 57642;

// Gives each command and its update-UI to the dialog's map (its
// MapCommand and MapUpdateUI); focused names the edit they act on, null
// when none of the dialog's edits has the focus (the commands are then
// disabled).
void Map(const std::function<void(uint32_t id, std::function<void()> fn)>& mapCommand,
         const std::function<void(uint32_t id, std::function<void(ui::CmdUI&)> fn)>& mapUpdate,
         std::function<ui::Edit*()> focused);

// Adds the menu template once.
void RegisterMenu();

}  // namespace editmenu
