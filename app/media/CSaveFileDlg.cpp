#include "app/media/CSaveFileDlg.h"

#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/WindowTextSink.h"

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgCenterLabel(CSaveFileDlg::kLogoQuestion, u"Save the modified Logo file?", 4, 6, 132, 10),
    ui::DlgCenterLabel(CSaveFileDlg::kRingtoneQuestion, u"Save the modified Ringtone file?", 4, 6, 132, 10),
    ui::DlgDefButton(CSaveFileDlg::kSave, u"Save", 4, 22, 64, 14),
    ui::DlgButton(CSaveFileDlg::kSaveAs, u"Save as...", 72, 22, 64, 14),
    ui::DlgButton(CSaveFileDlg::kDontSave, u"Don't Save", 4, 40, 64, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 72, 40, 64, 14),
};
const ui::DialogTemplate kTemplate{CSaveFileDlg::kDialogId, u"Save File", 140, 60, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CSaveFileDlg::CSaveFileDlg(bool ringtone, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_bRingtone(ringtone ? 1 : 0) {
  for (uint32_t id : {kSave, kSaveAs, kDontSave}) MapCommand(id, [this, id] { EndDialog(id); });
}

bool CSaveFileDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (ui::Window* w = GetDlgItem(kLogoQuestion)) w->ShowWindow(m_bRingtone ? ui::SW_HIDE : ui::SW_SHOW);
  if (ui::Window* w = GetDlgItem(kRingtoneQuestion)) w->ShowWindow(m_bRingtone ? ui::SW_SHOW : ui::SW_HIDE);
  return true;
}

void CSaveFileDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}
