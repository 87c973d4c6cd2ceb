#include "platform/ui/Menu.h"

#include <QMenu>
#include <algorithm>

#include "platform/gdi/QtBridge.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/detail/Core.h"
#include "platform/ui/detail/DriverHooks.h"

namespace ui {

Menu::~Menu() = default;

std::unique_ptr<Menu> Menu::FromItems(const std::vector<MenuItemTemplate>& items) {
  auto menu = std::make_unique<Menu>();
  for (const MenuItemTemplate& t : items) {
    if (t.flags & MF_POPUP) menu->AppendPopup(t.text, FromItems(t.items), t.flags & ~MF_POPUP);
    else menu->AppendMenu(t.flags, t.id, t.text);
  }
  return menu;
}

std::unique_ptr<Menu> Menu::FromTemplate(const MenuTemplate& tmpl) { return FromItems(tmpl.items); }

std::unique_ptr<Menu> Menu::Load(uint32_t resourceId) {
  const MenuTemplate* t = Resources::FindMenu(resourceId);
  return t ? FromTemplate(*t) : nullptr;
}

int Menu::Find(uint32_t item, uint32_t flags) const {
  if (flags & MF_BYPOSITION) return item < items_.size() ? static_cast<int>(item) : -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].popup && !(items_[i].flags & MF_SEPARATOR) && items_[i].id == item) return static_cast<int>(i);
  return -1;
}

uint32_t Menu::GetMenuItemID(int position) const {
  if (position < 0 || position >= GetMenuItemCount()) return kMenuItemNotFound;
  const Item& it = items_[position];
  if (it.popup) return kPopupItemId;
  if (it.flags & MF_SEPARATOR) return 0;
  return it.id;
}

platform::WString Menu::GetMenuString(uint32_t item, uint32_t flags) const {
  int i = Find(item, flags);
  return i < 0 ? platform::WString() : items_[i].text;
}

uint32_t Menu::GetMenuState(uint32_t item, uint32_t flags) const {
  int i = Find(item, flags);
  if (i < 0) return kMenuItemNotFound;
  return (items_[i].flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR)) | (items_[i].popup ? MF_POPUP : 0);
}

Menu* Menu::GetSubMenu(int position) const {
  if (position < 0 || position >= GetMenuItemCount()) return nullptr;
  return items_[position].popup.get();
}

bool Menu::AppendMenu(uint32_t flags, uint32_t id, platform::WStringView text) {
  return InsertMenu(kMenuItemNotFound, flags | MF_BYPOSITION, id, text);
}

bool Menu::AppendPopup(platform::WStringView text, std::unique_ptr<Menu> popup, uint32_t flags) {
  if (!popup) return false;
  Item it;
  it.text = platform::WString(text);
  it.flags = flags & (MF_GRAYED | MF_DISABLED);
  it.popup = std::move(popup);
  items_.push_back(std::move(it));
  return true;
}

bool Menu::InsertMenu(uint32_t item, uint32_t flags, uint32_t id, platform::WStringView text) {
  size_t at;
  if (flags & MF_BYPOSITION) {
    at = item >= items_.size() ? items_.size() : item;
  } else {
    int i = Find(item, flags);
    at = i < 0 ? items_.size() : static_cast<size_t>(i);
  }
  Item it;
  it.id = (flags & MF_SEPARATOR) ? 0 : id;
  it.text = (flags & MF_SEPARATOR) ? platform::WString() : platform::WString(text);
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(it));
  return true;
}

bool Menu::ModifyMenu(uint32_t item, uint32_t flags, uint32_t newId, platform::WStringView text) {
  int i = Find(item, flags);
  if (i < 0) return false;
  Item& it = items_[i];
  it.popup.reset();
  it.id = (flags & MF_SEPARATOR) ? 0 : newId;
  it.text = (flags & MF_SEPARATOR) ? platform::WString() : platform::WString(text);
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR);
  return true;
}

bool Menu::SetMenuString(uint32_t item, uint32_t flags, platform::WStringView text) {
  int i = Find(item, flags);
  if (i < 0 || (items_[i].flags & MF_SEPARATOR)) return false;
  items_[i].text = platform::WString(text);
  return true;
}

bool Menu::RemoveMenu(uint32_t item, uint32_t flags) {
  int i = Find(item, flags);
  if (i < 0) return false;
  items_.erase(items_.begin() + i);
  return true;
}

