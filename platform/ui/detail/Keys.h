#pragma once
// Private: the handheld's virtual key codes and the toolkit's keys.
#include <QKeyEvent>
#include <cstdint>

namespace ui::detail {

// 0 for keys without a virtual key code.
uint32_t VirtualKeyOf(const QKeyEvent* e);
int ToolkitKeyOf(uint32_t vk);
// Text the key types (for injected keys).
QString TextOfKey(uint32_t vk, bool shift);

}  // namespace ui::detail
