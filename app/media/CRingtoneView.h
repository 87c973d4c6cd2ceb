#pragma once
// The ring-tone page: the ring-tone files of one folder with the selected
// melody's information strip and play button; new and edit through the
// Ring Tone editor, delete, send by SMS, upload to and download from the
// phone, and copy, cut, paste and rename through the file clipboard.
#include <cstdint>

#include "app/media/CRingtoneInfoWnd.h"
#include "app/media/CRingtoneListBase.h"
#include "app/shell/CDocFolderTree.h"
#include "app/shell/CPageView.h"

class CRingtoneView : public CPageView {
 public:
  static constexpr uint32_t kTreeId = 1010;
  static constexpr uint32_t kListId = 1011;
  static constexpr uint32_t kInfoId = 1012;
  static constexpr uint32_t kMenuId = 191;
  static constexpr uint32_t kToolBarBitmap = 213;
  static constexpr int kInfoHeight = 30;
  static constexpr const char16_t* kStartFolder = u"\\My Documents\\";
  static constexpr const char16_t* kFolderValue = u"LastSelectedFile";

  // Command ids of the page's menu.
  static constexpr uint32_t kNew = 32778;
  static constexpr uint32_t kEdit = 32780;
  static constexpr uint32_t kDelete = 32779;
  static constexpr uint32_t kSendTo = 33033;
  static constexpr uint32_t kUpload = 32908;
  static constexpr uint32_t kDownload = 33081;
  static constexpr uint32_t kCopy = 32943;
  static constexpr uint32_t kCut = 32944;
  static constexpr uint32_t kPaste = 32945;
  static constexpr uint32_t kRename = 32946;

  CRingtoneView();
  ~CRingtoneView() override;

  static CPageView* CreatePage();
  static const char16_t* GetLoadName() { return u"Load2"; }

  // CPageView.
  bool IsBusy() override { return m_bPlaying != 0; }
  void AttachFrameServices(IFrameServices* services) override;
  void LoadViewSettings() override;
  void SaveViewSettings() override;
  int GetSelectedCount() override;
  int GetItemCount() override;
  void MoveView(ui::Handle insertAfter, int x, int y, int width, int height, uint32_t flags) override;
  bool TakeFolderChange() override;
  void ShowPanes(int show) override;
  void ShowView(int show, bool refresh) override;
  void RefreshView() override;
  void GetTitleText(platform::WString& out) override;
  void DrawTitleBar(gdi::DC& dc, platform::WString& text, const gdi::Brush& background) override;

  // A row of list was double-tapped or activated: Edit on that list.
  void OnListActivated(CRingtoneListBase* list);

  void OnNew();
  void OnEdit();
  void OnDelete();
  void OnSendTo();
  void OnUpload();
  void OnDownload();
  void OnCopy(bool cut);
  void OnPaste();
  void OnRename();

  CRingtoneFileList m_fileList;
  CRingtoneInfoWnd m_info;
  CDocFolderTree m_folderTree;
  platform::WString m_chosenFolder;
  int32_t m_bPlaying = 0;
  CRingtoneListBase* m_pActiveList = nullptr;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  bool OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) override;

 private:
  void MapCommands();
  void RunEditor(CMelody* melody, platform::WStringView path, bool isNew);
  bool LoadSelected(CMelody& melody);
  bool HasRow() { return m_fileList.IsAlive() && m_fileList.GetSelectedCount() > 0; }
  bool DataFileOpen() const { return m_pServices && m_pServices->IsDataFileOpen(); }
  void ShowCount();
  void ShowContextMenu(ui::Point screen);
};
