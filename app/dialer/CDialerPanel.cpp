/*
 * Turns stylus taps, timers and the phone's messages into calls on the dialer line, and carries
 * out what the line asks for in return: sounds, menus, questions and repaints. A tap is hit-tested
 * against the skin and posted as a command, which OnCommand either handles here (menu dialogs,
 * contacts search, categories) or hands to the line. The line's state decides what a tap, a chosen
 * contact or a ring may do. m_pOpenDialog names the window in front, this panel or a menu dialog,
 * and has to be kept right for the incoming-call question to work.
 */
#include "app/dialer/CDialerPanel.h"

#include <atomic>
#include <string>

#include "app/dialer/CCallLogDlg.h"
#include "app/dialer/CDialerOptionsDlg.h"
#include "app/dialer/CDialerView.h"
#include "app/dialer/CNetworkDlg.h"
#include "app/dialer/CRingToneDlg.h"
#include "app/dialer/CSkinDlg.h"
#include "app/dialer/CSpeedDialDlg.h"
#include "app/dialer/DialerKeySounds.h"
#include "app/dialer/DialerRegistry.h"
#include "app/dialer/DialerStrings.h"
#include "app/dialer/DisplayStrings.h"
#include "app/common/CContactPickerList.h"
#include "app/common/COutlookSession.h"
#include "app/shell/CFunctionList.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/LinkFailure.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/common/CNameNumberArray.h"
#include "drivers/core/dRegKey.h"
#include "platform/core/Registry.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/Edit.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Notify.h"
#include "platform/ui/WaveResource.h"

using platform::WString;

