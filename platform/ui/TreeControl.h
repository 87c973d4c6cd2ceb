#pragma once
// The tree control: items with a text, images, item data and children,
// selection, expansion and hit tests. The parent gets NM_CLICK, NM_DBLCLK,
// TVN_SELCHANGED and TVN_ITEMEXPANDED (after reflection).
#include "platform/gdi/ImageList.h"
#include "platform/ui/Window.h"

namespace ui {

// Where InsertItem puts a new item.
inline const TreeItem TVI_ROOT = reinterpret_cast<TreeItem>(static_cast<intptr_t>(-0x10000));
inline const TreeItem TVI_FIRST = reinterpret_cast<TreeItem>(static_cast<intptr_t>(-0x0FFFF));
inline const TreeItem TVI_LAST = reinterpret_cast<TreeItem>(static_cast<intptr_t>(-0x0FFFE));
inline const TreeItem TVI_SORT = reinterpret_cast<TreeItem>(static_cast<intptr_t>(-0x0FFFD));

constexpr uint32_t TVHT_NOWHERE = 0x1;
constexpr uint32_t TVHT_ONITEMICON = 0x2;
constexpr uint32_t TVHT_ONITEMLABEL = 0x4;
constexpr uint32_t TVHT_ONITEMINDENT = 0x8;
constexpr uint32_t TVHT_ONITEMBUTTON = 0x10;
constexpr uint32_t TVHT_ONITEMSTATEICON = 0x40;
constexpr uint32_t TVHT_ONITEM = 0x46;
constexpr uint32_t TVE_COLLAPSE = 0x1;
constexpr uint32_t TVE_EXPAND = 0x2;
constexpr uint32_t TVE_TOGGLE = 0x3;
constexpr uint32_t TVC_UNKNOWN = 0;
constexpr uint32_t TVC_BYMOUSE = 1;
constexpr uint32_t TVC_BYKEYBOARD = 2;

class TreeControl : public Window {
 public:
  bool Create(uint32_t style, const Rect& rect, Window* parent, uint32_t id);

  TreeItem InsertItem(platform::WStringView text, int image = -1, int selectedImage = -1, TreeItem parent = TVI_ROOT,
                      TreeItem after = TVI_LAST);
  bool DeleteItem(TreeItem item);
  bool DeleteAllItems();
  int GetCount() const;

  TreeItem GetRootItem() const;
  TreeItem GetChildItem(TreeItem item) const;
  TreeItem GetNextSiblingItem(TreeItem item) const;
  TreeItem GetParentItem(TreeItem item) const;
  TreeItem GetSelectedItem() const;
  bool SelectItem(TreeItem item);
  bool Expand(TreeItem item, uint32_t code);
  bool IsExpanded(TreeItem item) const;
  bool EnsureVisible(TreeItem item);
  bool SortChildren(TreeItem item);

  platform::WString GetItemText(TreeItem item) const;
  bool SetItemText(TreeItem item, platform::WStringView text);
  bool SetItemData(TreeItem item, uintptr_t data);
  uintptr_t GetItemData(TreeItem item) const;
  bool SetItemImage(TreeItem item, int image, int selectedImage);
  Rect GetItemRect(TreeItem item) const;
  TreeItem HitTest(Point point, uint32_t* flags = nullptr) const;

  void SetImageList(const gdi::ImageList& images);

 protected:
  void BuildWidget(detail::WidgetBuilder& builder) override;
  int ControlKind() const override;
  LRESULT DefWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui
