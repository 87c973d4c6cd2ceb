#pragma once
// Menus: menu resources as C++ tables, the menu objects built from them
// (items by position or by command, popups, separators, grey and checked
// states) and pop-up menus at a point.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Text.h"

namespace ui {

class Window;

constexpr uint32_t MF_STRING = 0x0;
constexpr uint32_t MF_BYCOMMAND = 0x0;
constexpr uint32_t MF_ENABLED = 0x0;
constexpr uint32_t MF_UNCHECKED = 0x0;
constexpr uint32_t MF_GRAYED = 0x1;
constexpr uint32_t MF_DISABLED = 0x2;
constexpr uint32_t MF_CHECKED = 0x8;
constexpr uint32_t MF_POPUP = 0x10;
constexpr uint32_t MF_BYPOSITION = 0x400;
constexpr uint32_t MF_SEPARATOR = 0x800;
constexpr uint32_t kMenuItemNotFound = 0xFFFFFFFF;
// The id a popup's position reports (GetMenuItemID).
constexpr uint32_t kPopupItemId = 0xFFFFFFFF;

constexpr uint32_t TPM_LEFTALIGN = 0x0;
constexpr uint32_t TPM_CENTERALIGN = 0x4;
constexpr uint32_t TPM_RIGHTALIGN = 0x8;
constexpr uint32_t TPM_TOPALIGN = 0x0;
constexpr uint32_t TPM_VCENTERALIGN = 0x10;
constexpr uint32_t TPM_BOTTOMALIGN = 0x20;
constexpr uint32_t TPM_NONOTIFY = 0x80;
constexpr uint32_t TPM_RETURNCMD = 0x100;

// One item of a menu resource.
struct MenuItemTemplate {
  uint32_t id = 0;
  platform::WString text;
  uint32_t flags = 0;  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
  std::vector<MenuItemTemplate> items;  // of a popup
};

inline MenuItemTemplate MenuItem(uint32_t id, platform::WStringView text, uint32_t flags = 0) {
  return {id, platform::WString(text), flags, {}};
}
inline MenuItemTemplate MenuSeparator() { return {0, {}, MF_SEPARATOR, {}}; }
inline MenuItemTemplate MenuPopup(platform::WStringView text, std::vector<MenuItemTemplate> items) {
  return {0, platform::WString(text), MF_POPUP, std::move(items)};
}

// A menu resource: a menu bar's popups in order.
struct MenuTemplate {
  uint32_t id = 0;
  std::vector<MenuItemTemplate> items;
};

class Menu {
 public:
  Menu() = default;
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  static std::unique_ptr<Menu> FromTemplate(const MenuTemplate& tmpl);
  static std::unique_ptr<Menu> FromItems(const std::vector<MenuItemTemplate>& items);
  // A menu resource registered with Resources; null when there is none.
  static std::unique_ptr<Menu> Load(uint32_t resourceId);

  int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
  // 0 for a separator, kPopupItemId for a popup, kMenuItemNotFound past the end.
  uint32_t GetMenuItemID(int position) const;
  platform::WString GetMenuString(uint32_t item, uint32_t flags) const;
  // MF_GRAYED / MF_CHECKED / MF_POPUP / MF_SEPARATOR bits, kMenuItemNotFound.
  uint32_t GetMenuState(uint32_t item, uint32_t flags) const;
  Menu* GetSubMenu(int position) const;

  bool AppendMenu(uint32_t flags, uint32_t id = 0, platform::WStringView text = {});
  bool AppendPopup(platform::WStringView text, std::unique_ptr<Menu> popup, uint32_t flags = 0);
  // Inserts before item (0xFFFFFFFF with MF_BYPOSITION appends).
  bool InsertMenu(uint32_t item, uint32_t flags, uint32_t id, platform::WStringView text);
  bool ModifyMenu(uint32_t item, uint32_t flags, uint32_t newId, platform::WStringView text);
  // Only the text; a popup keeps its menu.
  bool SetMenuString(uint32_t item, uint32_t flags, platform::WStringView text);
  // Takes the item out; a popup's menu is destroyed with it.
  bool RemoveMenu(uint32_t item, uint32_t flags);
  bool DeleteMenu(uint32_t item, uint32_t flags) { return RemoveMenu(item, flags); }
  // Previous state (MF_GRAYED or MF_CHECKED bits), kMenuItemNotFound.
  uint32_t EnableMenuItem(uint32_t item, uint32_t flags);
  uint32_t CheckMenuItem(uint32_t item, uint32_t flags);

  // Shows the menu at (x, y) in screen coordinates for owner, after
  // WM_INITMENUPOPUP and the update-UI handlers of the owner's routing. The
  // chosen command is posted to owner as WM_COMMAND, or only returned with
  // TPM_RETURNCMD. 0 when nothing was chosen.
  uint32_t TrackPopupMenu(uint32_t flags, int x, int y, Window* owner);

  // What the test driver and the menu bar show.
  struct ItemView {
    uint32_t id;
    platform::WString text;
    uint32_t state;  // MF_ bits
  };
  std::vector<ItemView> Items() const;

 private:
  struct Item {
    uint32_t id = 0;
    platform::WString text;
    uint32_t flags = 0;
    std::unique_ptr<Menu> popup;
  };
  int Find(uint32_t item, uint32_t flags) const;
  std::vector<Item> items_;
};

}  // namespace ui
