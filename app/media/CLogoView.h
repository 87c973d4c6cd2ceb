#pragma once
// The logo page: the picture files of one folder as thumbnails; new and
// edit through the Edit Logo dialog, delete, convert to a logo kind, send
// by SMS, upload to and download from the phone, sorting, and copy, cut,
// paste and rename through the file clipboard.
#include <cstdint>
#include <memory>

#include "app/media/CFolderPageView.h"
#include "app/media/CPictureList.h"

class CLogoPicture;

class CLogoView : public CFolderPageView, public IPictureListOwner {
 public:
  static constexpr uint32_t kTreeId = 1008;
  static constexpr uint32_t kListId = 1009;
  static constexpr uint32_t kMenuId = 183;
  static constexpr uint32_t kToolBarBitmap = 211;

  // Command ids of the page's own menu items (the rest are the folder
  // pages').
  static constexpr uint32_t kConvert = 33085;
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
  void RefreshView() override;
  platform::WString RowPath(ui::ListControl& list, int row) override;

  // IPictureListOwner.
  void SetPictureToEdit(std::shared_ptr<CLogoPicture> picture) override { m_pictureToEdit = std::move(picture); }
  void OnPictureListActivated(CPictureList* list) override;
  void OnPictureRowsDropped(CPictureList*) override { ShowCount(); }

  // The Edit Logo dialog on a picture: 1 after a save, 2 otherwise (tests
  // stand in for the dialogs here).
  virtual int RunEditLogo(CLogoPicture* picture, bool isNew);
  // The Send logo dialog on a picture.
  virtual void RunSendLogo(CLogoPicture* picture);

  // CFolderPageView.
  void OnNew() override;
  void OnEdit() override;
  void OnDelete() override;
  void OnSendTo() override;
  void OnUpload() override;
  void OnDownload() override;
  void OnConvert();
  void OnSort(int sort);

  CLogoFileList m_fileList;
  // 1 name ascending, 2 name descending, 3 date ascending, 4 date descending.
  int32_t m_nSort = 1;
  std::shared_ptr<CLogoPicture> m_pictureToEdit;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnSetFocus(ui::Window* old) override;

  // CFolderPageView.
  CStylusListCtrl& FileList() override { return m_fileList; }
  void AddPastedFiles(const std::vector<platform::WString>& paths) override;
  void TrackContextMenu(ui::Menu& menu, ui::Point screen) override;

 private:
  void MapCommands();
  bool CanSend();
  std::shared_ptr<CLogoPicture> FirstSelected() const;
  // The list keeps thumbnails only: a picture to work on is read whole
  // first. False, after saying so, when its file no longer loads.
  bool LoadWhole(CLogoPicture& picture);
};
