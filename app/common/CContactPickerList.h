#pragma once
// The Pocket Outlook contacts as a list to pick from: one row per contact
// of a category with its display name and one of its numbers, check marks
// (or the selected row in single-choice mode), a per-contact choice of the
// number from a pop-up, type-ahead by initial and a search by text. The
// check marks are the list's one check state: what is ticked is what
// Collect hands out, and a reload clears them.
#include <cstdint>
#include <vector>

#include "platform/core/Text.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/ListControl.h"

class COutlookContact;
class CNameNumberArray;
namespace ui {
class Button;
}

class CContactPickerList : public ui::ListControl {
 public:
  enum ModeFlag : uint32_t {
    kVirtual = 1,          // rows drawn on demand
    kSingleChoice = 2,     // the selected row is the pick; no check images
    kNoHeader = 4,         // no column header; a tap anywhere in a row toggles its check
    kTapNumberToggles = 8  // a tap in the number column toggles instead of offering numbers
  };
  // Commands of the number pop-up.
  static constexpr uint32_t kBusinessItem = 1029, kFaxItem = 1030, kHomeItem = 1031, kMobileItem = 1032,
                            kPagerItem = 1033;

  CContactPickerList();
  ~CContactPickerList() override;

  bool Create(const ui::Rect& rect, ui::Window* parent, uint32_t id, uint32_t modes);
  // The "Select All" box kept in step with the marks (null: none).
  void SetSelectAllBox(ui::Button* box) { m_pSelectAll = box; }

  // The contacts of the category (empty: all), sorted by the name order;
  // every check mark cleared. False when the contacts cannot be opened (the
  // list is then empty).
  bool Load(platform::WStringView category);
  void CheckAll();
  void UncheckAll();
  // The picked list := the selected row's contact (single choice) or every
  // checked contact, in row order.
  void Collect();
  const std::vector<COutlookContact*>& Picked() const { return m_picked; }
  void ClearPicked() { m_picked.clear(); }
  // Appends (display name, number of its number kind) of every picked
  // contact that has that number; a contact without one is no recipient.
  void AppendPickedRecipients(CNameNumberArray& out) const;

  // Selects the first contact whose display name begins with the text
  // (without regard to case); false when none does.
  bool SearchText(platform::WStringView text);

  int GetContactCount() const { return m_nCount; }
  // Null outside 0 .. count - 1.
  COutlookContact* ContactAt(int row) const;
  bool IsChecked(int row) const;
  // As a tap on the row's check mark.
  void ToggleCheck(int row);
  bool AllChecked() const;
  int GetNameOrder() const { return m_nNameOrder; }
  uint32_t GetModes() const { return m_nModes; }

  // The shown name: first name (with the next name field) and last name
  // joined in the name order (0 first name first), with one blank when the
  // text is simple, without one otherwise; the company when both are empty.
  static platform::WString DisplayName(const COutlookContact& contact, int nameOrder);
  // The number of a kind (0 mobile, 1 home, 2 business, 3 fax, 4 pager).
  static const platform::WString& NumberOfKind(const COutlookContact& contact, int kind);

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnChar(uint32_t ch, uint32_t repeat, uint32_t flags) override;

 private:
  void OnClick(int row, int column, ui::Point point);
  void OfferNumbers(int row, ui::Point point);
  void GetDispInfo(ui::LVITEM& item);
  void ShowCheck(int row);
  void SyncSelectAll();
  void SelectOnly(int row);
  int FindPrefix(platform::WStringView prefix) const;

  std::vector<COutlookContact*> m_picked;
  ui::Button* m_pSelectAll = nullptr;
  int32_t m_nNameOrder = 0;
  gdi::ImageList m_images;
  int32_t m_nLastRow = -1;
  std::vector<uint8_t> m_checks;
  int32_t m_nCount = 0;
  uint32_t m_nModes = 0;
  platform::WString m_category;
  bool m_bLoaded = false;
};