uint32_t Menu::EnableMenuItem(uint32_t item, uint32_t flags) {
  int i = Find(item, flags);
  if (i < 0) return kMenuItemNotFound;
  uint32_t before = items_[i].flags & (MF_GRAYED | MF_DISABLED);
  items_[i].flags = (items_[i].flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return before;
}

uint32_t Menu::CheckMenuItem(uint32_t item, uint32_t flags) {
  int i = Find(item, flags);
  if (i < 0) return kMenuItemNotFound;
  uint32_t before = items_[i].flags & MF_CHECKED;
  items_[i].flags = (items_[i].flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return before;
}

std::vector<Menu::ItemView> Menu::Items() const {
  std::vector<ItemView> out;
  for (size_t i = 0; i < items_.size(); ++i)
    out.push_back({GetMenuItemID(static_cast<int>(i)), items_[i].text,
                   GetMenuState(static_cast<uint32_t>(i), MF_BYPOSITION)});
  return out;
}

namespace {

void FillQMenu(QMenu* q, const Menu& m) {
  for (int i = 0; i < m.GetMenuItemCount(); ++i) {
    uint32_t state = m.GetMenuState(static_cast<uint32_t>(i), MF_BYPOSITION);
    platform::WString text = m.GetMenuString(static_cast<uint32_t>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      q->addSeparator();
    } else if (Menu* sub = m.GetSubMenu(i)) {
      QMenu* child = q->addMenu(gdi::detail::ToQString(text));
      child->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
      FillQMenu(child, *sub);
    } else {
      QAction* a = q->addAction(gdi::detail::ToQString(text));
      a->setData(static_cast<qulonglong>(m.GetMenuItemID(i)));
      a->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
      if (state & MF_CHECKED) {
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
  }
}

// Rows as tight as the handheld's, so the longer menus fit its 320 pixels.
void MakeCompact(QMenu* q) { q->setStyleSheet("QMenu::item { padding: 2px 16px 2px 20px; }"); }

// Where a popup of the size shows on a screen of the program (screen
// coordinates): placed as the flags say, then moved inside the screen.
Rect PopupPlace(QSize size, uint32_t flags, int x, int y) {
  if (flags & TPM_RIGHTALIGN) x -= size.width();
  else if (flags & TPM_CENTERALIGN) x -= size.width() / 2;
  if (flags & TPM_BOTTOMALIGN) y -= size.height();
  else if (flags & TPM_VCENTERALIGN) y -= size.height() / 2;
  x = std::clamp(x, 0, std::max(0, detail::kScreenWidth - size.width()));
  y = std::clamp(y, 0, std::max(0, detail::kScreenHeight - size.height()));
  return {x, y, x + size.width(), y + size.height()};
}

}  // namespace

uint32_t Menu::TrackPopupMenu(uint32_t flags, int x, int y, Window* owner) {
  detail::Core& core = detail::Core::Get();
  if (!core.CheckThread("TrackPopupMenu") || !owner || !owner->IsAlive()) return 0;
  owner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(this), 0);
  bool autoEnable = dynamic_cast<FrameWindow*>(owner) != nullptr;
  for (size_t i = 0; i < items_.size(); ++i) {
    Item& it = items_[i];
    if (it.popup || (it.flags & MF_SEPARATOR) || it.id == 0) continue;
    CmdUI cmd;
    cmd.id = it.id;
    cmd.menu = this;
    cmd.index = static_cast<int>(i);
    owner->DoUpdate(cmd, autoEnable);
    if (cmd.enableChanged) it.flags = cmd.enabled ? (it.flags & ~(MF_GRAYED | MF_DISABLED)) : (it.flags | MF_GRAYED);
    if (cmd.checkChanged) it.flags = cmd.checked ? (it.flags | MF_CHECKED) : (it.flags & ~MF_CHECKED);
    if (cmd.textChanged) it.text = cmd.newText;
  }
  uint32_t chosen = 0;
  QMenu q;
  MakeCompact(&q);
  FillQMenu(&q, *this);
  Rect place = PopupPlace(q.sizeHint(), flags, x, y);
  if (core.driver) {
    chosen = core.driver->AnswerPopupMenu(*this, Point{x, y}, owner, place);
  } else {
    QWidget* anchor = owner->Impl()->Widget() ? owner->Impl()->Widget()->window() : nullptr;
    QPoint at(place.left, place.top);
    if (QAction* a = q.exec(anchor ? anchor->mapToGlobal(at) : at)) chosen = static_cast<uint32_t>(a->data().toULongLong());
  }
  if (chosen && !(flags & TPM_RETURNCMD) && owner->IsAlive()) owner->PostMessage(WM_COMMAND, MakeWParam(chosen, 0), 0);
  return chosen;
}

}  // namespace ui