namespace {

// True while the incoming-call question is up. The message box runs its own message loop, so
// further rings reach OnIncomingCall before ConfirmIncomingCall has returned.
std::atomic<bool> g_questionOpen{false};

// Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above 0x7E).
bool IsPrintable(char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

CDialerPanel::CDialerPanel() {
  AddDialerStrings();
  AddDisplayStrings();
  RegisterDialerKeySounds();
  // The message carries a pointer to the number's text; OnIncomingCall makes its own bounded copy
  // before the line sees it.
  MapMessage(WM_PHONE_CALLER_ID, [this](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
    OnIncomingCall(reinterpret_cast<const char*>(l));
    return 0;
  });
  MapMessage(WM_PHONE_CALL_CONNECTED, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    if (m_pLine) m_pLine->OnCallConnected();
    return 0;
  });
  MapControl(ui::EN_CHANGE, kSearchEditId, [this] {
    // CloseContactsSearch clears the mode before it destroys the controls, so a change notice sent
    // while they go is ignored here.
    if (!m_bContactsMode || !m_contacts || !m_search) return;
    m_contacts->SearchText(m_search->GetWindowText());
    // Keeps the focus in the edit, so typing can go on after the list has moved to a match.
    m_search->SetFocus();
  });
  MapNotify(ui::LVN_ITEMCHANGED, kContactsId, [this](ui::NMHDR*, ui::LRESULT*) { OnContactChosen(); });
  // wParam holds the CallEnd and lParam the +CME ERROR number, in the order OnCallEnded takes
  // them.
  MapMessage(WM_PHONE_CALL_ENDED, [this](ui::WPARAM why, ui::LPARAM phoneError) -> ui::LRESULT {
    if (m_pLine) m_pLine->OnCallEnded(static_cast<int32_t>(why), static_cast<int32_t>(phoneError));
    return 0;
  });
}

// The search controls are children of this window and go first, while their parent still exists.
CDialerPanel::~CDialerPanel() {
  CloseContactsSearch();
  m_bell.Stop();
  if (IsAlive()) DestroyWindow();
}

// Drops unprintable characters and stops at 48 kept ones; dropped ones do not count, so "+49\r12"
// gives "+4912". A null text gives an empty number.
std::string CDialerPanel::BoundCallerNumber(const char* text) {
  std::string out;
  for (const char* p = text; p && *p && out.size() < CDialerLine::kMaxDialChars; ++p)
    if (IsPrintable(*p)) out.push_back(*p);
  return out;
}

bool CDialerPanel::IsQuestionOpen() { return g_questionOpen; }

bool CDialerPanel::PreCreateWindow(ui::CreateStruct& cs) {
  cs.style &= ~ui::WS_BORDER;
  return ui::Window::PreCreateWindow(cs);
}

int CDialerPanel::OnCreate(ui::CreateStruct& cs) {
  if (ui::Window::OnCreate(cs) < 0) return -1;
  // The held "0" is timed here and its release must come back up.
  SetLongPressIsTapAndHold(false);
  // The panel itself stands for "no dialog open"; IsCurrentPage compares against it.
  m_pOpenDialog = this;
  // A missing skin does not stop the window: the user is told, and OnPaint draws nothing until a
  // skin is loaded.
  if (!m_skin.LoadChosen()) {
    ui::AppMessageBox(LoadText(kTextNoSkinFiles), ui::MB_OK, kTextNoSkinFiles);
  }
  // The info panel gets its line, skin and page query before Create, so they are in place for the
  // messages its creation brings.
  m_infoPanel.SetLine(m_pLine);
  m_infoPanel.SetDialerWindow(this);
  m_infoPanel.SetSkin(&m_skin);
  m_infoPanel.SetCurrentPageQuery([this] { return IsOwnPageCurrent(); });
  m_infoPanel.Create(m_skin.GetInfoPanelRect(), this);
  return 0;
}

void CDialerPanel::OnPaint() {
  ui::PaintDC dc(this);
  if (m_skin.IsLoaded()) m_skin.Paint(dc);
}

void CDialerPanel::OnLButtonDown(uint32_t, ui::Point p) {
  int id = 0;
  if (!m_skin.HitTest(p.x, p.y, &id)) return;
  // The contacts button is dead while the search is open; OnLButtonUp makes the same test.
  if (m_bContactsMode && id == DC_CONTACTS) return;
  // With the capture the release arrives here even when the stylus has left the window; otherwise
  // the button would stay drawn as pressed.
  if (!m_bButtonHeld) SetCapture();
  m_skin.SetPressed(true, id);
  m_bButtonHeld = 1;
  gdi::Rect r;
  if (m_skin.GetButtonRect(id, &r)) InvalidateRect(&r, false);
  UpdateWindow();
  int state = m_pLine ? m_pLine->GetState() : DS_IDLE;
  // Only these two states give a held 0 its own meaning. The timer decides between the two: if it
  // fires before the release it is a long press, otherwise an ordinary tap.
  if (id == DC_DIGIT_0 && (state == DS_IDLE || state == DS_TYPING)) {
    SetTimer(kLongPressTimer, kLongPressMs);
    m_bLongPressFired = 0;
  }
}

void CDialerPanel::OnLButtonUp(uint32_t, ui::Point p) {
  if (!m_bButtonHeld) return;
  ui::Window::ReleaseCapture();
  m_bButtonHeld = 0;
  int id = 0;
  m_skin.HitTest(p.x, p.y, &id);
  gdi::Rect r;
  // The pressed button's area has to be read before SetPressed below forgets which button it was.
  if (m_skin.GetButtonRect(m_skin.GetPressed(), &r)) InvalidateRect(&r, false);
  int pressed = m_skin.GetPressed();
  m_skin.SetPressed(false, 0);
  UpdateWindow();
  if (m_bContactsMode && id == DC_CONTACTS) return;
  // The long press has already done its work in OnTimer, so the release must not enter a 0 as
  // well.
  if (pressed == DC_DIGIT_0 && id == DC_DIGIT_0 && m_bLongPressFired) {
    KillTimer(kLongPressTimer);
    return;
  }
  // Posted, so the release is finished before a command that may open a menu or a message box
  // runs. That also means m_lastTap, set on the next line, is ready when ShowPopup places its menu
  // there.
  PostMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(id), 0);
  m_lastTap = p;
  KillTimer(kLongPressTimer);
}

