#include "phone/CCommSettingsDlg.h"

#include <cstring>
#include <iterator>

#include "drivers/core/dRegKey.h"
#include "phone/CAdvancedCommDlg.h"
#include "phone/DorsanDialogs.h"
#include "phone/ModelProfile.h"
#include "phone/PortDiscovery.h"
#include "platform/core/SerialPort.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr char16_t kDefaultBluetoothPort[] = u"BTC1:";
constexpr char16_t kLinkOnDemandKey[] = u"SOFTWARE\\Kelto\\Dorsan";
constexpr const char16_t* kSpeeds[] = {u"2400", u"4800", u"9600", u"19200", u"38400", u"57600", u"115200"};

const ui::DialogItem kItems[] = {
    ui::DlgGroupBox(1000, u"Connection", 4, 0, 132, 60),
    ui::DlgCombo(CCommSettingsDlg::kConnectionId, 10, 11, 120, 60),
    ui::DlgLabel(1002, u"Port:", 10, 29, 30, 10),
    // Editable: any device path can be typed in.
    ui::DlgCombo(CCommSettingsDlg::kPortId, 42, 27, 88, 80, ui::CBS_DROPDOWN | ui::CBS_AUTOHSCROLL),
    ui::DlgLabel(1004, u"Speed:", 10, 45, 30, 10),
    ui::DlgCombo(CCommSettingsDlg::kSpeedId, 42, 43, 47, 80),
    ui::DlgButton(CCommSettingsDlg::kAdvancedId, u"Advanced...", 91, 43, 39, 13),
    ui::DlgGroupBox(1006, u"Phone Settings", 4, 62, 132, 74),
    ui::DlgLabel(1007, u"Model:", 10, 75, 30, 10),
    ui::DlgCombo(CCommSettingsDlg::kModelId, 42, 73, 88, 90, ui::CBS_DROPDOWNLIST | ui::CBS_SORT),
    ui::DlgLabel(CCommSettingsDlg::kDescriptionId, u"", 10, 89, 120, 44),
    ui::Hidden(ui::DlgCheckBox(CCommSettingsDlg::kUnicodeId, u"Unicode Phonebook", 10, 122, 120, 10)),
    ui::DlgDefButton(ui::IDOK, u"OK", 24, 139, 44, 14),
    ui::DlgButton(ui::IDCANCEL, u"Cancel", 72, 139, 44, 14),
};
const ui::DialogTemplate kTemplate{CCommSettingsDlg::kDialogId, u"Communication Settings", 140, 156, u"Tahoma", 8,
                                   ui::WS_POPUP, kItems};

constexpr char16_t kInfraredMissing[] = u" (not available on Linux)";

bool RegistryLinkOnDemand() {
  uint32_t value = 0;
  dRegKey(kLinkOnDemandKey).getDword(u"LinkOnDemand", &value);
  return value == 1;
}

class ModelComboAdapter final : public IModelCombo {
 public:
  explicit ModelComboAdapter(ui::ComboBox& combo) : m_combo(combo) {}
  int AddString(WStringView text) override { return m_combo.AddString(text); }
  void SetItemData(int index, intptr_t data) override { m_combo.SetItemData(index, static_cast<uintptr_t>(data)); }

 private:
  ui::ComboBox& m_combo;
};

int FindItemData(const ui::ComboBox& combo, uintptr_t data) {
  for (int i = 0; i < combo.GetCount(); ++i)
    if (combo.GetItemData(i) == data) return i;
  return -1;
}

// Port names the settings record cannot hold are not offered: a cut name
// would name another port.
void AddPort(ui::ComboBox& combo, WStringView name) {
  if (name.empty() || name.size() >= kPortNameUnits || combo.FindStringExact(-1, name) >= 0) return;
  combo.AddString(name);
}

// What a failed connection test adds to text 3: the port and why.
WString FailureDetail(int link, WStringView port) {
  if (link == CCommSettingsDlg::kInfrared) return u"\n\n" + DialogText(5) + kInfraredMissing + u".";
  if (std::string note = platform::PortOpenFailureNote(); !note.empty()) return platform::Utf8ToUtf16(note);
  return u"\n\nNo answer from the phone on " + WString(port) + u".";
}

}  // namespace

