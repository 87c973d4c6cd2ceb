/*
 * The dialer's page: it owns the line and the panel, joins them, and passes menu commands and
 * phone messages on to the panel's window. The constructor does the wiring, AttachFrameServices
 * makes the line a client of the phone link, and OnCreate makes the panel's window. Since the
 * panel object exists before its window does, forwarding checks IsAlive first. The first showing
 * tells the line that the link is ready.
 */
#include "app/dialer/CDialerView.h"

#include <mutex>

#include "app/dialer/CRingToneDlg.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneEventCallback.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resources.h"

namespace {

// The resources are given a pointer to the menu, hence the static; call_once keeps a second page
// from adding it again.
const ui::MenuTemplate& PageMenu() {
  static const ui::MenuTemplate menu{
      CDialerView::kMenuId,
      {ui::MenuPopup(u"&File", cmd::DataFileMenuItems()),
       ui::MenuPopup(u"&Dialer",
                     {ui::MenuItem(CDialerPanel::kSkins, u"Skins"), ui::MenuItem(CDialerPanel::kSpeedDial, u"SpeedDial"),
                      ui::MenuItem(CDialerPanel::kOptions, u"Options..."),
                      ui::MenuItem(CDialerPanel::kRingTone, u"RingTone"), ui::MenuSeparator(),
                      ui::MenuItem(CDialerPanel::kCallLog, u"Call Log"),
                      ui::MenuItem(CDialerPanel::kChooseNetwork, u"Choose Network")}),
       ui::MenuPopup(u"&Help", {ui::MenuItem(cmd::kHelp, u"Help"), ui::MenuItem(cmd::kAbout, u"About...")})}};
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&menu); });
  return menu;
}

}  // namespace

CDialerView::CDialerView() {
  PageMenu();
  m_title = LoadText(65231);
  m_barSpec.firstTipSlot = 2;
  m_barSpec.menuId = static_cast<int32_t>(kMenuId);
  m_barSpec.bitmapId = static_cast<int32_t>(kToolBarBitmap);
  const int tips[4] = {65009, 65010, 65126, 65133};
  const uint32_t pages[4] = {cmd::kDispPB, cmd::kDispSMS, cmd::kDispLOGO, cmd::kDispRT};
  for (int i = 0; i < 4; ++i) {
    m_barSpec.tipTextIds[i] = tips[i];
    m_barSpec.buttonCommands[i] = pages[i];
  }
  m_bFindMode = 0;
  m_nPageIndex = kPageIndex;
  // Panel and line reach each other through plain pointers, which hold because both are members of
  // this page.
  m_panel.m_pPage = this;
  m_panel.m_pLine = &m_line;
  m_line.SetHost(&m_panel);
  for (uint32_t id : {CDialerPanel::kSkins, CDialerPanel::kSpeedDial, CDialerPanel::kOptions, CDialerPanel::kRingTone,
                      CDialerPanel::kCallLog, CDialerPanel::kChooseNetwork})
    MapCommand(id, [this, id] {
      // The id is captured by value, as the loop variable is gone by the time a command arrives.
      if (m_panel.IsAlive()) m_panel.SendMessage(ui::WM_COMMAND, id, 0);
    });
  MapCommand(cmd::kHasDataFile, [this] {
    if (m_pServices && m_pServices->GetCommandLinePage() != 5) {
      TakeContactHandOver();
      // Repainted whether or not a contact was waiting.
      if (m_panel.m_infoPanel.IsAlive()) m_panel.m_infoPanel.Invalidate();
    }
  });
  for (uint32_t msg : {WM_PHONE_CALLER_ID, WM_PHONE_CALL_CONNECTED, WM_PHONE_CALL_ENDED})
    MapMessage(msg, [this, msg](ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
      // Sent, not posted, so the panel's answer goes back to the sender; 0 stands in when there is
      // no window.
      return m_panel.IsAlive() ? m_panel.SendMessage(msg, w, l) : 0;
    });
}

CDialerView::~CDialerView() {
  // Unhooked first, so that the line no longer calls the panel while the windows go down.
  m_line.SetHost(nullptr);
  if (IsAlive()) DestroyWindow();
}

CPageView* CDialerView::CreatePage() { return new CDialerView; }

void CDialerView::AttachFrameServices(IFrameServices* services) {
  CPageView::AttachFrameServices(services);
  // Without a phone link the line is not registered and the page still works as a window.
  if (m_pPhoneLink) m_pPhoneLink->AddClient(&m_line);
}

bool CDialerView::HandleExternalRequest() { return TakeContactHandOver(); }

bool CDialerView::TakeContactHandOver() { return m_panel.TakeContactHandOver(false); }

// Number, name and state are all set before the call command is posted, because the panel handles
// it only after this returns. With no panel window the line keeps the values but no call is asked
// for.
void CDialerView::HandOverNumber(platform::WStringView number, platform::WStringView name) {
  m_line.SetNumber(number);
  m_line.SetHandedOverName(name);
  m_line.SetState(DS_HANDED_OVER);
  if (m_panel.IsAlive()) m_panel.PostMessage(ui::WM_COMMAND, DC_CALL, 0);
}

bool CDialerView::IsCurrent() const { return m_pServices && m_pServices->GetCurrentPage() == this; }

int CDialerView::OnCreate(ui::CreateStruct& cs) {
  if (CPageView::OnCreate(cs) < 0) return -1;
  // The size is only a start; OnSize fits the panel to the page.
  if (!m_panel.Create(u"DialerPanel", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect{0, 0, 240, 320}, this, CDialerPanel::kId))
    return -1;
  return 0;
}

void CDialerView::OnSize(uint32_t type, int cx, int cy) {
  CPageView::OnSize(type, cx, cy);
  if (m_panel.IsAlive()) m_panel.MoveWindow(0, 0, cx, cy);
}

void CDialerView::ShowView(int show, bool) {
  // The frame's status is hidden while this page shows and brought back when it leaves.
  if (show && m_pServices) {
    m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kHideStatus, 0);
    UpdateCommandBar();
    RefreshView();
  } else if (m_pServices) {
    m_pServices->SendFrameMessage(ui::WM_COMMAND, cmd::kShowStatus, 0);
  }
  ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
  UpdateWindow();
  if (show) m_panel.ReloadContacts();
  // Runs once per page, at its first showing. The operator refresh is posted so that showing
  // finishes first, and is left out on an infrared link, though the link is marked ready there
  // too.
  if (show && !m_bRefreshAsked) {
    m_line.SetLinkReady(true);
    m_bRefreshAsked = 1;
    if (!CDialerLine::IsInfraredLink() && m_panel.IsAlive()) m_panel.PostMessage(ui::WM_COMMAND, DC_REFRESH_OPERATOR, 0);
  }
}

void CDialerView::DrawTitleBar(gdi::DC& dc, platform::WString&, const gdi::Brush&) { DrawTitle(dc); }
