#pragma once
// The "Icon Download" dialog: reads every logo of the phone one by one into
// a thumbnail list, from which one or all are saved as BMP files. The
// dialog shows before the phone is asked; the whole download runs on the
// dialog's thread.
#include <cstdint>

#include "app/media/CPictureList.h"
#include "platform/ui/Dialog.h"

class CPageView;
class CPhoneLink;

class CIconDownloadDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 305;
  static constexpr uint32_t kStatus = 1242;
  static constexpr uint32_t kListPlace = 1055;
  static constexpr uint32_t kListId = 1115;
  static constexpr uint32_t kSave = 1142;
  static constexpr uint32_t kSaveAll = 1241;
  // The timer that starts the download once the dialog shows.
  static constexpr uint32_t kStartTimer = 1;
  static constexpr uint32_t kStartDelayMs = 500;
  // More logos than any phone holds: a larger count is not believed.
  static constexpr int kMaxLogos = 255;

  // page: its phone link and folder are used (may be null: no phone).
  explicit CIconDownloadDlg(CPageView* page, ui::Window* parent = nullptr);
  ~CIconDownloadDlg() override;

  void Download();
  void OnSave();
  void OnSaveAll();

  CPageView* m_pPage;
  CDownloadList m_list;
  int32_t m_bDownloaded = 0;
  platform::WString m_status;

 protected:
  bool OnInitDialog() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  void OnTimer(uint32_t id) override;

 private:
  void SetStatus(platform::WStringView status);
  CPhoneLink* Link() const;
};
