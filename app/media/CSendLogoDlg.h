#pragma once
// The "Send logo" dialog: sends one picture as a smart message to one or
// more recipients, as the operator logo of a chosen network or as a
// caller-group logo (a picture message when the picture is one).
#include <cstdint>
#include <vector>

#include "app/common/CLastUsedNumbers.h"
#include "app/common/CNameNumberArray.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CLogoPicture;
class CPageView;

class CSendLogoDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 254;
  static constexpr uint32_t kTo = 1142;
  static constexpr uint32_t kRecipients = 1207;
  static constexpr uint32_t kOperatorLogo = 1033;
  static constexpr uint32_t kCountryList = 1204;
  static constexpr uint32_t kNetworkList = 1205;
  static constexpr uint32_t kCallerGroup = 1034;
  static constexpr uint32_t kGroupList = 1206;

  // page: its frame services, phone link and phone prompt are used.
  CSendLogoDlg(CPageView* page, CLogoPicture* picture, ui::Window* parent = nullptr);

  // The recipients from the combo's text (unless "To..." set them).
  void CollectRecipients();
  void OnTo();
  void OnRadio();

  CPageView* m_pPage;
  CLogoPicture* m_pPicture;
  CNameNumberArray m_recipients;
  CLastUsedNumbers m_lastUsed;
  int32_t m_nRadio = 0;  // 0 operator logo, 1 caller group
  int32_t m_bPicked = 0;
  // Numbers that got the logo already: OK after a failure sends only to
  // the others.
  std::vector<platform::WString> m_reached;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  ui::ComboBox* Combo(uint32_t id) const { return GetDlgItemAs<ui::ComboBox>(id); }
  bool WasReached(platform::WStringView number) const;
};
