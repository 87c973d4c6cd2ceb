#pragma once
// The frame's 22-pixel title bar. The current page paints its icon, title
// and list title into it; the bar turns taps into the function list, the
// drop-down panes and the phonebook's find mode, and hosts the find edit.
#include <cstdint>

#include "platform/ui/Window.h"

class IFrameServices;
namespace ui {
class Edit;
}

class CQueryBar : public ui::Window {
 public:
  static constexpr uint32_t kFindEditId = 1200;

  CQueryBar();

  bool Create(IFrameServices* services, const ui::Rect& rect, ui::Window* parent, uint32_t id);
  void SetFindEdit(ui::Edit* edit) { m_pFindEdit = edit; }
  ui::Edit* GetFindEdit() const { return m_pFindEdit; }

  void HitTestButtons(int x, int y);
  void HitTestFindButton(int x, int y);
  void OnEditChange();
  void OnEditSetFocus();
  void OnEditKillFocus();

  ui::Edit* m_pFindEdit = nullptr;
  IFrameServices* m_pServices = nullptr;
  int32_t m_bTitlePressed = 0;
  int32_t m_bListTitlePressed = 0;
  int32_t m_bReleased = 1;
  int32_t m_nLastX = -1;
  int32_t m_nLastY = -1;

 protected:
  bool PreCreateWindow(ui::CreateStruct& cs) override;
  int OnCreate(ui::CreateStruct& cs) override;
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;
};
