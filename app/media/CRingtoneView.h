#pragma once
// The ring-tone page: the ring-tone files of one folder with the selected
// melody's information strip and play button; new and edit through the
// Ring Tone editor, delete, send by SMS, upload to and download from the
// phone, and copy, cut, paste and rename through the file clipboard.
#include <cstdint>

#include "app/media/CFolderPageView.h"
#include "app/media/CRingtoneInfoWnd.h"
#include "app/media/CRingtoneListBase.h"

class CRingtoneView : public CFolderPageView {
 public:
  static constexpr uint32_t kTreeId = 1010;
  static constexpr uint32_t kListId = 1011;
  static constexpr uint32_t kInfoId = 1012;
  static constexpr uint32_t kMenuId = 191;
  static constexpr uint32_t kToolBarBitmap = 213;
  static constexpr int kInfoHeight = 30;

  CRingtoneView();
  ~CRingtoneView() override;

  static CPageView* CreatePage();
  static const char16_t* GetLoadName() { return u"Load2"; }

  // CPageView.
  bool IsBusy() override { return m_bPlaying != 0; }
  void AttachFrameServices(IFrameServices* services) override;
  void RefreshView() override;

  // A row of list was double-tapped or activated: Edit on that list.
  void OnListActivated(CRingtoneListBase* list);

  // CFolderPageView.
  void OnNew() override;
  void OnEdit() override;
  void OnDelete() override;
  void OnSendTo() override;
  void OnUpload() override;
  void OnDownload() override;
  void OnCopy(bool cut) override;

  CRingtoneFileList m_fileList;
  CRingtoneInfoWnd m_info;
  int32_t m_bPlaying = 0;
  CRingtoneListBase* m_pActiveList = nullptr;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;

  // CFolderPageView.
  CStylusListCtrl& FileList() override { return m_fileList; }
  void AddPastedFiles(const std::vector<platform::WString>& paths) override;
  void TrackContextMenu(ui::Menu& menu, ui::Point screen) override;

 private:
  void MapCommands();
  void RunEditor(CMelody* melody, platform::WStringView path, bool isNew);
  bool LoadSelected(CMelody& melody);
  // The box with the text of id after the first selected file did not load,
  // naming that file.
  void TellUnreadableSelected(int id);
};
