#pragma once
// The dialer window: paints the skin, turns taps on its buttons into the
// line's commands, shows the information panel, the pop-up menus and the
// dialer's dialogs, rings on an incoming call and asks about it while
// another page or a dialog is in front. The call state is the line's; the
// window only carries out what the line asks of it.
#include <cstdint>
#include <functional>
#include <memory>

#include "app/dialer/CDialerBell.h"
#include "app/dialer/CDialerLine.h"
#include "app/dialer/CDialerSkin.h"
#include "app/dialer/CInfoPanel.h"
#include "app/shell/CLetterBar.h"
#include "platform/core/Text.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Window.h"

class CContactPickerList;
namespace ui {
class Edit;
}

class CDialerView;

class CDialerPanel : public ui::Window, public CDialerLine::Host, public CLetterBar::Owner {
 public:
  static constexpr uint32_t kId = 3000;
  static constexpr uint32_t kSearchEditId = 3001, kHeaderId = 3002, kContactsId = 3003;
  static constexpr uint32_t kLongPressTimer = 2000;
  static constexpr uint32_t kRingTimer = 3004;
  static constexpr uint32_t kLongPressMs = 1000;
  static constexpr uint32_t kRingTimerMs = 200;
  // Menu commands of the page, carried out here.
  static constexpr uint32_t kSkins = 33059, kSpeedDial = 33060, kOptions = 33061, kRingTone = 33071,
                            kCallLog = 33078, kChooseNetwork = 33079;

  CDialerPanel();
  ~CDialerPanel() override;

  // A caller's number from the phone as the line and the question take
  // it: printable characters only, at most the dial field's length.
  static std::string BoundCallerNumber(const char* text);

  CDialerView* m_pPage = nullptr;
  CDialerLine* m_pLine = nullptr;
  ui::Window* m_pOpenDialog = nullptr;
  CInfoPanel m_infoPanel;
  int32_t m_bSkinsAvailable = 1;
  ui::Point m_lastTap{};
  int32_t m_bLongPressFired = 0;
  int32_t m_bButtonHeld = 0;
  CDialerBell m_bell;
  CDialerSkin m_skin;
  // The contacts search: letter bar, contacts list and search edit.
  int32_t m_bContactsMode = 0;
  std::unique_ptr<CLetterBar> m_header;
  std::unique_ptr<CContactPickerList> m_contacts;
  std::unique_ptr<ui::Edit> m_search;
  gdi::Font m_searchFont;

  // CDialerLine::Host.
  bool IsDataFileOpen() override;
  bool IsCurrentPage() override;
  void Beep() override;
  void Click(int command) override;
  void Repaint() override;
  void AfterRepaint(std::function<void()> fn) override;
  void StartRingTone() override;
  void StopRingTone() override;
  void TalkTimer(bool running) override;
  bool ConfirmInfraredDial() override;
  bool ConfirmIncomingCall(const platform::WString& name, const platform::WString& number) override;
  bool ConfirmHeadsetRelink() override;
  void TellPhoneUnreached() override;
  void TellCallLogNotSaved(const platform::WString& path, const std::string& reason) override;
  void TellCallNotMade(const platform::WString& text) override;
  void ShowLastUsedMenu() override;
  void ShowSpeedDialMenu() override;
  void RequestOperatorRefresh() override;
  bool LookupContactName(const char16_t* number, platform::WString& name) override;
  void CloseContactsSearch() override;
  void SearchBackspace() override;
  bool IsContactsSearchOpen() override { return m_bContactsMode != 0; }

  // CLetterBar::Owner.
  void JumpToLetter(platform::WStringView letters) override;
  void TakeQueryText() override {}
  void RefreshView() override {}

  void OpenContactsSearch();
  // Shown again with the search open: all contacts in the current name order.
  void ReloadContacts();

  // The hand-over of a contact by another program; true when the key was
  // there (it is deleted whatever it held).
  bool TakeContactHandOver(bool fromActivation);
  // Whether an incoming-call question is open (one at a time in the program).
  static bool IsQuestionOpen();

 protected:
  bool PreCreateWindow(ui::CreateStruct& cs) override;
  int OnCreate(ui::CreateStruct& cs) override;
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnLButtonUp(uint32_t flags, ui::Point point) override;
  void OnTimer(uint32_t id) override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;
  bool OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void OnSize(uint32_t type, int cx, int cy) override;

 private:
  void OnIncomingCall(const char* number);
  void RunMenuDialog(uint32_t command);
  void OnContactChosen();
  void LayoutContactsSearch();
  void ShowPopup(const std::vector<platform::WString>& items, uint32_t firstId);
  bool IsOwnPageCurrent() const;
};
