#pragma once
// The "Send Ringtone" dialog: sends one melody as a ring-tone smart message
// to one or more recipients, in the Nokia or the Motorola form.
#include <cstdint>
#include <vector>

#include "app/common/CLastUsedNumbers.h"
#include "app/common/CNameNumberArray.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CMelody;
class CPageView;

class CRingtoneSendDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 255;
  static constexpr uint32_t kModelLabel = 1006;
  static constexpr uint32_t kModelList = 1185;
  static constexpr uint32_t kRecipients = 1207;
  static constexpr uint32_t kTo = 1142;

  // page: its frame services, phone link and phone prompt are used.
  CRingtoneSendDlg(CPageView* page, CMelody* melody, ui::Window* parent = nullptr);

  // The recipients from the combo's text (unless the picker set it).
  void CollectRecipients();
  void OnTo();

  CPageView* m_pPage;
  CMelody* m_pMelody;
  CLastUsedNumbers m_lastUsed;
  CNameNumberArray m_recipients;
  int32_t m_bPickerSet = 0;
  // Numbers that got the ring tone already: a retry after a failure sends
  // only to the others.
  std::vector<platform::WString> m_reached;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  ui::ComboBox* Recipients() const { return GetDlgItemAs<ui::ComboBox>(kRecipients); }
  bool WasReached(platform::WStringView number) const;
};
