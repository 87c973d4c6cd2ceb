/*
 * Gives the numeric style and state bits that windows and controls are created with and tested
 * against. Window styles use the upper half of a 32-bit word and control styles the lower half, so
 * one number can carry both. The same low bit means different things for different controls, so it
 * can be read only together with the control's kind.
 */
#pragma once
// Window, control and class styles with the handheld's values (the Parts
// give styles as numbers, for example 0x50800009).
#include <cstdint>

namespace ui {

// Zero, so it cannot be tested with a bit mask; it is simply the absence of WS_POPUP and WS_CHILD.
constexpr uint32_t WS_OVERLAPPED = 0x00000000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
// Equals WS_BORDER and WS_DLGFRAME together, so a test for a caption must compare both bits. A
// window with only a border gives 0x00800000 under this mask, which is not zero.
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;
constexpr uint32_t WS_GROUP = 0x00020000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
// Extended styles travel in a word of their own. WS_EX_STATICEDGE has the same value as WS_GROUP,
// so putting one into the normal style would set the other.
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;
constexpr uint32_t WS_EX_TOPMOST = 0x8;

constexpr uint32_t CS_VREDRAW = 0x1;
constexpr uint32_t CS_HREDRAW = 0x2;
constexpr uint32_t CS_DBLCLKS = 0x8;

constexpr uint32_t FWS_ADDTOTITLE = 0x00008000;

constexpr uint32_t DS_SETFONT = 0x40;
constexpr uint32_t DS_MODALFRAME = 0x80;
constexpr uint32_t DS_CENTER = 0x800;

// Button types up to BS_OWNERDRAW are numbers, not flags. In 0x50800009 the upper half is
// WS_CHILD, WS_VISIBLE and WS_BORDER, and the 9 left under BS_TYPEMASK is BS_AUTORADIOBUTTON; a
// plain bit test would also find BS_DEFPUSHBUTTON in it.
constexpr uint32_t BS_PUSHBUTTON = 0x0;
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr uint32_t BS_CHECKBOX = 0x2;
constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr uint32_t BS_RADIOBUTTON = 0x4;
constexpr uint32_t BS_3STATE = 0x5;
constexpr uint32_t BS_AUTO3STATE = 0x6;
constexpr uint32_t BS_GROUPBOX = 0x7;
constexpr uint32_t BS_AUTORADIOBUTTON = 0x9;
constexpr uint32_t BS_OWNERDRAW = 0xB;
constexpr uint32_t BS_TYPEMASK = 0xF;
constexpr uint32_t BS_LEFTTEXT = 0x20;
constexpr uint32_t BS_NOTIFY = 0x4000;
// Check states are values to compare, not bits to combine.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;

// Zero means left aligned: it holds when neither ES_CENTER nor ES_RIGHT is set.
constexpr uint32_t ES_LEFT = 0x0;
constexpr uint32_t ES_CENTER = 0x1;
constexpr uint32_t ES_RIGHT = 0x2;
constexpr uint32_t ES_MULTILINE = 0x4;
constexpr uint32_t ES_UPPERCASE = 0x8;
constexpr uint32_t ES_LOWERCASE = 0x10;
constexpr uint32_t ES_PASSWORD = 0x20;
constexpr uint32_t ES_AUTOVSCROLL = 0x40;
constexpr uint32_t ES_AUTOHSCROLL = 0x80;
constexpr uint32_t ES_NOHIDESEL = 0x100;
constexpr uint32_t ES_READONLY = 0x800;
constexpr uint32_t ES_WANTRETURN = 0x1000;
constexpr uint32_t ES_NUMBER = 0x2000;

// Types again, to be read through SS_TYPEMASK: SS_BITMAP is 0xE and so contains the bit of
// SS_RIGHT. The values from SS_NOPREFIX on are separate flags.
constexpr uint32_t SS_LEFT = 0x0;
constexpr uint32_t SS_CENTER = 0x1;
constexpr uint32_t SS_RIGHT = 0x2;
constexpr uint32_t SS_ICON = 0x3;
constexpr uint32_t SS_LEFTNOWORDWRAP = 0xC;
constexpr uint32_t SS_BITMAP = 0xE;
constexpr uint32_t SS_TYPEMASK = 0x1F;
constexpr uint32_t SS_NOPREFIX = 0x80;
constexpr uint32_t SS_NOTIFY = 0x100;
constexpr uint32_t SS_CENTERIMAGE = 0x200;

constexpr uint32_t CBS_SIMPLE = 0x1;
constexpr uint32_t CBS_DROPDOWN = 0x2;
// Has the bits of both CBS_SIMPLE and CBS_DROPDOWN, so the two low bits must be compared as one
// number.
constexpr uint32_t CBS_DROPDOWNLIST = 0x3;
constexpr uint32_t CBS_AUTOHSCROLL = 0x40;
constexpr uint32_t CBS_SORT = 0x100;

constexpr uint32_t LVS_ICON = 0x0;
constexpr uint32_t LVS_REPORT = 0x1;
constexpr uint32_t LVS_SMALLICON = 0x2;
constexpr uint32_t LVS_LIST = 0x3;
// Picks the view out of the style; LVS_LIST fills both bits, so testing for LVS_REPORT alone would
// match it too.
constexpr uint32_t LVS_TYPEMASK = 0x3;
constexpr uint32_t LVS_SINGLESEL = 0x4;
constexpr uint32_t LVS_SHOWSELALWAYS = 0x8;
constexpr uint32_t LVS_SORTASCENDING = 0x10;
constexpr uint32_t LVS_SORTDESCENDING = 0x20;
constexpr uint32_t LVS_NOLABELWRAP = 0x80;
constexpr uint32_t LVS_EDITLABELS = 0x200;
constexpr uint32_t LVS_OWNERDRAWFIXED = 0x400;
constexpr uint32_t LVS_OWNERDATA = 0x1000;
constexpr uint32_t LVS_NOSCROLL = 0x2000;  // every row within the client area, no scroll bars
constexpr uint32_t LVS_NOCOLUMNHEADER = 0x4000;
constexpr uint32_t LVS_NOSORTHEADER = 0x8000;
// These go in the list's own extended style. LVS_EX_CHECKBOXES has the same value as
// LVS_SINGLESEL, so the two words must not be mixed.
constexpr uint32_t LVS_EX_GRIDLINES = 0x1;
constexpr uint32_t LVS_EX_CHECKBOXES = 0x4;
constexpr uint32_t LVS_EX_FULLROWSELECT = 0x20;
constexpr uint32_t LVS_EX_ONECLICKACTIVATE = 0x40;

constexpr uint32_t TVS_HASBUTTONS = 0x1;
constexpr uint32_t TVS_HASLINES = 0x2;
constexpr uint32_t TVS_LINESATROOT = 0x4;
constexpr uint32_t TVS_EDITLABELS = 0x8;
constexpr uint32_t TVS_DISABLEDRAGDROP = 0x10;
constexpr uint32_t TVS_SHOWSELALWAYS = 0x20;
constexpr uint32_t TVS_CHECKBOXES = 0x100;

constexpr uint32_t PBS_SMOOTH = 0x1;
constexpr uint32_t PBS_VERTICAL = 0x4;

// Command-bar button styles and states.
constexpr uint8_t TBSTYLE_BUTTON = 0x00;
constexpr uint8_t TBSTYLE_SEP = 0x01;
constexpr uint8_t TBSTYLE_CHECK = 0x02;
constexpr uint8_t TBSTYLE_GROUP = 0x04;
constexpr uint8_t TBSTYLE_DROPDOWN = 0x08;
constexpr uint8_t TBSTYLE_AUTOSIZE = 0x10;
constexpr uint8_t TBSTYLE_NOPREFIX = 0x20;
constexpr uint8_t TBSTYLE_NO_DROPDOWN_ARROW = 0x80;
// States are kept apart from styles: 0x04 is TBSTATE_ENABLED here but TBSTYLE_GROUP above. A
// button whose state is 0 is therefore not enabled.
constexpr uint8_t TBSTATE_CHECKED = 0x01;
constexpr uint8_t TBSTATE_PRESSED = 0x02;
constexpr uint8_t TBSTATE_ENABLED = 0x04;
constexpr uint8_t TBSTATE_HIDDEN = 0x08;

}  // namespace ui
