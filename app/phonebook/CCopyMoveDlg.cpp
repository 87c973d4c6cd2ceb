#include "app/phonebook/CCopyMoveDlg.h"

#include "app/phonebook/EntryDialogStrings.h"
#include "app/phonebook/PhonebookMedia.h"
#include "app/phonebook/PhonebookMediaIcons.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneGlobals.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"

namespace {

using D = CCopyMoveDlg;

const ui::DialogItem kItems[] = {
    ui::DlgList(D::kList, 4, 4, 150, 60,
                ui::LVS_REPORT | ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::LVS_NOCOLUMNHEADER),
    ui::DlgButton(D::kCopyButton, u"Copy to", 4, 70, 46, 14),
    ui::DlgButton(D::kMoveButton, u"Move to", 56, 70, 46, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 108, 70, 46, 14),
};
const ui::DialogTemplate kTemplate{D::kDialogId, u"Copy/Move", 158, 90, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CCopyMoveDlg::CCopyMoveDlg(ui::Window* parent) : CEntryDialogBase(kTemplate, parent) {
  MapCommand(kCopyButton, [this] { Choose(kCopyButton); });
  MapCommand(kMoveButton, [this] { Choose(kMoveButton); });
}

bool CCopyMoveDlg::OnInitDialog() {
  CEntryDialogBase::OnInitDialog();
  StartDialog(false);
  // The dialog ends only with its own three answers.
  SetDoneButton(false);
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (!list) return true;
  RegisterMediaIcons();
  if (auto strip = ui::Resources::LoadBitmap(kMediaIconsBitmap)) {
    gdi::ImageList images;
    if (images.Create(*strip, kMediaIconWidth, kMediaIconKey)) list->SetImageList(images, ui::LVSIL_SMALL);
  }
  list->InsertColumn(0, u"", ui::LVCFMT_LEFT,
                     list->GetClientRect().Width() - ui::GetSystemMetrics(ui::SM_CXVSCROLL));
  auto has = [this](int kind) {
    return m_pPhoneLink ? m_pPhoneLink->HasCapability(kind) : HasProfileCapability(g_pProfile, kind);
  };
  struct Offer {
    int text, image;
    int32_t media;
    bool usable;
  };
  const Offer offers[] = {{kTextPhone, 0, LIST_PHONE, has(CAP_PHONE_MEMORY) != 0},
                          {kTextSimCard, 5, LIST_SIM, true},
                          {kTextContacts, 7, LIST_CONTACTS, has(CAP_IRMC_SYNC) != 0}};
  for (const Offer& o : offers) {
    if (!o.usable || o.media == m_nListType) continue;
    int row = list->InsertItem(list->GetItemCount(), LoadText(o.text), o.image);
    if (row >= 0) list->SetItemData(row, static_cast<uintptr_t>(o.media));
  }
  if (list->GetItemCount() > 0) {
    list->SetItemState(0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    list->SetSelectionMark(0);
  }
  return true;
}

void CCopyMoveDlg::Choose(uint32_t button) {
  auto* list = GetDlgItemAs<ui::ListControl>(kList);
  if (!list || list->GetItemCount() == 0) return;
  int row = list->GetNextItem(-1, ui::LVNI_SELECTED);
  if (row < 0) row = 0;
  m_nMedia = static_cast<int32_t>(list->GetItemData(row));
  EndDialog(button);
}
