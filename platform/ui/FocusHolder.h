#pragma once
// An edit that no one sees but that takes the focus and the typed keys
// (the logo editor's text tool, a selection's focus holder): a visible
// edit of one pixel out of its parent's view, since a hidden window takes
// no focus.
#include "platform/ui/Edit.h"

namespace ui {

bool CreateFocusHolder(Edit& edit, Window* parent, uint32_t id, uint32_t extraStyle = 0);

}  // namespace ui
