#include "app/shell/CCeCommandBar2.h"

#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameWindow.h"

namespace {

// The shell menu bar's own button; the application gets it as "New".
constexpr uint32_t kShellBarButton = 10;
constexpr uint32_t kShellBarCommand = 57600;
// Drop-down without arrow, sized to its caption.
constexpr uint8_t kPopupButtonStyle = 0x98;
constexpr int kMaxPopupItems = 256;

platform::WString WithoutAmpersands(platform::WStringView text) {
  platform::WString out;
  for (char16_t c : text)
    if (c != u'&') out += c;
  return out;
}

}  // namespace

CCeCommandBar2::CCeCommandBar2() {
  MapCommand(kShellBarButton, [] {
    if (ui::Application* app = ui::Application::Current()) app->OnCmdMsg(kShellBarCommand, ui::CN_COMMAND, nullptr, false);
  });
}

CCeCommandBar2::~CCeCommandBar2() {
  DestroyInserted();
  if (auto* frame = dynamic_cast<ui::FrameWindow*>(m_pOwner)) frame->RemoveControlBar(this);
  if (IsAlive()) DestroyWindow();
}

bool CCeCommandBar2::Create(ui::Window* owner, uint32_t style, uint32_t id) {
  m_dwStyle = style;
  m_nID = id;
  return CreateMenuBar(owner);
}

bool CCeCommandBar2::CreateMenuBar(ui::Window* owner) {
  if (!owner || !owner->IsAlive()) return false;
  m_pOwner = owner;
  if (!ui::ToolBar::CreateMenuBar(owner, m_dwStyle | ui::WS_CHILD | ui::WS_VISIBLE, m_nID)) return false;
  if (auto* frame = dynamic_cast<ui::FrameWindow*>(owner)) frame->AddControlBar(this);
  return true;
}

ui::Menu* CCeCommandBar2::InsertLocalizedMenuBar(uint32_t menuId, uint32_t position, const CTextStore* store) {
  if (!IsAlive()) return nullptr;
  std::unique_ptr<ui::Menu> menu = ui::Menu::Load(menuId);
  if (!menu) return nullptr;
  if (!store) store = &theTextStore;

  // The shape of the menu, for finding each item's line in the language file.
  std::vector<std::vector<int>> shape;
  for (int p = 0; p < menu->GetMenuItemCount(); ++p) {
    std::vector<int> ids;
    if (ui::Menu* popup = menu->GetSubMenu(p))
      for (int i = 0; i < popup->GetMenuItemCount() && i < kMaxPopupItems; ++i)
        ids.push_back(static_cast<int>(popup->GetMenuItemID(i)));
    shape.push_back(std::move(ids));
  }
  std::optional<std::vector<MenuPopupTexts>> texts;
  char16_t path[CTextStore::kMaxPath];
  if (store->GetFileName(path, CTextStore::kMaxPath)) texts = store->FindMenuTexts(static_cast<int>(menuId), shape);

  bool append = position == kAppend || static_cast<int>(position) >= GetButtonCount();
  for (int p = 0; p < menu->GetMenuItemCount(); ++p) {
    ui::Menu* popup = menu->GetSubMenu(p);
    if (!popup) continue;
    platform::WString caption;
    if (texts) {
      // A popup without a caption line gets no button, nor do those after it.
      if (static_cast<size_t>(p) >= texts->size()) break;
      const MenuPopupTexts& t = (*texts)[static_cast<size_t>(p)];
      caption = t.caption;
      for (size_t i = 0; i < t.items.size() && i < static_cast<size_t>(popup->GetMenuItemCount()); ++i) {
        if (!t.items[i]) continue;
        uint32_t pos = static_cast<uint32_t>(i);
        uint32_t state = popup->GetMenuState(pos, ui::MF_BYPOSITION) & (ui::MF_GRAYED | ui::MF_DISABLED | ui::MF_CHECKED);
        popup->ModifyMenu(pos, ui::MF_BYPOSITION | state, popup->GetMenuItemID(static_cast<int>(i)), *t.items[i]);
      }
    } else {
      caption = WithoutAmpersands(menu->GetMenuString(static_cast<uint32_t>(p), ui::MF_BYPOSITION));
    }
    ui::TBBUTTON button;
    button.iBitmap = -1;
    button.idCommand = m_nNextCommand++;
    button.fsState = ui::TBSTATE_ENABLED;
    button.fsStyle = kPopupButtonStyle;
    button.menu = popup;
    button.text = caption;
    InsertButton(append ? ui::ToolBar::GetButtonCount() : static_cast<int>(position), button);
    if (!append) ++position;
    StripMenuText(popup);
  }
  ui::Menu* result = menu.get();
  m_menus.push_back(std::move(menu));
  LayOutOwner();
  return result;
}

bool CCeCommandBar2::LoadButtonBitmap(uint32_t bitmapId, gdi::Color transparent) {
  auto bitmap = ui::Resources::LoadBitmap(bitmapId);
  if (!bitmap || bitmap->Height() <= 0) return false;
  // Square pictures, as wide as the strip is high.
  return AddBitmap(*bitmap, std::max(1, bitmap->Width() / bitmap->Height()), transparent) >= 0;
}

bool CCeCommandBar2::AddPageButtons(const std::vector<uint32_t>& commands, const std::vector<int>& images) {
  if (commands.empty()) return true;
  std::vector<ui::TBBUTTON> buttons(1);
  buttons[0].fsStyle = ui::TBSTYLE_SEP;
  for (size_t i = 0; i < commands.size(); ++i) {
    ui::TBBUTTON b;
    b.idCommand = commands[i];
    b.iBitmap = i < images.size() ? images[i] : static_cast<int>(i);
    buttons.push_back(b);
  }
  return AddButtons(buttons);
}

void CCeCommandBar2::StripMenuText(ui::Menu* menu) {
  if (!menu) return;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    uint32_t pos = static_cast<uint32_t>(i);
    if (menu->GetMenuState(pos, ui::MF_BYPOSITION) & ui::MF_SEPARATOR) continue;
    platform::WString text = WithoutAmpersands(menu->GetMenuString(pos, ui::MF_BYPOSITION));
    size_t tab = text.find(u'\t');
    if (tab != platform::WString::npos) text.resize(tab);
    menu->SetMenuString(pos, ui::MF_BYPOSITION, text);
  }
}

void CCeCommandBar2::DestroyInserted() {
  for (ui::Window* c : m_controls)
    if (c->IsAlive()) c->DestroyWindow();
  m_controls.clear();
  m_menus.clear();
}

void CCeCommandBar2::Reset() {
  if (!m_pOwner) return;
  while (GetButtonCount() > 0) DeleteButton(GetButtonCount() - 1);
  DestroyInserted();
  uint32_t style = GetStyle();
  if (auto* frame = dynamic_cast<ui::FrameWindow*>(m_pOwner)) frame->RemoveControlBar(this);
  if (IsAlive()) DestroyWindow();
  m_nNextCommand = kFirstPopupCommand;
  if (CreateMenuBar(m_pOwner)) ModifyStyle(0, style & ~(ui::WS_VISIBLE | ui::WS_DISABLED));
  LayOutOwner();
}

void CCeCommandBar2::LayOutOwner() {
  if (auto* frame = dynamic_cast<ui::FrameWindow*>(m_pOwner); frame && frame->IsAlive()) frame->RecalcLayout();
}

ui::Size CCeCommandBar2::CalcFixedLayout(bool, bool) { return {0, 0}; }
ui::Size CCeCommandBar2::CalcDynamicLayout(int, uint32_t) { return {0, 0}; }
