#pragma once
// The RingTone dialog (281): the ".wav" and ".mid" files under the dialer's
// file folder in a combo box, a play/stop button to try the chosen one,
// and OK that makes it the ring.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/Dialog.h"

class CBellPlayButton;

struct RingFileEntry {
  platform::WString fullPath;
  platform::WString fileName;
  int32_t kind = 0;  // 0 wave, 1 melody
};

// The ring-tone files under a device folder, depth first; a folder reached
// twice (a link back to a parent) is searched once.
std::vector<RingFileEntry> FindRingFiles(platform::WStringView folder);

class CRingToneDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 281;
  static constexpr uint32_t kMenuCommand = 33071;
  static constexpr uint32_t kFileCombo = 1221, kLocation = 1222, kGroup = 1223;

  explicit CRingToneDlg(ui::Window* parent = nullptr);
  ~CRingToneDlg() override;

  const std::vector<RingFileEntry>& Entries() const { return m_entries; }
  // The entry OK would store, or null.
  const RingFileEntry* Chosen() const;
  CBellPlayButton* PlayButton() const { return m_button.get(); }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void OnSelectionChange();
  void StopPlayers();

  std::vector<RingFileEntry> m_entries;
  int m_nChosen = -1;
  std::unique_ptr<CBellPlayButton> m_button;
};