void CDialerPanel::OnTimer(uint32_t id) {
  if (id == kLongPressTimer) {
    // The timer would repeat while the key is held; one press gives one long press.
    KillTimer(kLongPressTimer);
    // Without a line the state is 0, which matches neither test below, so m_pLine is not used when
    // null. The state is read afresh because a call may have come in since the button went down.
    int state = m_pLine ? m_pLine->GetState() : 0;
    if (state == DS_IDLE || state == DS_TYPING) {
      m_bLongPressFired = 1;
      m_pLine->OnLongPressZero();
    }
    return;
  }
  if (id == kRingTimer) {
    // The line judges the ring by the clock: it rang out when the phone
    // stopped repeating RING for longer than its ring period.
    if (!m_pLine || !m_pLine->OnRingTimer()) KillTimer(kRingTimer);
    return;
  }
  ui::Window::OnTimer(id);
}

void CDialerPanel::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Window::OnActivate(state, other, minimized);
  TakeContactHandOver(true);
}

// Takes a contact id left in the registry by another part of the program and shows that contact in
// the dialer. The result tells whether the key was there, not whether it named a usable contact.
bool CDialerPanel::TakeContactHandOver(bool fromActivation) {
  platform::Registry& reg = platform::Registry::Instance();
  if (!reg.KeyExists(kDialerOidKey)) return false;
  WString text;
  {
    dRegKey key(kDialerOidKey);
    ReadRegString(key, u"StringOid", text);
  }
  // Only a whole decimal number names a contact; anything else loads
  // nothing, and the key goes all the same so no dialog keeps closing.
  int64_t oid = 0;
  // Ten digits are enough for INT32_MAX (2147483647) and keep the sum well inside 64 bits.
  // "3000000000" passes the digit test but fails the range test after the loop, as does "0".
  bool valid = !text.empty() && text.size() <= 10;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') {
      valid = false;
      break;
    }
    oid = oid * 10 + (c - u'0');
  }
  valid = valid && oid > 0 && oid <= INT32_MAX;
  if (valid && m_pLine) {
    m_pLine->ContactNumbers().LoadByOid(static_cast<int32_t>(oid));
    int state = m_pLine->GetState();
    // Returning to an open search keeps the search, now with a contact chosen; every other case
    // leaves for the plain contact state.
    m_pLine->SetState(fromActivation && (state == DS_SEARCH_IDLE || state == DS_SEARCH_CONTACT) ? DS_SEARCH_CONTACT
                                                                                               : DS_CONTACT);
  }
  (void)reg.DeleteKey(kDialerOidKey);  // taken once; gone already is fine
  // A main window left disabled would take no input, so it is enabled again when the hand-over did
  // not come from an activation.
  if (!fromActivation) {
    ui::Window* main = ui::Application::Current() ? ui::Application::Current()->GetMainWindow() : nullptr;
    if (main && !main->IsWindowEnabled()) main->EnableWindow(true);
  }
  Repaint();
  return true;
}

// A panel without a page counts as being in front.
bool CDialerPanel::IsOwnPageCurrent() const { return !m_pPage || m_pPage->IsCurrent(); }

void CDialerPanel::OnIncomingCall(const char* number) {
  if (!m_pLine) return;
  std::string bounded = BoundCallerNumber(number);
  int before = m_pLine->GetState();
  // A RING that repeats in one of these states belongs to a call the line already knows: it is
  // passed on, but does not start the ring timer again.
  bool inCall = before == DS_CALLING || before == DS_RINGING || before == DS_TALKING_IN || before == DS_TALKING_OUT;
  // The timer runs before any question, so the ring ends with the call
  // while the question is open.
  if (!inCall && !g_questionOpen) SetTimer(kRingTimer, kRingTimerMs);
  // With the question open, a ring in a state outside a call is dropped here, so it cannot raise a
  // second question on top of the first.
  if (g_questionOpen && !inCall) return;
  m_pLine->OnIncomingCall(bounded.c_str());
}

// The line asks only when the dialer is not what the user sees.
bool CDialerPanel::IsCurrentPage() { return IsOwnPageCurrent() && m_pOpenDialog == this; }

