#pragma once
// The "Download" dialog: reads every ring tone of the phone into a list,
// plays them from its information strip and saves one or all as MIDI
// files.
#include <atomic>
#include <cstdint>

#include "app/media/CRingtoneInfoWnd.h"
#include "app/media/CRingtoneListBase.h"
#include "platform/ui/Dialog.h"

class CPageView;
class CPhoneLink;

class CRingtoneDownloadDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 306;
  static constexpr uint32_t kSaveAll = 1243;
  static constexpr uint32_t kSave = 1142;
  static constexpr uint32_t kStripPlace = 1006;
  static constexpr uint32_t kStatus = 1244;
  static constexpr uint32_t kListPlace = 1055;
  static constexpr uint32_t kListId = 1116;
  static constexpr uint32_t kStripId = 1117;
  // The timer that starts the download once the dialog shows.
  static constexpr uint32_t kStartTimer = 1;
  static constexpr uint32_t kStartDelayMs = 500;
  // More ring tones than any phone holds: a larger count is not believed.
  static constexpr int kMaxRingtones = 255;

  // page: its phone link and folder are used (may be null: no phone).
  explicit CRingtoneDownloadDlg(CPageView* page, ui::Window* parent = nullptr);
  ~CRingtoneDownloadDlg() override;

  void Download();
  void OnSave();
  void OnSaveAll();

  CPageView* m_pPage;
  platform::WString m_status;
  CRingtoneDownloadList m_list;
  CRingtoneInfoWnd m_info;
  int32_t m_bDownloaded = 0;

 protected:
  bool OnInitDialog() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  void OnTimer(uint32_t id) override;

 private:
  void SetStatus(platform::WStringView text);
  CPhoneLink* Link() const;
};
