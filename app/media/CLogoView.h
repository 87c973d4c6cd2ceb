#pragma once
// The logo page: the picture files of one folder as thumbnails; new and
// edit through the Edit Logo dialog, delete, convert to a logo kind, send
// by SMS, upload to and download from the phone, sorting, and copy, cut,
// paste and rename through the file clipboard.
#include <cstdint>
#include <memory>

#include "app/media/CPictureList.h"
#include "app/shell/CDocFolderTree.h"
#include "app/shell/CPageView.h"

class CLogoPicture;

class CLogoView : public CPageView, public IPictureListOwner {
 public:
  static constexpr uint32_t kTreeId = 1008;
  static constexpr uint32_t kListId = 1009;
  static constexpr uint32_t kMenuId = 183;
  static constexpr uint32_t kToolBarBitmap = 211;
  static constexpr const char16_t* kStartFolder = u"\\My Documents\\";
  static constexpr const char16_t* kFolderValue = u"LastSelectedFile";

  // Command ids of the page's menu.
  static constexpr uint32_t kNew = 32778;
  static constexpr uint32_t kEdit = 32780;
  static constexpr uint32_t kDelete = 32779;
  static constexpr uint32_t kSendTo = 33033;
  static constexpr uint32_t kUpload = 32908;
  static constexpr uint32_t kDownload = 33081;
  static constexpr uint32_t kConvert = 33085;
  static constexpr uint32_t kCopy = 32943;
  static constexpr uint32_t kCut = 32944;
  static constexpr uint32_t kPaste = 32945;
  static constexpr uint32_t kRename = 32946;
  static constexpr uint32_t kSortNameAsc = 32947;
  static constexpr uint32_t kSortNameDes = 32948;
  static constexpr uint32_t kSortDateAsc = 33015;
  static constexpr uint32_t kSortDateDes = 33016;
  static constexpr uint32_t kRefreshIconView = 33077;

  CLogoView();
  ~CLogoView() override;

  static CPageView* CreatePage();
  static const char16_t* GetLoadName() { return u"Load3"; }

  // CPageView.
  bool IsBusy() override { return false; }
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
  platform::WString RowPath(ui::ListControl& list, int row) override;

  // IPictureListOwner.
  void SetPictureToEdit(std::shared_ptr<CLogoPicture> picture) override { m_pictureToEdit = std::move(picture); }
  void OnPictureListActivated(CPictureList* list) override;

  // The Edit Logo dialog on a picture: 1 after a save, 2 otherwise (tests
  // stand in for the dialogs here).
  virtual int RunEditLogo(CLogoPicture* picture, bool isNew);
  // The Send logo dialog on a picture.
  virtual void RunSendLogo(CLogoPicture* picture);

  void OnNew();
  void OnEdit();
  void OnDelete();
  void OnSendTo();
  void OnUpload();
  void OnDownload();
  void OnConvert();
  void OnCopy(bool cut);
  void OnPaste();
  void OnRename();
  void OnSort(int sort);

  CLogoFileList m_fileList;
  CDocFolderTree m_folderTree;
  platform::WString m_chosenFolder;
  // 1 name ascending, 2 name descending, 3 date ascending, 4 date descending.
  int32_t m_nSort = 1;
  std::shared_ptr<CLogoPicture> m_pictureToEdit;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnSetFocus(ui::Window* old) override;
  bool OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) override;

 private:
  void MapCommands();
  bool HasRow() { return m_fileList.IsAlive() && m_fileList.GetSelectedCount() > 0; }
  bool DataFileOpen() const { return m_pServices && m_pServices->IsDataFileOpen(); }
  bool CanSend();
  std::shared_ptr<CLogoPicture> FirstSelected() const;
  void ShowCount();
  void ShowContextMenu(ui::Point screen);
};
