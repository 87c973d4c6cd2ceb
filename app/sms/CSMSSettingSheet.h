#pragma once
// The message settings sheet of the message page: service centre, validity
// and delivery reports; receive mode; number clean-up when sending; the
// message data file, name look-up and signature. The pages only edit what
// the page hands in; the page saves and applies it when the user says so.
#include <cstdint>

#include "platform/core/Text.h"
#include "platform/ui/PropertySheet.h"

class CSmsSettings;

// A page of the sheet: leaving it and the sheet's OK read its controls
// back into its values; false keeps the page shown.
class CSettingPageBase : public ui::PropertyPage {
 protected:
  using ui::PropertyPage::PropertyPage;
  virtual bool ReadBack() = 0;
  bool OnKillActive() override { return ReadBack(); }
  bool OnApply() override { return ReadBack(); }
};

class CSMSSettingPage : public CSettingPageBase {
 public:
  static constexpr uint32_t kDialogId = 179;
  enum : uint32_t {
    kCentreLabel = 1133, kCentreEdit = 1062, kReadButton = 1061, kValidityLabel = 1137, kValidityCombo = 1092,
    kDeliveryReport = 1057, kWriteButton = 1168, kOptionLabel = 1170, kOptionCombo = 1169,
  };
  CSMSSettingPage();
  static ui::Dialog* CreateObject();

  CSmsSettings* m_pSettings = nullptr;
  int32_t m_nValidity = 0;
  int32_t m_bDeliveryReport = 0;

 protected:
  bool OnInitDialog() override;
  bool ReadBack() override;

 private:
  void OnReadCentre();
  void OnWriteCentre();
};

class CReceivePage : public CSettingPageBase {
 public:
  static constexpr uint32_t kDialogId = 238;
  enum : uint32_t {
    kPostOffice = 1033, kPeek = 1034, kReloadAll = 1054, kPurgeDeleted = 1056, kAutoDownload = 1057, kGroup = 1018,
  };
  CReceivePage();
  static ui::Dialog* CreateObject();

  int32_t m_nReceiveMode = 1;
  int32_t m_bReloadAll = 0;
  int32_t m_bAutoDownload = 0;

 protected:
  bool OnInitDialog() override;
  bool ReadBack() override;

 private:
  void EnablePeekOptions(bool peek);
};

class CSendModePage : public CSettingPageBase {
 public:
  static constexpr uint32_t kDialogId = 253;
  static constexpr uint32_t kRemove0 = 1197;
  CSendModePage();
  static ui::Dialog* CreateObject();

  int32_t m_bRemove0 = 0;

 protected:
  bool OnInitDialog() override;
  bool ReadBack() override;
};

class CDataSettingPage : public CSettingPageBase {
 public:
  static constexpr uint32_t kDialogId = 239;
  enum : uint32_t {
    kPathLabel = 1138, kPathEdit = 1101, kBrowse = 1025, kLookUp = 1054, kSignatureOn = 1056, kSignatureEdit = 1020,
  };
  CDataSettingPage();
  static ui::Dialog* CreateObject();

  // The message file in use; m_dataPath starts as it and is the page's
  // choice afterwards.
  platform::WString m_currentPath;
  platform::WString m_dataPath;
  int32_t m_bSignature = 0;
  int32_t m_bFindInContacts = 1;
  platform::WString m_signature;

  // A new message data path: a device path of a ".smf" file in a folder
  // that exists.
  static bool IsMessageFilePath(platform::WStringView path);
  bool PathChanged() const;

 protected:
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool ReadBack() override;

 private:
  void OnBrowse();
  // A path the user has agreed may replace an existing file.
  platform::WString m_confirmedPath;
};

class CSMSSettingSheet : public ui::PropertySheet {
 public:
  explicit CSMSSettingSheet(ui::Window* owner);

  CSMSSettingPage m_general;
  CReceivePage m_receive;
  CSendModePage m_send;
  CDataSettingPage m_data;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
};
