#pragma once
// The Call Log dialog (295): one of the three call lists at a time, newest
// first, with delete, call again, send a message and use the number.
#include <functional>
#include <vector>

#include "app/dialer/CCallLog.h"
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

class CCallLogDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 295;
  static constexpr uint32_t kCallList = 2010, kTypeList = 2012;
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
  ui::ListControl m_typeList;
  ui::ListControl m_list;
};
