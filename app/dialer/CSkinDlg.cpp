#include "app/dialer/CSkinDlg.h"

#include "app/dialer/DisplayStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgCombo(CSkinDlg::kCombo, 4, 4, 112, 60, ui::CBS_DROPDOWNLIST | ui::CBS_SORT),
    ui::DlgLabel(CSkinDlg::kNotice, u"", 4, 110, 112, 18),
    ui::DlgLabel(CSkinDlg::kVersion, u"", 4, 129, 112, 9),
    ui::DlgLabel(CSkinDlg::kDesigner, u"", 4, 139, 112, 9),
    ui::DlgDefButton(ui::IDOK, u"OK", 22, 150, 36, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 62, 150, 36, 14),
    ui::DlgSipPref(),
};
const ui::DialogTemplate kTemplate{CSkinDlg::kDialogId, u"Skins", 120, 165, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

}  // namespace

CSkinDlg::CSkinDlg(int32_t* skinsAvailable, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pSkinsAvailable(skinsAvailable), m_pPreview(std::make_unique<CDialerSkin>()) {
  AddDisplayStrings();
  MapControl(ui::CBN_SELCHANGE, kCombo, [this] { OnSelChange(); });
}

bool CSkinDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  auto* combo = GetDlgItemAs<ui::ComboBox>(kCombo);
  m_skins = FindSkins(ReadDialerFilePath());
  if (m_skins.empty()) {
    // Only the built-in skin: changes stay off for the rest of the run.
    m_bSkinsFound = 0;
    if (m_pSkinsAvailable) *m_pSkinsAvailable = 0;
    if (combo) combo->SetCurSel(combo->AddString(CDialerSkin::kDefaultSkinName));
    ShowBuiltInSkin();
    return true;
  }
  for (size_t i = 0; i < m_skins.size(); ++i) {
    if (!combo) break;
    const int item = combo->AddString(m_skins[i].baseName);
    combo->SetItemData(item, i);
  }
  // The registry names the skin by its path: that skin when it is listed,
  // else one of the same name, else the first.
  const WString chosen = CDialerSkin::ReadSkinName();
  const WString chosenBase = chosen.substr(chosen.rfind(u'\\') == WString::npos ? 0 : chosen.rfind(u'\\') + 1);
  int byPath = -1, byName = -1;
  for (int item = 0; combo && item < combo->GetCount(); ++item) {
    const SkinFileEntry& s = m_skins[combo->GetItemData(item)];
    if (byPath < 0 && platform::EqualsNoCase(s.sknPath.substr(0, s.sknPath.size() - 4), chosen)) byPath = item;
    if (byName < 0 && platform::EqualsNoCase(s.baseName, chosenBase)) byName = item;
  }
  if (combo) combo->SetCurSel(byPath >= 0 ? byPath : byName >= 0 ? byName : 0);
  ShowSkin(SelectedSkin());
  return true;
}

int CSkinDlg::SelectedSkin() const {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kCombo);
  const int item = combo ? combo->GetCurSel() : -1;
  if (item < 0) return -1;
  const uintptr_t index = combo->GetItemData(item);
  return index < m_skins.size() ? static_cast<int>(index) : -1;
}

void CSkinDlg::ShowSkin(int index) {
  m_pPreview = std::make_unique<CDialerSkin>();
  if (index >= 0) {
    const SkinFileEntry& s = m_skins[static_cast<size_t>(index)];
    const WString base = s.sknPath.substr(0, s.sknPath.size() - 4);
    m_pPreview->LoadFromFiles(s.sknPath, base + u".bmp", base + u"_Mask.bmp");
  }
  ShowLabels();
}

void CSkinDlg::ShowBuiltInSkin() {
  m_pPreview = std::make_unique<CDialerSkin>();
  m_pPreview->LoadFromResources(WString(CDialerSkin::kDefaultSkinFolder) + u".skn", CDialerSkin::kNormalResource,
                                CDialerSkin::kMaskResource);
  ShowLabels();
}

void CSkinDlg::ShowLabels() {
  SetDlgItemText(kNotice, m_pPreview->GetNotice());
  SetDlgItemText(kVersion, WString(u"Version: ") + m_pPreview->GetVersion());
  SetDlgItemText(kDesigner, WString(u"Designer: ") + m_pPreview->GetDesigner());
}

void CSkinDlg::OnSelChange() {
  if (!m_bSkinsFound) return;
  ShowSkin(SelectedSkin());
  Invalidate();
}

void CSkinDlg::OnPaint() {
  ui::PaintDC dc(this);
  const gdi::Bitmap& picture = m_pPreview->GetNormalPicture();
  if (picture.IsEmpty()) return;
  dc.StretchBlt(kPreviewX, kPreviewY, picture.Width() / 2, picture.Height() / 2, picture, 0, 0, picture.Width(),
                picture.Height(), gdi::SRCCOPY);
}

void CSkinDlg::OnOK() {
  const int index = SelectedSkin();
  if (m_bSkinsFound && index >= 0) {
    const WString& skn = m_skins[static_cast<size_t>(index)].sknPath;
    CDialerSkin::WriteSkinName(skn.substr(0, skn.size() - 4));
  }
  if (theUiHelper) theUiHelper->HideSip(this);
  ui::Dialog::OnOK();
}

void CSkinDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}
