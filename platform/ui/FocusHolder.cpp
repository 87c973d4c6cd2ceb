/*
 * Creates a one-pixel edit at negative coordinates, outside its parent's client area.
 */
#include "platform/ui/FocusHolder.h"

namespace ui {

bool CreateFocusHolder(Edit& edit, Window* parent, uint32_t id, uint32_t extraStyle) {
  return edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | extraStyle, Rect{-4, -4, -3, -3}, parent, id);
}

}  // namespace ui
