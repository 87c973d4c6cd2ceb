#include "app/phonebook/CMediaListCtrl.h"

#include <algorithm>

#include "app/phonebook/PhonebookMediaIcons.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CPageView.h"
#include "app/shell/CUiHelper.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Styles.h"

CMediaListCtrl::CMediaListCtrl() {
  AddPhonebookPageStrings();
  MapReflectNotify(ui::NM_CLICK, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    OnTap(reinterpret_cast<ui::NMITEMACTIVATE*>(hdr)->iItem);
  });
}

CMediaListCtrl::~CMediaListCtrl() {
  if (IsAlive()) DestroyWindow();
}

bool CMediaListCtrl::CreatePane(const ui::Rect& rect, ui::Window* parent, ui::Window* owner) {
  m_pOwner = owner;
  uint32_t style = ui::WS_CHILD | ui::WS_BORDER | ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS |
                   ui::LVS_NOCOLUMNHEADER;
  if (!Create(style, rect, parent, kId)) return false;
  SetExtendedStyle(GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
  RegisterMediaIcons();
  if (auto strip = ui::Resources::LoadBitmap(kMediaIconsBitmap)) m_images.Create(*strip, kMediaIconWidth, kMediaIconKey);
  SetImageList(m_images, ui::LVSIL_SMALL);
  InsertColumn(0, u"", ui::LVCFMT_LEFT, kColumnWidth);
  return true;
}

void CMediaListCtrl::Fill(bool phoneMemory, bool contactList) {
  if (!IsAlive()) return;
  DeleteAllItems();
  auto add = [this](int textId, int image, int32_t medium) {
    int row = InsertItem(GetItemCount(), LoadText(textId), image);
    SetItemData(row, static_cast<uintptr_t>(medium));
  };
  add(kTextAll, 6, 50);
  if (phoneMemory) add(kTextPhone, 2, 100);
  add(kTextSimCard, 5, 200);
  if (contactList) add(kTextContacts, 7, 250);
  int width = 0, height = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    ui::Rect r = GetItemRect(i);
    width = std::max(width, r.Width());
    height += r.Height();
  }
  width = std::max(width, kColumnWidth) + 5;
  height += 10;
  MoveWindow(0, m_nTop, width, height);
  SelectChosen();
}

int CMediaListCtrl::RowOf(int32_t medium) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (static_cast<int32_t>(GetItemData(i)) == medium) return i;
  return -1;
}

void CMediaListCtrl::SelectChosen() {
  if (!IsAlive() || GetItemCount() == 0) return;
  int row = std::max(0, RowOf(m_nChosen));
  SetSelectionMark(row);
  SetItemState(row, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
}

void CMediaListCtrl::OnSetFocus(ui::Window* oldWindow) {
  CStylusListCtrl::OnSetFocus(oldWindow);
  SelectChosen();
}

void CMediaListCtrl::OnTap(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  m_nChosen = static_cast<int32_t>(GetItemData(row));
  if (m_pOwner && m_pOwner->IsAlive()) m_pOwner->SendMessage(ui::WM_COMMAND, cmd::kSwitchFolders, 0);
}