// Asks whether to take the call and, on yes, brings the dialer to the front: an open menu dialog
// is ended, or else the frame is switched to the dialer's page. On no, everything stays as it is
// and the line gets false.
bool CDialerPanel::ConfirmIncomingCall(const WString& name, const WString& number) {
  WString text = name + u"(" + number + u")\r\n" + LoadText(kTextDialerQuestion);
  // Set only around the message box; OnIncomingCall reads it while the box's message loop runs.
  g_questionOpen = true;
  int answer = ui::AppMessageBox(text, ui::MB_YESNO | ui::MB_ICONQUESTION, kTextDialerQuestion);
  g_questionOpen = false;
  if (answer != ui::IDYES) return false;
  if (m_pOpenDialog && m_pOpenDialog != this) {
    if (auto* dialog = dynamic_cast<ui::Dialog*>(m_pOpenDialog)) dialog->EndDialog(1);
    m_pOpenDialog = this;
  } else if (m_pPage && m_pPage->m_pServices && !IsOwnPageCurrent()) {
    // The switch command carries no page number, so the selection has to be set before it is sent.
    if (CFunctionList* list = m_pPage->m_pServices->GetFunctionList()) list->m_nSelected = CDialerView::kPageIndex;
    m_pPage->m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kSwitchView, 0);
  }
  return true;
}

bool CDialerPanel::IsDataFileOpen() { return !m_pPage || !m_pPage->m_pServices || m_pPage->m_pServices->IsDataFileOpen(); }

void CDialerPanel::Beep() { ui::MessageBeep(ui::MB_OK); }

void CDialerPanel::SearchBackspace() {
  if (!m_search || !m_search->IsAlive() || ui::Window::GetFocus() != m_search.get()) return;
  // The edit handles the backspace as if typed, so its caret and selection are respected and its
  // change notice runs the search again through the handler set in the constructor.
  if (m_search->GetWindowTextLength() > 0) m_search->SendMessage(ui::WM_CHAR, 0x08, 0);
}

void CDialerPanel::Click(int command) {
  if (!m_pLine || !m_pLine->KeyTone().Get()) return;
  // The key sounds are numbered like the commands, shifted by kKeySoundBase; only 100 to 111 (the
  // digits, star and hash) have one.
  if (command >= DC_DIGIT_0 && command <= DC_HASH) ui::PlayWaveResource(static_cast<uint32_t>(command) + kKeySoundBase);
}

void CDialerPanel::Repaint() {
  if (m_infoPanel.IsAlive()) m_infoPanel.Invalidate(false);
}

void CDialerPanel::AfterRepaint(std::function<void()> fn) {
  // Repaint only marks the panel as out of date; UpdateWindow draws it now, before fn can hold up
  // this thread. fn runs at once, and also when there is no info panel.
  if (m_infoPanel.IsAlive()) m_infoPanel.UpdateWindow();
  fn();
}

void CDialerPanel::StartRingTone() { m_bell.Start(); }

void CDialerPanel::StopRingTone() { m_bell.Stop(); }

void CDialerPanel::TalkTimer(bool running) {
  if (!m_infoPanel.IsAlive()) return;
  if (running)
    m_infoPanel.StartTalkTimer();
  else
    m_infoPanel.StopTalkTimer();
}

bool CDialerPanel::ConfirmInfraredDial() {
  return ui::AppMessageBox(LoadText(kTextAlignBeforeDial), ui::MB_YESNO | ui::MB_ICONQUESTION,
                        kTextAlignBeforeDial) == ui::IDYES;
}

bool CDialerPanel::ConfirmHeadsetRelink() {
  return ui::AppMessageBox(LoadText(kTextHeadset), ui::MB_OKCANCEL, kTextHeadset) == ui::IDOK;
}

void CDialerPanel::TellPhoneUnreached() { TellLinkFailure(kTextLinkDown); }

void CDialerPanel::TellCallLogNotSaved(const WString& path, const std::string& reason) {
  // Builds "path: reason." as one piece for the message's placeholder; without a reason it is just
  // "path.".
  WString where = path;
  if (!reason.empty()) where += u": " + platform::Utf8ToUtf16(reason);
  where += u".";
  ui::AppMessageBox(platform::FormatText(LoadText(kTextCallLogNotSaved).c_str(), where.c_str()),
                    ui::MB_OK | ui::MB_ICONEXCLAMATION, kTextCallLogNotSaved);
}

