#include "app/dialer/CRingToneDlg.h"

#include <filesystem>
#include <set>
#include <string>

#include "app/dialer/BellWaveFile.h"
#include "app/dialer/CBellPlayButton.h"
#include "app/dialer/CDialerBell.h"
#include "app/dialer/DialerRegistry.h"
#include "app/dialer/DialerStrings.h"
#include "app/shell/CUiHelper.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/DeviceFolder.h"
#include "platform/core/DevicePath.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;
using platform::WStringView;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgGroupBox(CRingToneDlg::kGroup, u"Ring Tone", 4, 4, 112, 40),
    ui::DlgCombo(CRingToneDlg::kFileCombo, 10, 20, 74, 80, ui::CBS_DROPDOWNLIST | ui::CBS_SORT),
    ui::DlgLabel(CRingToneDlg::kLocation, u"Location", 88, 18, 22, 16),
    ui::DlgDefButton(ui::IDOK, u"OK", 20, 52, 36, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 64, 52, 36, 14),
};
const ui::DialogTemplate kTemplate{CRingToneDlg::kDialogId, u"RingTone", 120, 72, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

bool EndsWith(WStringView text, WStringView end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

WString WithoutExtension(WStringView name) {
  return WString(name.substr(0, name.size() >= 4 ? name.size() - 4 : 0));
}

// The host folder's real path: a folder met again through a link is not
// searched again.
std::string RealFolder(WStringView folder) {
  auto host = platform::ResolveDevicePath(folder);
  if (!host) return {};
  std::error_code ec;
  auto real = std::filesystem::canonical(*host, ec);
  return ec ? std::string() : real.string();
}

void Search(const WString& folder, std::set<std::string>& seen, std::vector<RingFileEntry>& out) {
  std::string real = RealFolder(folder);
  if (real.empty() || !seen.insert(real).second) return;
  auto entries = platform::ListDeviceFolder(folder);
  if (!entries) return;
  for (const auto& e : *entries) {
    WString path = folder + u"\\" + e.name;
    if (e.folder) {
      Search(path, seen, out);
    } else if (EndsWith(e.name, u".wav")) {
      // Only a wave the ring can play is offered.
      if (LoadBellWave(path)) out.push_back({path, e.name, 0});
    } else if (EndsWith(e.name, u".mid")) {
      out.push_back({path, e.name, 1});
    }
  }
}

}  // namespace

std::vector<RingFileEntry> FindRingFiles(WStringView folder) {
  WString root(folder);
  while (!root.empty() && root.back() == u'\\') root.pop_back();
  std::set<std::string> seen;
  std::vector<RingFileEntry> out;
  Search(root, seen, out);
  return out;
}

CRingToneDlg::CRingToneDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) { AddDialerStrings(); }

CRingToneDlg::~CRingToneDlg() = default;

const RingFileEntry* CRingToneDlg::Chosen() const {
  return m_nChosen >= 0 && m_nChosen < static_cast<int>(m_entries.size()) ? &m_entries[m_nChosen] : nullptr;
}

bool CRingToneDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  MapControl(ui::CBN_SELCHANGE, kFileCombo, [this] { OnSelectionChange(); });
  WString folder;
  bool haveFolder = false;
  if (dRegKey::exists(kFilePathKey)) {
    dRegKey key(kFilePathKey);
    haveFolder = ReadRegString(key, kFilePathValue, folder);
  }
  if (haveFolder) m_entries = FindRingFiles(folder);
  // The built-in bell is always offered: a new user has no ring files yet.
  bool bellListed = false;
  for (const RingFileEntry& e : m_entries) bellListed = bellListed || platform::EqualsNoCase(e.fullPath, kDefaultBell);
  if (!bellListed && LoadBellWave(kDefaultBell)) {
    WStringView bell(kDefaultBell);
    m_entries.push_back({WString(bell), WString(bell.substr(bell.rfind(u'\\') + 1)), 0});
  }
  if (!haveFolder && m_entries.empty()) return true;
  if (ui::Window* location = GetDlgItem(kLocation)) {
    location->ShowWindow(ui::SW_HIDE);
    ui::Rect r = ScreenToClient(location->GetWindowRect());
    m_button = std::make_unique<CBellPlayButton>(this);
    m_button->Create(u"BellPlay", ui::WS_CHILD | ui::WS_VISIBLE,
                     ui::Rect::FromSize(r.left, r.top, m_button->FaceWidth(), m_button->FaceHeight()), this,
                     CBellPlayButton::kWindowId);
    m_button->SetWindowPos(ui::HWND_TOP, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
  }
  auto* combo = GetDlgItemAs<ui::ComboBox>(kFileCombo);
  if (!combo) return true;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    int at = combo->AddString(WithoutExtension(m_entries[i].fileName));
    if (at >= 0) combo->SetItemData(at, i);
  }
  if (combo->GetCount() == 0) return true;
  // The current ring by its full path, else by its name, else the first.
  WString current = ReadBellSetting();
  int pick = -1;
  for (int i = 0; i < combo->GetCount() && pick < 0; ++i)
    if (platform::EqualsNoCase(m_entries[combo->GetItemData(i)].fullPath, current)) pick = i;
  if (pick < 0 && !current.empty()) {
    size_t slash = current.rfind(u'\\');
    WString name = WithoutExtension(slash == WString::npos ? WStringView(current) : WStringView(current).substr(slash + 1));
    for (int i = 0; i < combo->GetCount() && pick < 0; ++i)
      if (platform::EqualsNoCase(combo->GetLBText(i), name)) pick = i;
  }
  combo->SetCurSel(pick < 0 ? 0 : pick);
  OnSelectionChange();
  return true;
}

void CRingToneDlg::OnSelectionChange() {
  auto* combo = GetDlgItemAs<ui::ComboBox>(kFileCombo);
  int sel = combo ? combo->GetCurSel() : -1;
  m_nChosen = sel >= 0 ? static_cast<int>(combo->GetItemData(sel)) : -1;
  if (m_button) m_button->SetFile(Chosen() ? WStringView(Chosen()->fullPath) : WStringView());
}

void CRingToneDlg::StopPlayers() {
  if (m_button) m_button->StopAll();
}

void CRingToneDlg::OnOK() {
  StopPlayers();
  // Nothing to choose (no folder, no files): the ring stays as it was.
  if (const RingFileEntry* chosen = Chosen()) {
    dRegKey key(kBellKey);
    key.setString(kBellValue, chosen->fullPath.c_str());
  }
  if (theUiHelper) theUiHelper->HideSip(this);
  EndDialog(ui::IDOK);
}

void CRingToneDlg::OnCancel() {
  StopPlayers();
  ui::Dialog::OnCancel();
}

void CRingToneDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (theUiHelper) theUiHelper->CheckExternalRequest(this);
}
