#pragma once
// The owner-drawn thumbnail lists of the logo side: the logo page's list of
// the picture files of a folder and the Icon Download dialog's list of
// pictures read from the phone. Each row's item data is its picture; the
// list owns the pictures of its rows and frees a picture when its row goes,
// while a holder that took a share (the picture being edited or uploaded)
// keeps it alive through the refill that follows.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/media/CThumbnailLoader.h"
#include "app/shell/CStylusListCtrl.h"
#include "platform/core/Text.h"

class CLogoPicture;
class CPageView;
class CPictureList;

// What a picture list asks of the page that owns it.
class IPictureListOwner {
 public:
  // A double-tap: the picture to edit next, then the page's Edit.
  virtual void SetPictureToEdit(std::shared_ptr<CLogoPicture> picture) = 0;
  virtual void OnPictureListActivated(CPictureList* list) = 0;
  // Rows went by themselves: files whose pictures turned out not to load.
  virtual void OnPictureRowsDropped(CPictureList*) {}

 protected:
  ~IPictureListOwner() = default;
};

class CPictureList : public CStylusListCtrl {
 public:
  static constexpr uint32_t kRowImages = 185;
  static constexpr int kRowImageWidth = 12;
  static constexpr int kThumbLeft = 2;
  static constexpr int kThumbRight = 103;
  static constexpr int kPageColumnWidth = 225;
  // Posted by the thumbnail workers when thumbnails wait to be taken.
  static constexpr uint32_t kThumbnailsMessage = ui::WM_USER + 790;
  static constexpr uint32_t kListStyle =
      ui::WS_CHILD | ui::WS_VISIBLE | ui::LVS_REPORT | ui::LVS_NOCOLUMNHEADER | ui::LVS_OWNERDRAWFIXED |
      ui::LVS_SHOWSELALWAYS;

  CPictureList();
  ~CPictureList() override;

  // columnWidth < 0: the client width less the scroll bar's and 2.
  bool CreateList(const ui::Rect& rect, ui::Window* parent, uint32_t id, int columnWidth);

  // Inserts a row of text for the picture and takes it; the row's index,
  // -1 when no row was made (the picture is then freed). A picture read
  // by LoadInfo gets its thumbnail decoded off this thread; should its file
  // then not load, its row goes.
  int AddPictureRow(int row, platform::WStringView text, std::unique_ptr<CLogoPicture> picture);
  CLogoPicture* PictureOfRow(int row) const;
  // A share of a row's picture that outlives the row.
  std::shared_ptr<CLogoPicture> SharePicture(int row) const;
  // All rows and their pictures go.
  void RemoveAllRows();
  size_t PictureCount() const { return m_pictures.size(); }
  // Rows whose thumbnails are still being decoded.
  size_t ThumbnailsPending() const { return m_waiting.size(); }

  // By the sort keys; equal keys keep the list's order.
  void Sort();
  int Compare(const CLogoPicture& a, const CLogoPicture& b) const;

  void SetOwner(IPictureListOwner* owner) { m_pOwner = owner; }

  int32_t m_bByDate = 0;
  int32_t m_bAscending = 1;
  IPictureListOwner* m_pOwner = nullptr;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void DrawItem(ui::DRAWITEMSTRUCT& dis) override;

 private:
  void OnRowActivated();
  void TakeThumbnails();
  void HurryVisibleRows();
  int RowOf(const CLogoPicture* picture) const;
  std::unordered_map<const CLogoPicture*, std::shared_ptr<CLogoPicture>> m_pictures;
  // Rows whose thumbnails are on their way, by ticket and by picture.
  std::unordered_map<uint64_t, CLogoPicture*> m_waiting;
  std::unordered_map<const CLogoPicture*, uint64_t> m_tickets;
  uint64_t m_nextTicket = 1;
  // The top row when the rows on screen were last put first.
  int m_hurriedTop = -1;
  CThumbnailLoader m_thumbnails;
};

// The logo page's list: the picture files of one folder.
class CLogoFileList : public CPictureList {
 public:
  // page: its pending Cut hides files from the list (may be null).
  void SetPage(CPageView* page) { m_pPage = page; }
  void Fill(platform::WStringView folder);
  // A picture file (".BMP", ".JPG", ".GIF", ".PNG") that loads becomes a
  // row at row.
  bool AddPicture(platform::WStringView path, int row);

 private:
  CPageView* m_pPage = nullptr;
};

// The Icon Download dialog's list: pictures read from the phone.
class CDownloadList : public CPictureList {};
