#pragma once
// The message list of one folder: a preview of each text, the other party
// (a name where one is known) and the date, sortable by column. A message
// counts as read once the user moves the selection off it. The list is
// virtual: a folder of thousands of messages is filled with their pointers,
// and only the rows drawn decode their text and look up their names.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/shell/CStylusListCtrl.h"
#include "driverapi/DriverTypes.h"
#include "platform/core/Clock.h"
#include "platform/core/Text.h"
#include "platform/gdi/ImageList.h"
#include "platform/ui/Styles.h"

class CSmsMessage;
class CSmsStore;

// What the list asks of its page.
class ISmsListOwner {
 public:
  virtual ~ISmsListOwner() = default;
  // Before a fill: the name look-up may start afresh.
  virtual void PrepareNames() = 0;
  // The name for a number; false (name untouched) when none is known.
  virtual bool FindName(const char16_t* number, platform::WString& name) = 0;
  // Header and viewer show message (null: none).
  virtual void ShowMessage(CSmsMessage* message) = 0;
  // A row was activated (double tap, Enter).
  virtual void OnActivateRow() = 0;
};

class CSMSListCtrl : public CStylusListCtrl {
 public:
  static constexpr uint32_t kId = 1005;
  static constexpr int kPreviewChars = 10;

  static constexpr uint32_t kStyle = kListStyle | ui::LVS_OWNERDATA;

  CSMSListCtrl();

  // The list follows the store's removals from here on.
  void SetOwner(ISmsListOwner* owner, CSmsStore* store);
  // After creation: full-row selection, the first columns, the images.
  void Initialize();
  void Fill(int folder);
  // Sorts by the chosen column and direction, else newest first.
  void Resort();
  // A header tap: the first sorts ascending, another on it turns it round.
  void OnColumnClick(int column);
  std::vector<CSmsMessage*> SelectedMessages() const;
  CSmsMessage* MessageAt(int row) const;
  int Folder() const { return m_nFolder; }
  int SortColumn() const { return m_nSortColumn; }
  bool SortAscending() const { return m_bAscending != 0; }

  // The rules of the columns (also for the page's header).
  static platform::WString Preview(const char16_t* text);
  // The message's text as the page shows it: a message that did not decode
  // is named as such before its raw data.
  static platform::WString ShownText(CSmsMessage& message);
  // hh:mm for a message of today, else mm/dd.
  static platform::WString DateText(const SmsTimeStamp& t, const platform::LocalTime& now);
  // The number a row shows: the destination in the Outbox and Sent, else
  // the other party.
  static platform::WString ShownNumber(const CSmsMessage& message, int folder);
  // The number column 1 sorts by: each message's own party (the
  // destination in 300, 500 and 550, the other party where it has none).
  static platform::WString SortNumber(const CSmsMessage& message, int folder);
  static int Compare(CSmsMessage& a, CSmsMessage& b, int column, int folder);

  // Set by the page while it deletes rows: selection changes are muted.
  int32_t m_bDeleting = 0;

 private:
  // The rows in the order of the sort column; gives where each came from.
  std::vector<int> SortRows();
  struct Row {
    // Null once the store freed it.
    CSmsMessage* message = nullptr;
    // As filled: a job's worker may restamp the message meanwhile.
    SmsTimeStamp stamp{};
    // What the row showed when first drawn, kept as an ordinary list row
    // keeps its texts until the next fill. Only drawn rows hold texts (null
    // until then), so a folder of thousands fills small rows.
    int image = -1;
    // New when filled: the fill selects the first new row without going
    // back to the messages.
    bool wasNew = false;
    std::unique_ptr<std::array<platform::WString, 3>> texts;
  };
  void OnItemChanged(const ui::NMLISTVIEW& change);
  void OnGetDispInfo(ui::LVITEM& item);
  void OnMessageRemoved(const CSmsMessage* message);
  void Draw(Row& row);

  ISmsListOwner* m_pOwner = nullptr;
  std::vector<Row> m_rows;
  // Rows by message, built at the first removal after a fill or sort.
  std::unordered_map<const CSmsMessage*, size_t> m_rowOf;
  bool m_bParty = false;
  platform::LocalTime m_filledAt{};
  CSmsStore* m_pStore = nullptr;
  int32_t m_nFolder = 400;
  int32_t m_nSortColumn = -1;
  int32_t m_bAscending = 1;
  int32_t m_bSortedOnce = 0;
  gdi::ImageList m_rowImages;
  gdi::ImageList m_headerImages;
};
