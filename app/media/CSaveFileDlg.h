#pragma once
// The "Save File" question of the ring-tone and logo editors: Save, Save
// as..., Don't Save or Cancel; the dialog ends with the id of the button.
#include <cstdint>

#include "platform/ui/Dialog.h"

class CSaveFileDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 203;
  static constexpr uint32_t kLogoQuestion = 1095;
  static constexpr uint32_t kRingtoneQuestion = 1096;
  static constexpr uint32_t kSave = 1078;
  static constexpr uint32_t kSaveAs = 1079;
  static constexpr uint32_t kDontSave = 1080;

  explicit CSaveFileDlg(bool ringtone, ui::Window* parent = nullptr);

 protected:
  bool OnInitDialog() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  int32_t m_bRingtone;
};
