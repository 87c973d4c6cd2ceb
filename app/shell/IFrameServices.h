#pragma once
// What the main frame offers its pages: data-file broadcasts over the page
// table, pending recipients, the phone link, the title bar and command
// bar, the record count of the status line, messages to the frame and
// contact names by number. The frame implements it as a second base; the
// base part owns the page table and runs the broadcasts itself.
#include <array>
#include <cstdint>
#include <string>

#include "platform/core/Text.h"
#include "platform/ui/Messages.h"

class CPageView;
class CPhoneLink;
class CFunctionList;
class CNameNumberArray;
struct PageBarSpec;
namespace ui {
class Dialog;
class Edit;
}  // namespace ui
namespace gdi {
class DC;
struct Brush;
}  // namespace gdi

class IFrameServices {
 public:
  static constexpr int kMaxPages = 10;
  static constexpr int kPageCount = 5;
  // Text room of one tool tip (terminator included).
  static constexpr int kTipChars = 32;
  static constexpr int kTipSlots = 8;

  IFrameServices();
  virtual ~IFrameServices();  // deletes the pages
  IFrameServices(const IFrameServices&) = delete;
  IFrameServices& operator=(const IFrameServices&) = delete;

  virtual bool IsDataFileOpen() = 0;
  virtual const char16_t* GetNumberToUse() = 0;
  virtual void SetNumberToUse(const char16_t* number) = 0;
  virtual CPhoneLink* GetPhoneLink() = 0;
  virtual CFunctionList* GetFunctionList() = 0;
  virtual void SetQueryEdit(ui::Edit* edit) = 0;
  // Runs the first recipients dialog a page offers, else the contacts
  // picker, on list: 1. 0 when there is neither (list left alone).
  virtual int PickRecipients(CNameNumberArray* list) = 0;
  // out := the pending recipients, which are then emptied.
  virtual void TakePendingRecipients(CNameNumberArray* out) = 0;
  virtual void ShowRecordCount(int count) = 0;
  // Keeps a copy for the message page (null: none); the caller then sends
  // "Write SMS..." to the frame.
  virtual void SetPendingRecipients(const CNameNumberArray* list) = 0;
  virtual void OnTitleBarTap(int x, int y, gdi::DC& dc, bool released, ui::Edit* findEdit) = 0;
  virtual void DrawTitleBar(gdi::DC& dc, const gdi::Brush& background) = 0;
  virtual bool SetPageCommandBar(const PageBarSpec* spec, char16_t (*tips)[kTipChars]) = 0;
  virtual CPageView* GetCurrentPage();
  virtual CPageView* GetPage(int index);
  virtual bool OpenDataFile(platform::WStringView path);
  virtual bool NewDataFile(platform::WStringView path);
  // Every page saves, also after another failed; false when one failed,
  // and m_failedSaves has a bit for each page index that did.
  virtual bool SaveDataFile(platform::WStringView path);
  bool HasUnsavedChanges();
  virtual bool QuerySaveDataFile(platform::WStringView path);
  virtual ui::LRESULT SendFrameMessage(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam) = 0;
  virtual void PostFrameMessage(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam) = 0;
  virtual void SetFrameFocus() = 0;
  virtual void GetFrameClientRect(ui::Rect* out) = 0;
  virtual int GetCommandLinePage() = 0;
  virtual bool LookupContactName(const char16_t* number, platform::WString& name, int nameOrder) = 0;

  // Sends the command to every page that has a window, in table order.
  void BroadcastCommand(uint32_t command);
  // The page at index (the table takes ownership; a page there is deleted).
  void SetPage(int index, CPageView* page);

  int32_t m_nCurrentPage = 0;
  int32_t m_bContactsChanged = 1;
  uint32_t m_failedSaves = 0;
  // Why each page's last failed save failed, in the system's words.
  std::array<std::string, kMaxPages> m_failedSaveReasons{};
  std::array<CPageView*, kMaxPages> m_pages{};
};
