#pragma once
// The phonebook page's drop-down pane that chooses the medium shown: All,
// Phone (when the phone has a usable phone memory), SIM Card and Contacts
// (when the phone keeps a contact list over IrMC).
#include <cstdint>

#include "app/shell/CStylusListCtrl.h"
#include "platform/gdi/ImageList.h"

class CMediaListCtrl : public CStylusListCtrl {
 public:
  static constexpr uint32_t kId = 100;
  static constexpr int kColumnWidth = 120;

  CMediaListCtrl();
  ~CMediaListCtrl() override;

  // Child of parent; owner hears "Switch Folders" after a tap.
  bool CreatePane(const ui::Rect& rect, ui::Window* parent, ui::Window* owner);
  void Fill(bool phoneMemory, bool contactList);
  void SelectChosen();
  void SetChosen(int32_t medium) { m_nChosen = medium; }
  int32_t GetChosen() const { return m_nChosen; }
  // The row holding medium; -1 when the pane does not offer it.
  int RowOf(int32_t medium) const;
  // Top of the pane under the title bar.
  void SetTop(int top) { m_nTop = top; }

 protected:
  void OnSetFocus(ui::Window* oldWindow) override;

 private:
  void OnTap(int row);

  gdi::ImageList m_images;
  int32_t m_nChosen = 50;
  ui::Window* m_pOwner = nullptr;
  int m_nTop = 0;
};