void CDialerPanel::TellCallNotMade(const WString& text) {
  ui::AppMessageBox(text, ui::MB_OK | ui::MB_ICONEXCLAMATION, kTextCallNotMade);
}

// Items get consecutive ids from firstId, and OnCommand turns the id back into an index: the third
// last-used number comes back as 3102. An empty list shows no menu.
void CDialerPanel::ShowPopup(const std::vector<WString>& items, uint32_t firstId) {
  if (items.empty()) return;
  ui::Menu menu;
  for (size_t i = 0; i < items.size(); ++i) menu.AppendMenu(ui::MF_STRING, firstId + static_cast<uint32_t>(i), items[i]);
  ui::Point screen = ClientToScreen(m_lastTap);
  menu.TrackPopupMenu(ui::TPM_LEFTALIGN, screen.x, screen.y, this);
}

void CDialerPanel::ShowLastUsedMenu() {
  std::vector<WString> items;
  m_pLine->LastUsedNumbers().FillStringArray(items);
  ShowPopup(items, DC_LAST_USED_ITEM);
}

void CDialerPanel::ShowSpeedDialMenu() {
  std::vector<WString> items;
  CSpeedDialList& list = m_pLine->SpeedDial();
  // The menu gives back only a position, so the names must keep the list's order.
  for (int i = 0; i < list.GetCount(); ++i) items.push_back(list.GetAt(i)->name);
  ShowPopup(items, DC_SPEED_DIAL_ITEM);
}

// Posted, so the line's present step ends before the refresh begins.
void CDialerPanel::RequestOperatorRefresh() { PostMessage(ui::WM_COMMAND, DC_REFRESH_OPERATOR, 0); }

bool CDialerPanel::LookupContactName(const char16_t* number, WString& name) {
  if (!m_pPage || !m_pPage->m_pServices) return false;
  return m_pPage->m_pServices->LookupContactName(number, name, ReadNameOrder() != 0 ? 1 : 0);
}

// Sorts commands by id: those that need the window are handled here, and the remaining dialer ids
// go to the line. Without a line everything falls through to the base class.
bool CDialerPanel::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  uint32_t id = ui::LoWord(wParam);
  // Control notifications go to the framework.
  if (lParam == 0 && m_pLine) {
    if (id == kSkins || id == kSpeedDial || id == kOptions || id == kRingTone || id == kCallLog || id == kChooseNetwork) {
      RunMenuDialog(id);
      return true;
    }
    if (id == DC_REFRESH_OPERATOR) {
      // The page is drawn first; the phone is asked beside the window.
      m_pLine->RefreshOperatorBeside();
      return true;
    }
    if (id == DC_CONTACTS) {
      int state = m_pLine->GetState();
      // In these states the button opens the search. In any other, such as a call or a search
      // already open, it asks for the operator name again.
      if (state == DS_IDLE || state == DS_TYPING || state == DS_HANDED_OVER || state == DS_CONTACT ||
          state == DS_SPEED_DIAL || state == DS_LAST_USED) {
        Beep();
        OpenContactsSearch();
        m_pLine->SetState(DS_SEARCH_IDLE);
        Repaint();
      } else if (state != DS_IDLE) {
        PostMessage(ui::WM_COMMAND, DC_REFRESH_OPERATOR, 0);
      }
      return true;
    }
    if (id == DC_CATEGORIES) {
      int state = m_pLine->GetState();
      if (state == DS_SEARCH_IDLE || state == DS_SEARCH_CONTACT) {
        Beep();
        ShowPopup(m_pLine->CategoryNames(), DC_CATEGORY_ITEM);
      }
      return true;
    }
    // Has to stay ahead of the line's test below, whose range of 3100 to 3399 also covers the
    // category ids.
    if (id >= DC_CATEGORY_ITEM && id < DC_SPEED_DIAL_ITEM) {
      const auto& names = m_pLine->CategoryNames();
      size_t i = id - DC_CATEGORY_ITEM;
      // The first entry is not passed by its name: it loads the list the way ReloadContacts does.
      // Id 3202 loads names[2]. The bound guards against an id beyond the list.
      if (m_contacts && i < names.size()) m_contacts->Load(i == 0 ? platform::WStringView() : platform::WStringView(names[i]));
      return true;
    }
    if ((id >= DC_DIGIT_0 && id <= DC_CONTACTS) || (id >= DC_LAST_USED_ITEM && id < DC_SPEED_DIAL_ITEM + 100)) {
      m_pLine->OnCommand(static_cast<int>(id));
      return true;
    }
  }
  return ui::Window::OnCommand(wParam, lParam);
}

