#pragma once
// Notification records that controls send to their parents (WM_NOTIFY) and
// the owner-draw record, with the handheld's codes.
#include <cstdint>

#include "platform/ui/Messages.h"

namespace gdi {
class DC;
}

namespace ui {

constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int NM_RETURN = -4;
constexpr int NM_RCLICK = -5;
constexpr int NM_SETFOCUS = -7;
constexpr int NM_KILLFOCUS = -8;
constexpr int LVN_ITEMCHANGING = -100;
constexpr int LVN_ITEMCHANGED = -101;
constexpr int LVN_INSERTITEM = -102;
constexpr int LVN_DELETEITEM = -103;
constexpr int LVN_DELETEALLITEMS = -104;
constexpr int LVN_COLUMNCLICK = -108;
constexpr int LVN_ITEMACTIVATE = -114;
constexpr int LVN_KEYDOWN = -155;
constexpr int LVN_BEGINLABELEDIT = -175;
constexpr int LVN_ENDLABELEDIT = -176;
constexpr int LVN_GETDISPINFO = -177;
constexpr int TVN_SELCHANGED = -451;
constexpr int TVN_ITEMEXPANDED = -455;
// The shell's tap-and-hold gesture (a long press, or a right click here).
constexpr int GN_CONTEXTMENU = 1000;

struct NMHDR {
  Handle hwndFrom = 0;
  uintptr_t idFrom = 0;
  int code = 0;
};

// Tap and hold: ptAction in screen coordinates, dwItemSpec the list row
// under it (-1 when none).
struct NMRGINFO {
  NMHDR hdr;
  Point ptAction;
  intptr_t dwItemSpec = -1;
};

// List items.
constexpr uint32_t LVIF_TEXT = 0x1;
constexpr uint32_t LVIF_IMAGE = 0x2;
constexpr uint32_t LVIF_PARAM = 0x4;
constexpr uint32_t LVIF_STATE = 0x8;
constexpr uint32_t LVIS_FOCUSED = 0x1;
constexpr uint32_t LVIS_SELECTED = 0x2;
constexpr uint32_t LVIS_CUT = 0x4;
constexpr uint32_t LVIS_DROPHILITED = 0x8;
constexpr uint32_t LVIS_STATEIMAGEMASK = 0xF000;
constexpr uint32_t IndexToStateImageMask(int i) { return static_cast<uint32_t>(i) << 12; }
constexpr int StateImageIndex(uint32_t state) { return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12); }

struct LVITEM {
  uint32_t mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  char16_t* pszText = nullptr;  // a virtual list's owner writes into it
  int cchTextMax = 0;
  int iImage = 0;
  uintptr_t lParam = 0;
};

// LVN_ITEMCHANGED and LVN_COLUMNCLICK (iSubItem is the column).
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  uint32_t uNewState = 0;
  uint32_t uOldState = 0;
  uint32_t uChanged = 0;
  Point ptAction;
  uintptr_t lParam = 0;
};

// NM_CLICK, NM_DBLCLK and LVN_ITEMACTIVATE of a list.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  Point ptAction;  // client coordinates of the list
};

// LVN_GETDISPINFO (virtual lists ask for texts and images), and
// LVN_BEGINLABELEDIT / LVN_ENDLABELEDIT (item.pszText is the new text, null
// when editing was cancelled).
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  uint32_t wVKey = 0;
};

// Tree items are opaque handles.
struct TreeNode;
using TreeItem = TreeNode*;

struct NMTREEVIEW {
  NMHDR hdr;
  uint32_t action = 0;
  TreeItem itemOld = nullptr;
  TreeItem itemNew = nullptr;
  uintptr_t lParamNew = 0;
  Point ptDrag;
};

// Owner-drawn list rows and buttons. dc draws in the control's client
// coordinates; rcItem is the part to draw.
constexpr uint32_t ODT_BUTTON = 4;
constexpr uint32_t ODT_LISTVIEW = 102;
constexpr uint32_t ODA_DRAWENTIRE = 1;
constexpr uint32_t ODA_SELECT = 2;
constexpr uint32_t ODA_FOCUS = 4;
constexpr uint32_t ODS_SELECTED = 1;
constexpr uint32_t ODS_GRAYED = 2;
constexpr uint32_t ODS_DISABLED = 4;
constexpr uint32_t ODS_CHECKED = 8;
constexpr uint32_t ODS_FOCUS = 0x10;

struct DRAWITEMSTRUCT {
  uint32_t CtlType = 0;
  uint32_t CtlID = 0;
  int itemID = -1;
  uint32_t itemAction = ODA_DRAWENTIRE;
  uint32_t itemState = 0;
  Handle hwndItem = 0;
  gdi::DC* dc = nullptr;
  Rect rcItem;
  uintptr_t itemData = 0;
};

}  // namespace ui
