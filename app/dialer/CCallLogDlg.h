#pragma once
// The Call Log dialog (295): one of the three call lists at a time, newest
// first, with delete, call again, send a message and use the number.
#include <functional>
#include <vector>

#include "app/dialer/CCallLog.h"
#include "app/shell/CCeCommandBar2.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListControl.h"

class CDialerLine;

// The bar across the top: the list's icon, its title and the drop-down
// arrow; a tap asks the dialog for the type list.
class CCallTypeBar : public ui::Window {
 public:
  static constexpr uint32_t kId = 2011;
  void SetType(int type);
  int GetType() const { return m_nType; }

 protected:
  void OnPaint() override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;

 private:
  int m_nType = CALL_DIALLED;
};

// The three list titles with their icons, dropped under the bar; it goes
// away when it loses the focus.
class CCallTypeList : public ui::ListControl {
 public:
  static constexpr uint32_t kId = 2012;
  bool CreateList(ui::Window* parent);
  // Widest title plus 40, the rows' heights plus 5.
  ui::Size WantedSize() const;

 protected:
  void OnKillFocus(ui::Window* newWindow) override;
};

// The calls of one list, owner-drawn: the type's icon, then name and
// number over time and duration.
class CCallListCtrl : public ui::ListControl {
 public:
  static constexpr uint32_t kId = 2010;
  static constexpr int kRowHeight = 34;
  static constexpr int kNameLeft = 34, kNameWidth = 108, kNumberLeft = 143, kTextInset = 2;
  bool CreateList(const ui::Rect& rect, ui::Window* parent);
  // The rows' item data are indexes into list, of call type type.
  void SetRecords(const std::vector<CallLogRecord>* list, int type);
  // text cut to the characters that fit in width less three, then "...".
  static platform::WString CutToWidth(const gdi::DC& dc, const platform::WString& text, int width);

 protected:
  void DrawItem(ui::DRAWITEMSTRUCT& dis) override;

 private:
  const std::vector<CallLogRecord>* m_pList = nullptr;
  int m_nType = CALL_DIALLED;
};

class CCallLogDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 295;
  static constexpr uint32_t kCallList = CCallListCtrl::kId, kTypeList = CCallTypeList::kId;
  static constexpr uint32_t kEditMenu = 310;
  // Rows' icons (34 x 34) and the bar's and drop list's (20 x 20).
  static constexpr uint32_t kRowIcons = 290, kTypeIcons = 310;
  static constexpr uint32_t kFillMessage = 1154, kBarTapped = 1155, kTypeChosen = 1156;
  static constexpr uint32_t kUseNumber = 33089, kDelete = 33090, kDeleteAll = 33091, kCall = 33092, kSendSms = 33093;
  static constexpr int kCallResult = 4;

  // What the dialog asks of the frame.
  struct Frame {
    std::function<bool()> isDataFileOpen;
    std::function<void(const platform::WString& name, const platform::WString& number)> sendSms;
    std::function<void(const platform::WString& number)> useNumber;
    // After Call: the dialer window dials (DialerCommand 120).
    std::function<void()> dial;
  };

  CCallLogDlg(CCallLog& log, CDialerLine* line, Frame frame, ui::Window* parent = nullptr);

  int CurrentType() const { return m_nType; }
  // The records of the current list in the order the rows show them.
  const std::vector<int>& RowRecords() const { return m_rows; }
  CCallListCtrl& CallList() { return m_list; }
  CCallTypeBar& TypeBar() { return m_bar; }
  CCallTypeList& TypeList() { return m_typeList; }
  CCeCommandBar2& CommandBar() { return m_commandBar; }
  // The indexes of list, newest first by month, day, hour and minute.
  static std::vector<int> NewestFirst(const std::vector<CallLogRecord>& list);

 protected:
  bool OnInitDialog() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void FillList();
  void ShowTypeList();
  void ChooseType(int type);
  std::vector<int> SelectedRecords() const;
  const CallLogRecord* SelectedRecord() const;
  void ShowContextMenu(ui::Point screen);
  bool IsCommandEnabled(uint32_t id) const;
  void OnDelete(bool all);
  void OnCall();
  void OnSendSms();
  void OnUseNumber();

  CCallLog& m_log;
  CDialerLine* m_pLine;
  Frame m_frame;
  int m_nType = CALL_DIALLED;
  std::vector<int> m_rows;
  CCallTypeBar m_bar;
  CCallTypeList m_typeList;
  CCallListCtrl m_list;
  CCeCommandBar2 m_commandBar;
};
