#pragma once
// The page switcher that drops down under the title bar: one row per page
// with its icon and name. A tap on a row asks the frame to switch.
#include <cstdint>

#include "platform/ui/ListControl.h"

class CFunctionList : public ui::ListControl {
 public:
  static constexpr uint32_t kStyle = 0x40804005;

  CFunctionList();

  // Creates the list under the title bar (at y), hidden.
  bool Create(int y, ui::Window* parent, uint32_t id);
  void Show(int show);
  void OnClick(int row);

  int32_t m_bShown = 0;
  int32_t m_nSelected = 0;
  int32_t m_bCreatedHidden = 1;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnSetFocus(ui::Window* old) override;

 private:
  int m_nTop = 0;
  gdi::ImageList m_images;
};
