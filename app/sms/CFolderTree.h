#pragma once
// The tree of message folders: in the message page's drop-down pane a tap
// on a folder makes it the current folder and asks the page to switch;
// the Folders dialog uses it as its folder chooser.
#include <cstdint>

#include "platform/ui/TreeControl.h"

class CFolderTree : public ui::TreeControl {
 public:
  static constexpr uint32_t kId = 4101;
  static constexpr uint32_t kStyle = ui::TVS_HASBUTTONS | ui::TVS_HASLINES | ui::TVS_LINESATROOT |
                                     ui::TVS_DISABLEDRAGDROP | ui::TVS_SHOWSELALWAYS;

  CFolderTree();

  // The page that hears "Switch Folders" on a tap (clicks enabled).
  void SetOwner(ui::Window* owner) {
    m_pOwner = owner;
    m_bClicksEnabled = owner != nullptr;
  }
  // Selects the item of the current folder among the root's children.
  void SelectCurrentFolder();
  void SetCurrentFolder(int folder) { m_nCurrentFolder = folder; }
  int GetCurrentFolder() const { return m_nCurrentFolder; }
  // The folder number of the selected item; -1 with no selection.
  int SelectedFolder() const;

 protected:
  void OnLButtonUp(uint32_t flags, ui::Point point) override;

 private:
  void OnClick();

  ui::Window* m_pOwner = nullptr;
  int32_t m_bClicksEnabled = 0;
  int32_t m_nCurrentFolder = 400;
  ui::Point m_lastTap;
};
