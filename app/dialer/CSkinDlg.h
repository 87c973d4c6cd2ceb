#pragma once
// The Skins dialog (294): the skins found below the dialer's file folder in
// a sorted combo, the chosen one's picture at half size with its notice,
// version and designer; OK makes it the dialer's skin. Items are told apart
// by the skin they stand for, not by their text, so two skins of one name
// in two folders can each be chosen.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/dialer/CDialerSkin.h"
#include "app/dialer/SkinFiles.h"
#include "platform/ui/Dialog.h"

class CSkinDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 294;
  static constexpr uint32_t kCombo = 1227, kNotice = 1228, kVersion = 1230, kDesigner = 1232;
  // The preview's place and scale.
  static constexpr int kPreviewX = 60, kPreviewY = 45;

  // skinsAvailable (the dialer window's flag, may be null) is cleared when
  // no skin file exists.
  explicit CSkinDlg(int32_t* skinsAvailable, ui::Window* parent = nullptr);

  const std::vector<SkinFileEntry>& Skins() const { return m_skins; }
  bool SkinsFound() const { return m_bSkinsFound != 0; }
  // The skin whose picture and labels show (empty when it did not load).
  const CDialerSkin& Preview() const { return *m_pPreview; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  // The skin of the combo's chosen item; -1 when none.
  int SelectedSkin() const;
  void ShowSkin(int index);
  void ShowBuiltInSkin();
  void ShowLabels();
  void OnSelChange();

  int32_t* m_pSkinsAvailable;
  int32_t m_bSkinsFound = 1;
  std::vector<SkinFileEntry> m_skins;
  std::unique_ptr<CDialerSkin> m_pPreview;
};