CCommSettingsDlg::CCommSettingsDlg(CConnectionManagerImpl& manager, PhoneProfile& working, int modelMayChange)
    : ui::Dialog(kTemplate), m_manager(manager), m_working(working), m_modelMayChange(modelMayChange) {
  MapControl(ui::CBN_SELCHANGE, kConnectionId, [this] { OnConnectionChange(); });
  MapControl(ui::CBN_SELCHANGE, kModelId, [this] { ShowModelDescription(); });
  MapCommand(kAdvancedId, [this] { OnAdvanced(); });
}

int CCommSettingsDlg::Run(CConnectionManagerImpl& manager, PhoneProfile& working, int modelMayChange) {
  CCommSettingsDlg dlg(manager, working, modelMayChange);
  return dlg.DoModal() == ui::IDOK ? 1 : 0;
}

bool CCommSettingsDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  WindowTextSink sink(*this);
  DialogTextStore().LoadDialogTexts(kTextBlockId, sink);

  auto* connection = GetDlgItemAs<ui::ComboBox>(kConnectionId);
  auto* speed = GetDlgItemAs<ui::ComboBox>(kSpeedId);
  auto* model = GetDlgItemAs<ui::ComboBox>(kModelId);
  if (!connection || !speed || !model) return true;

  PortDiscovery::Discover();
  connection->SetItemData(connection->AddString(DialogText(4)), kSerial);
  connection->SetItemData(connection->AddString(DialogText(5) + kInfraredMissing), kInfrared);
  if (PortDiscovery::Results().portCount > 0) connection->SetItemData(connection->AddString(DialogText(6)), kBluetooth);
  int link = kSerial;
  if (m_working.ConnectionType == CONNECTION_IRCOMM || m_working.ConnectionType == CONNECTION_IR_FBUS)
    link = kInfrared;
  else if (m_working.ConnectionType == CONNECTION_BLUETOOTH)
    link = kBluetooth;
  connection->SetCurSel(FindItemData(*connection, static_cast<uintptr_t>(link)));

  for (const char16_t* s : kSpeeds) speed->AddString(s);
  speed->SetCurSel(m_working.BaudIndex < std::size(kSpeeds) ? m_working.BaudIndex : -1);
  FillPortCombo(SelectedLink());

  SetDlgItemText(kDescriptionId, u"");
  ModelComboAdapter adapter(*model);
  DialogHost().fillModelCombo(adapter);
  int current = FindItemData(*model, static_cast<uintptr_t>(static_cast<uint32_t>(m_working.ProfileID)));
  model->SetCurSel(current >= 0 ? current : 0);
  ShowModelDescription();
  if (!m_modelMayChange) model->EnableWindow(false);

  EnableLinkControls(SelectedLink());
  return true;
}

int CCommSettingsDlg::SelectedLink() const {
  auto* connection = GetDlgItemAs<ui::ComboBox>(kConnectionId);
  int selected = connection ? connection->GetCurSel() : ui::CB_ERR;
  return selected >= 0 ? static_cast<int>(connection->GetItemData(selected)) : -1;
}

void CCommSettingsDlg::EnableLinkControls(int link) {
  bool enable = link != kInfrared;
  for (uint32_t id : {kPortId, kSpeedId, kAdvancedId})
    if (ui::Window* control = GetDlgItem(id)) control->EnableWindow(enable);
}

void CCommSettingsDlg::FillPortCombo(int link) {
  auto* port = GetDlgItemAs<ui::ComboBox>(kPortId);
  if (!port) return;
  port->ResetContent();
  WStringView current = ProfilePort(m_working);
  if (link == kSerial) {
    // The devices Linux has, by path, and the profile's own port even when
    // it is none of them (a pseudo-terminal); a "COMn:" of an older profile
    // shows as the device it names now.
    for (const WString& path : PortDiscovery::SerialDevicePaths()) AddPort(*port, path);
    WString shown = PortDiscovery::ShownPortPath(current);
    AddPort(*port, shown);
    int found = shown.empty() ? -1 : port->FindStringExact(-1, shown);
    port->SetCurSel(found >= 0 ? found : port->GetCount() > 0 ? 0 : -1);
  } else if (link == kBluetooth) {
    const DiscoveredPorts& found = PortDiscovery::Results();
    for (int i = 0; i < found.portCount; ++i) AddPort(*port, found.ports[i]);
    int selected = current.empty() ? -1 : port->FindStringExact(-1, current);
    if (selected < 0) {
      // The profile's port is gone: the first Bluetooth port at its speed.
      selected = port->FindStringExact(-1, kDefaultBluetoothPort);
      if (selected < 0) selected = port->GetCount() > 0 ? 0 : -1;
      if (auto* speed = GetDlgItemAs<ui::ComboBox>(kSpeedId)) speed->SetCurSel(kSpeed115200);
    }
    port->SetCurSel(selected);
  }
}