// Each dialog is a local object that m_pOpenDialog points to while DoModal runs.
// ConfirmIncomingCall uses that pointer to end the dialog for an incoming call, so a new case must
// set it before DoModal and reset it right after, before the dialog is destroyed.
void CDialerPanel::RunMenuDialog(uint32_t command) {
  switch (command) {
    case kSkins: {
      // The skin name is read before and after the dialog, so files are loaded only when OK really
      // changed the choice.
      WString before = CDialerSkin::ReadSkinName();
      CSkinDlg dlg(&m_bSkinsAvailable, this);
      m_pOpenDialog = &dlg;
      intptr_t result = dlg.DoModal();
      m_pOpenDialog = this;
      WString after = CDialerSkin::ReadSkinName();
      if (m_bSkinsAvailable && result == ui::IDOK && after != before) {
        // A skin that does not load leaves the one shown.
        if (m_skin.LoadFromFiles(after + u".skn", after + u".bmp", after + u"_Mask.bmp")) {
          // The new skin may place its parts elsewhere, so the info panel and the search controls
          // are moved before all is redrawn.
          if (m_infoPanel.IsAlive()) m_infoPanel.MoveWindow(m_skin.GetInfoPanelRect());
          LayoutContactsSearch();
          Invalidate();
          if (m_infoPanel.IsAlive()) m_infoPanel.Invalidate();
        }
      }
      return;
    }
    case kSpeedDial: {
      CSpeedDialDlg dlg(m_pLine->SpeedDial(), this);
      m_pOpenDialog = &dlg;
      dlg.DoModal();
      m_pOpenDialog = this;
      return;
    }
    case kOptions: {
      int order = ReadNameOrder() != 0 ? 1 : 0;
      CDialerOptionsDlg dlg(*m_pLine, this);
      m_pOpenDialog = &dlg;
      dlg.DoModal();
      m_pOpenDialog = this;
      // The contacts are listed by name, so an open search is loaded again only when the name
      // order has changed.
      if ((ReadNameOrder() != 0 ? 1 : 0) != order) ReloadContacts();
      Repaint();
      return;
    }
    case kRingTone: {
      CRingToneDlg dlg(this);
      m_pOpenDialog = &dlg;
      dlg.DoModal();
      m_pOpenDialog = this;
      return;
    }
    case kCallLog: {
      // The log is read at its first use; later openings show the one in memory.
      if (!m_pLine->CallLog().IsLoaded()) m_pLine->CallLog().Load();
      CCallLogDlg::Frame frame;
      frame.isDataFileOpen = [this] { return IsDataFileOpen(); };
      // Posted like a tap on the call button, so the log dialog's handler returns before the line
      // starts to dial.
      frame.dial = [this] { PostMessage(ui::WM_COMMAND, DC_CALL, 0); };
      frame.useNumber = [this](const WString& number) {
        if (m_pPage && m_pPage->m_pServices) m_pPage->m_pServices->SetNumberToUse(number.c_str());
      };
      // Write SMS to the caller: the frame's pages take the pending
      // recipients with the command.
      frame.sendSms = [this](const WString& name, const WString& number) {
        if (!m_pPage || !m_pPage->m_pServices) return;
        CNameNumberArray recipients;
        recipients.Add({name, number});
        m_pPage->m_pServices->SetPendingRecipients(&recipients);
        m_pPage->m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kWriteSms, 0);
      };
      CCallLogDlg dlg(m_pLine->CallLog(), m_pLine, frame, this);
      m_pOpenDialog = &dlg;
      dlg.DoModal();
      m_pOpenDialog = this;
      return;
    }
    case kChooseNetwork: {
      CNetworkDlg dlg(*m_pLine, IsDataFileOpen(), this);
      m_pOpenDialog = &dlg;
      dlg.DoModal();
      m_pOpenDialog = this;
      return;
    }
    default:
      return;
  }
}

