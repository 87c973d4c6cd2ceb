#include "platform/ui/detail/Keys.h"

#include "platform/ui/Messages.h"

namespace ui::detail {
namespace {

struct KeyPair {
  int qt;
  uint32_t vk;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},       {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

uint32_t VirtualKeyOf(const QKeyEvent* e) {
  int k = e->key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint32_t>('A' + (k - Qt::Key_A));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint32_t>('0' + (k - Qt::Key_0));
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return VK_F1 + static_cast<uint32_t>(k - Qt::Key_F1);
  for (const KeyPair& p : kKeys)
    if (p.qt == k) return p.vk;
  return 0;
}

int ToolkitKeyOf(uint32_t vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  if (vk >= VK_F1 && vk < VK_F1 + 12) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  for (const KeyPair& p : kKeys)
    if (p.vk == vk) return p.qt;
  return 0;
}

QString TextOfKey(uint32_t vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') return QString(QChar(shift ? vk : vk - 'A' + 'a'));
  if (vk >= '0' && vk <= '9') return QString(QChar(vk));
  switch (vk) {
    case VK_BACK: return QString(QChar(8));
    case VK_RETURN: return QString(QChar(13));
    case VK_ESCAPE: return QString(QChar(27));
    case VK_SPACE: return QStringLiteral(" ");
    case VK_TAB: return QString(QChar(9));
    default: return {};
  }
}

}  // namespace ui::detail
