#pragma once
// The ring-tone lists: the page's list of the files of a folder and the
// download dialog's list of melodies read from the phone. Rows carry the
// file's full path or a melody object, owned by the list; a row that
// becomes selected shows its melody in the list's information strip.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/common/CMelody.h"
#include "app/shell/CStylusListCtrl.h"
#include "platform/core/Text.h"

class CRingtoneInfoWnd;
class CRingtoneView;

class CRingtoneListBase : public CStylusListCtrl {
 public:
  static constexpr uint32_t kTypeImages = 186;
  static constexpr int kTypeImageWidth = 12;

  explicit CRingtoneListBase(bool objects);
  ~CRingtoneListBase() override;

  // Image by file type: 0 "rt", 1 "mid", 2 "imy", 3 "emy"; -1 for none of them.
  static int TypeOfPath(platform::WStringView path);

  // The melody of a row: its object, else its file loaded into scratch;
  // null when the file does not load.
  const CMelody* MelodyOfRow(int row, CMelody& scratch);
  CMelody* ObjectOfRow(int row) const;
  platform::WString PathOfRow(int row) const;
  // Shows the selected row's melody in the strip (cleared when there is
  // none, or its file no longer loads).
  void ShowSelectedInfo();

  void SetInfoWnd(CRingtoneInfoWnd* info) { m_pInfo = info; }
  void SetPage(CRingtoneView* page) { m_pPage = page; }
  bool HoldsObjects() const { return m_bObjects != 0; }

  int32_t m_bObjects;
  CRingtoneInfoWnd* m_pInfo = nullptr;
  CRingtoneView* m_pPage = nullptr;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  // Row data the list owns: a path, or a melody.
  uintptr_t KeepPath(platform::WStringView path);
  uintptr_t KeepMelody(std::unique_ptr<CMelody> melody);
  void ForgetRows();

 private:
  void OnRowActivated();
  std::vector<std::unique_ptr<char16_t[]>> m_paths;
  std::vector<std::unique_ptr<CMelody>> m_melodies;
};

// The page's list: the ring-tone files of one folder, sortable by name or
// by date.
class CRingtoneFileList : public CRingtoneListBase {
 public:
  static constexpr uint32_t kHeaderImages = 159;
  static constexpr int kHeaderImageWidth = 14;

  CRingtoneFileList();
  bool CreateFileList(const ui::Rect& rect, ui::Window* parent, uint32_t id);

  void Fill(platform::WStringView folder);
  // True when the file became a row.
  bool AddFileRow(platform::WStringView path, int row);
  void Sort();
  // A tap on a column header.
  void OnColumnClick(int column);
  // <0 when a comes first, by the sort state's column and order.
  int Compare(platform::WStringView a, platform::WStringView b) const;

  int32_t m_nSortColumn = -1;
  int32_t m_bAscending = 1;
};

// The download dialog's list: melodies read from the phone.
class CRingtoneDownloadList : public CRingtoneListBase {
 public:
  CRingtoneDownloadList();
  bool CreateDownloadList(const ui::Rect& rect, ui::Window* parent, uint32_t id);
  int AddMelody(std::unique_ptr<CMelody> melody);
};