void CCommSettingsDlg::ShowModelDescription() {
  auto* model = GetDlgItemAs<ui::ComboBox>(kModelId);
  int selected = model ? model->GetCurSel() : ui::CB_ERR;
  if (selected < 0) return;
  char16_t description[kModelDescriptionUnits] = {};
  if (DialogHost().modelDescription(static_cast<int32_t>(model->GetItemData(selected)), description))
    SetDlgItemText(kDescriptionId, WStringView(description, platform::TextLength(description, kModelDescriptionUnits)));
}

void CCommSettingsDlg::OnConnectionChange() {
  int link = SelectedLink();
  EnableLinkControls(link);
  if (link != kInfrared) FillPortCombo(link);
}

void CCommSettingsDlg::OnAdvanced() {
  CAdvancedCommDlg advanced(m_working, this);
  advanced.DoModal();
}

bool CCommSettingsDlg::TakeSelections() {
  auto* speed = GetDlgItemAs<ui::ComboBox>(kSpeedId);
  auto* port = GetDlgItemAs<ui::ComboBox>(kPortId);
  auto* model = GetDlgItemAs<ui::ComboBox>(kModelId);
  if (!speed || !port || !model) return false;
  if (speed->GetCurSel() >= 0) m_working.BaudIndex = static_cast<uint8_t>(speed->GetCurSel());
  // The port box's text: the chosen item or what the user typed.
  WString chosen = port->GetWindowText();
  if (!chosen.empty() && !SetProfilePort(m_working, chosen)) {
    ui::MessageBox(this, u"The port name is too long: " + chosen, DialogText(7), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return false;
  }
  if (model->GetCurSel() >= 0) m_working.ProfileID = static_cast<int32_t>(model->GetItemData(model->GetCurSel()));

  if (!DialogHost().takeModelBlock(m_working)) return false;
  // A port field without its terminator (a damaged settings file) names no
  // port; cutting it could name another one.
  if (platform::TextLength(m_working.PortName, kPortNameUnits) >= kPortNameUnits)
    std::memset(m_working.PortName, 0, sizeof m_working.PortName);
  return true;
}

void CCommSettingsDlg::TakeConnectionType() {
  switch (SelectedLink()) {
    case kSerial:
      m_working.ConnectionType = CONNECTION_CABLE;
      m_working.LinkOnDemand = RegistryLinkOnDemand() ? 1 : 0;
      break;
    case kInfrared:
      // An FBUS model speaks its own infrared protocol.
      m_working.ConnectionType = m_working.Protocol != PROTOCOL_FBUS ? CONNECTION_IRCOMM : CONNECTION_IR_FBUS;
      m_working.LinkOnDemand = 1;
      break;
    case kBluetooth:
      m_working.ConnectionType = CONNECTION_BLUETOOTH;
      m_working.LinkOnDemand = RegistryLinkOnDemand() ? 1 : 0;
      break;
    default:  // no link chosen: the profile's stays
      break;
  }
}

int CCommSettingsDlg::Box(int textId, uint32_t type) {
  return ui::MessageBox(this, DialogText(textId), DialogText(7), type, static_cast<uint32_t>(textId));
}

void CCommSettingsDlg::OnOK() {
  if (!TakeSelections()) return;
  TakeConnectionType();
  if (Box(1, ui::MB_OKCANCEL | ui::MB_ICONINFORMATION) != ui::IDOK) return;
  int applied = 0;
  platform::ClearPortOpenFailure();
  {
    ui::WaitCursor wait;
    applied = DialogHost().apply(m_manager, m_working);
  }
  if (applied) {
    Box(2, ui::MB_OK | ui::MB_ICONINFORMATION);
    EndDialog(ui::IDOK);
  } else {
    ui::MessageBox(this, DialogText(3) + FailureDetail(SelectedLink(), ProfilePort(m_working)), DialogText(7),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION, 3u);
  }
}

bool CCommSettingsDlg::OnHelpInfo() {
  WString help;
  for (const PublishedPortName& p : PortDiscovery::PublishedNames()) {
    if (!help.empty()) help += u"\n";
    help += p.name + u"  " + p.device;
    if (!p.stableName.empty()) help += u"  " + p.stableName;
  }
  if (!help.empty()) ui::MessageBox(this, help, DialogText(7), ui::MB_OK | ui::MB_ICONINFORMATION);
  return true;
}
