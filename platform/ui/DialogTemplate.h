#pragma once
// Dialog templates: C++ tables beside their dialog classes. Sizes and
// places are dialog units of the template's font (a horizontal unit is a
// quarter of the font's average character width, a vertical one an eighth
// of its height). The helpers add WS_CHILD | WS_VISIBLE and the styles the
// resource compiler gave the same statements; Hidden() leaves a control
// out of view ("hidden in the resource").
#include <cstdint>
#include <span>

#include "platform/ui/Styles.h"

namespace ui {

enum class ControlClass : uint8_t {
  Button, Edit, Static, ComboBox, ListView, TreeView, Progress,
  // A window of a class the program registers (RegisterWindowClass); the
  // program takes it over with SubclassDlgItem.
  Custom,
  // The shell's input-panel helper: the panel rises while an edit of the
  // dialog has the focus and goes down when none has.
  SipPref,
};

struct DialogItem {
  ControlClass cls = ControlClass::Static;
  uint32_t id = 0;
  const char16_t* text = u"";
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t exStyle = 0;
  const char16_t* className = nullptr;  // Custom
  uint32_t imageId = 0;                 // SS_ICON / SS_BITMAP statics: a bitmap resource
};

struct DialogTemplate {
  uint32_t id = 0;
  const char16_t* caption = u"";
  int16_t cx = 0, cy = 0;  // dialog units; full-screen dialogs fill the work area whatever they say
  const char16_t* fontFace = u"Tahoma";
  int16_t fontPoints = 8;
  uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  std::span<const DialogItem> items;
};

// Keeps a program's template among the resources from the start, so it is
// found by id and every template can be checked (Resources::Dialogs).
struct DialogRegistration {
  explicit DialogRegistration(const DialogTemplate& tmpl);
};

constexpr uint32_t kChildVisible = WS_CHILD | WS_VISIBLE;

constexpr DialogItem DlgLabel(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                              uint32_t style = 0) {
  return {ControlClass::Static, id, text, kChildVisible | SS_LEFT | WS_GROUP | style, x, y, cx, cy};
}
constexpr DialogItem DlgCenterLabel(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                    uint32_t style = 0) {
  return {ControlClass::Static, id, text, kChildVisible | SS_CENTER | WS_GROUP | style, x, y, cx, cy};
}
constexpr DialogItem DlgRightLabel(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                   uint32_t style = 0) {
  return {ControlClass::Static, id, text, kChildVisible | SS_RIGHT | WS_GROUP | style, x, y, cx, cy};
}
constexpr DialogItem DlgIcon(uint32_t id, uint32_t bitmapId, int16_t x, int16_t y, int16_t cx = 0, int16_t cy = 0) {
  return {ControlClass::Static, id, u"", kChildVisible | SS_ICON, x, y, cx, cy, 0, nullptr, bitmapId};
}
constexpr DialogItem DlgButton(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                               uint32_t style = 0) {
  return {ControlClass::Button, id, text, kChildVisible | BS_PUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr DialogItem DlgDefButton(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                  uint32_t style = 0) {
  return {ControlClass::Button, id, text, kChildVisible | BS_DEFPUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr DialogItem DlgCheckBox(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                                 uint32_t style = 0) {
  return {ControlClass::Button, id, text, kChildVisible | BS_AUTOCHECKBOX | WS_TABSTOP | style, x, y, cx, cy};
}
// The first radio of a group carries WS_GROUP (pass it in style).
constexpr DialogItem DlgRadio(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy,
                              uint32_t style = 0) {
  return {ControlClass::Button, id, text, kChildVisible | BS_AUTORADIOBUTTON | style, x, y, cx, cy};
}
constexpr DialogItem DlgGroupBox(uint32_t id, const char16_t* text, int16_t x, int16_t y, int16_t cx, int16_t cy) {
  return {ControlClass::Button, id, text, kChildVisible | BS_GROUPBOX, x, y, cx, cy};
}
constexpr DialogItem DlgEdit(uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy, uint32_t style = ES_AUTOHSCROLL) {
  return {ControlClass::Edit, id, u"", kChildVisible | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy};
}
// cy includes the dropped list.
constexpr DialogItem DlgCombo(uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                              uint32_t style = CBS_DROPDOWNLIST) {
  return {ControlClass::ComboBox, id, u"", kChildVisible | WS_VSCROLL | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr DialogItem DlgList(uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                             uint32_t style = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS) {
  return {ControlClass::ListView, id, u"", kChildVisible | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr DialogItem DlgTree(uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                             uint32_t style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS) {
  return {ControlClass::TreeView, id, u"", kChildVisible | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr DialogItem DlgProgress(uint32_t id, int16_t x, int16_t y, int16_t cx, int16_t cy, uint32_t style = 0) {
  return {ControlClass::Progress, id, u"", kChildVisible | WS_BORDER | style, x, y, cx, cy};
}
constexpr DialogItem DlgCustom(uint32_t id, const char16_t* className, int16_t x, int16_t y, int16_t cx, int16_t cy,
                               uint32_t style = 0) {
  return {ControlClass::Custom, id, u"", kChildVisible | style, x, y, cx, cy, 0, className};
}
constexpr DialogItem DlgSipPref() { return {ControlClass::SipPref, 0xFFFF, u"", WS_CHILD, 0, 0, 1, 1}; }
constexpr DialogItem Hidden(DialogItem item) {
  item.style &= ~WS_VISIBLE;
  return item;
}
constexpr DialogItem Disabled(DialogItem item) {
  item.style |= WS_DISABLED;
  return item;
}

}  // namespace ui