// Builds the letter bar, the list and the search edit from the skin's contacts top down. The
// caller sets the line's state; a second call while open does nothing.
void CDialerPanel::OpenContactsSearch() {
  if (m_bContactsMode) return;
  m_bContactsMode = 1;
  ui::Rect client = GetClientRect();
  int top = m_skin.GetContactsTop();
  m_header = std::make_unique<CLetterBar>();
  m_header->SetOwner(this);
  m_header->Create(u"FindHeader", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{0, top, 240, top + 20}, this, kHeaderId);
  m_contacts = std::make_unique<CContactPickerList>();
  // Rows drawn on demand, the selected row is the pick, no header, a tap
  // anywhere takes the row.
  m_contacts->Create(ui::Rect{0, top + 20, client.right, client.bottom + 1}, this, kContactsId, 15);
  m_search = std::make_unique<ui::Edit>();
  m_search->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::ES_AUTOHSCROLL, m_skin.GetSearchBoxRect(), this,
                   kSearchEditId);
  // Kept in a member because the edit goes on drawing with the font after this method returns.
  m_searchFont = gdi::Font::Make(u"Arial", -16, gdi::FW_BOLD);
  m_search->SetFont(m_searchFont);
  m_search->SetFocus();
}

// May be called when nothing is open, as the destructor does. Each window is destroyed before its
// object is released.
void CDialerPanel::CloseContactsSearch() {
  m_bContactsMode = 0;
  if (m_search && m_search->IsAlive()) m_search->DestroyWindow();
  if (m_contacts && m_contacts->IsAlive()) m_contacts->DestroyWindow();
  if (m_header && m_header->IsAlive()) m_header->DestroyWindow();
  m_search.reset();
  m_contacts.reset();
  m_header.reset();
}

void CDialerPanel::ReloadContacts() {
  if (m_bContactsMode && m_contacts) m_contacts->Load(u"");
}

void CDialerPanel::JumpToLetter(platform::WStringView letters) {
  // Only the first of the letters is used, sent to the list as if it had been typed there.
  if (m_contacts && !letters.empty()) m_contacts->SendMessage(ui::WM_CHAR, letters[0], 0);
}

void CDialerPanel::OnContactChosen() {
  if (!m_bContactsMode || !m_contacts || !m_pLine) return;
  int state = m_pLine->GetState();
  // During a call the contact's numbers and the state belong to that call, so a selection in the
  // list must not replace them.
  if (state == DS_CALLING || state == DS_RINGING || state == DS_TALKING_IN || state == DS_TALKING_OUT) return;
  int row = m_contacts->GetNextItem(-1, ui::LVNI_SELECTED);
  // A row the contact session no longer has is ignored.
  const COutlookContact* contact = m_contacts->ContactAt(row);
  if (!contact) return;
  m_pLine->ContactNumbers().LoadFromContact(*contact);
  m_pLine->SetState(DS_SEARCH_CONTACT);
  Repaint();
}

void CDialerPanel::LayoutContactsSearch() {
  if (!m_bContactsMode) return;
  ui::Rect client = GetClientRect();
  int top = m_skin.GetContactsTop();
  if (m_header) m_header->MoveWindow(0, top, client.Width(), 20);
  // Matches the bounds OpenContactsSearch gives, one pixel past the client's bottom: with a height
  // of 294 and top 100, the list starts at 120 and is 175 high, ending at 295.
  if (m_contacts) m_contacts->MoveWindow(0, top + 20, client.Width(), client.Height() - top - 19);
  if (m_search) m_search->MoveWindow(m_skin.GetSearchBoxRect());
}

void CDialerPanel::OnSize(uint32_t type, int cx, int cy) {
  ui::Window::OnSize(type, cx, cy);
  // Sizes that arrive while the search is closed, such as the one at creation, change nothing
  // here.
  LayoutContactsSearch();
}
