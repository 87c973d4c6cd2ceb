#pragma once
// The Pocket PC menu bar of the main frame and of the dialogs with menus:
// the popups of a menu resource become drop-down buttons whose captions and
// item texts come from the language file ("Menu" section) when it has them.
#include <memory>
#include <vector>

#include "platform/ui/Menu.h"
#include "platform/ui/ToolBar.h"

class CTextStore;

class CCeCommandBar2 : public ui::ToolBar {
 public:
  static constexpr uint32_t kFirstPopupCommand = 0xF000;
  // Appends (InsertLocalizedMenuBar's position).
  static constexpr uint32_t kAppend = 0xFFFF;

  CCeCommandBar2();
  ~CCeCommandBar2() override;

  // The framework's bar creation: the owner's menu bar.
  bool Create(ui::Window* owner, uint32_t style, uint32_t id);
  bool CreateMenuBar(ui::Window* owner);
  // Inserts the popups of menu resource menuId at position (kAppend or the
  // button count appends); the texts come from store (the program's
  // theTextStore when none is given). Null when there is no such menu.
  ui::Menu* InsertLocalizedMenuBar(uint32_t menuId, uint32_t position = kAppend, const CTextStore* store = nullptr);
  bool LoadButtonBitmap(uint32_t bitmapId);
  // Appends one button per non-zero command, showing the pictures of the
  // last loaded button bitmap in order.
  void AddBitmapButtons(const uint32_t* commands, int count);
  // Back to an empty bar for the same owner, style and id.
  void Reset();
  // Every "&" goes and each text is cut at its first TAB.
  static void StripMenuText(ui::Menu* menu);

  // The owner frame keeps no room for the bar.
  ui::Size CalcFixedLayout(bool stretch, bool horizontal) override;
  ui::Size CalcDynamicLayout(int length, uint32_t mode) override;

  uint32_t NextCommand() const { return m_nNextCommand; }

 private:
  void DestroyInserted();
  void LayOutOwner();

  ui::Window* m_pOwner = nullptr;
  uint32_t m_dwStyle = 0;
  uint32_t m_nID = 0;
  std::vector<std::unique_ptr<ui::Menu>> m_menus;
  std::vector<ui::Window*> m_controls;
  uint32_t m_nNextCommand = kFirstPopupCommand;
  int m_nFirstButtonImage = -1;
};
