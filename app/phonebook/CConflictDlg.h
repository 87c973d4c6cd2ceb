#pragma once
// The Conflict Resolving dialog (180): the handheld's and the phone's
// version of one entry side by side, the choice between them or skip, and
// "Apply to All" for the rest of the run.
#include <cstdint>

#include "platform/core/Text.h"
#include "platform/ui/Dialog.h"

class CPhonebookEntry;

// The text shown for one side, appended to out: "<Empty>" for none, else
// "ID=n" (and "<Deleted>"), the name (",first name") and each number with
// its kind.
void DescribeEntry(const CPhonebookEntry* entry, bool deleted, platform::WString& out);

class CConflictDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 180;
  static constexpr uint32_t kSelectLabel = 1006;
  static constexpr uint32_t kHandheldRadio = 1033, kPhoneRadio = 1035, kSkipRadio = 1034;
  static constexpr uint32_t kHandheldText = 1067, kPhoneText = 1063;
  static constexpr uint32_t kApplyToAll = 1054;
  static constexpr uint32_t kHandheldIcon = 161, kPhoneIcon = 162;

  explicit CConflictDlg(ui::Window* parent = nullptr);

  platform::WString m_handheld, m_phone;  // the two descriptions
  int m_nChoice = 0;                      // 0 handheld, 1 phone, 2 skip
  int m_bApplyToAll = 0;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::DataExchange& dx) override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
};
