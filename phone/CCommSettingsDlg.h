#pragma once
// The Communication Settings dialog: link, port, speed and phone model of a
// working profile. OK confirms with the user and tests the new settings
// through CConnectionManagerImpl::Apply; the dialog closes only when the
// phone answered, and a failed test leaves the previous settings in force.
//
// The framework's dialogs fill the portrait screen, so the portrait layout
// (102) is the one shown; its texts come from the block of its landscape
// twin (101) of the library's language file.
#include "driverapi/PhoneProfile.h"
#include "platform/ui/Dialog.h"

class CConnectionManagerImpl;

class CCommSettingsDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 102;
  static constexpr int kTextBlockId = 101;
  static constexpr uint32_t kConnectionId = 1001;
  static constexpr uint32_t kPortId = 1003;
  static constexpr uint32_t kSpeedId = 1005;
  static constexpr uint32_t kModelId = 1008;
  static constexpr uint32_t kUnicodeId = 1009;
  static constexpr uint32_t kDescriptionId = 1010;
  static constexpr uint32_t kAdvancedId = 1012;
  static constexpr int kSpeed115200 = 6;

  // Item data of the connection combo.
  enum Link : int { kSerial = 0, kInfrared = 1, kBluetooth = 2 };

  CCommSettingsDlg(CConnectionManagerImpl& manager, PhoneProfile& working, int modelMayChange);

  // What CConnectionManagerImpl runs for New and Edit: 1 when the dialog
  // ended with OK.
  static int Run(CConnectionManagerImpl& manager, PhoneProfile& working, int modelMayChange);

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  // Says which device each published port name stands for.
  bool OnHelpInfo() override;

 private:
  int SelectedLink() const;
  void EnableLinkControls(int link);
  void FillPortCombo(int link);
  void ShowModelDescription();
  void OnConnectionChange();
  void OnAdvanced();
  // Step 1 and 2 of OK: the selections and the model block into the
  // working profile; false when the dialog must stay open.
  bool TakeSelections();
  void TakeConnectionType();
  int Box(int textId, uint32_t type);

  CConnectionManagerImpl& m_manager;
  PhoneProfile& m_working;
  int m_modelMayChange;
};
