#pragma once
// The dialer's display over the skin's information-panel rectangle: by the
// line's state the operator, the number being typed, the chosen contact
// with its numbers, the caller, "Calling" or "Talking" with the talk time,
// and the signal and battery icons it keeps fresh by polling the phone. It
// also counts the talk time of the call in progress.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Text.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Window.h"

class CDialerLine;
class CDialerSkin;

// A font selected into a context for one drawing step, deselected when it
// goes: kinds 0 and 1 Arial 14 pixels bold, kind 2 Arial 11 pixels bold.
class CPanelFont {
 public:
  CPanelFont(gdi::DC& dc, int kind);
  ~CPanelFont();
  CPanelFont(const CPanelFont&) = delete;
  CPanelFont& operator=(const CPanelFont&) = delete;

 private:
  gdi::DC& m_dc;
  gdi::Font m_old;
};

// What the panel shows, taken from the line at each paint.
struct InfoPanelContent {
  int state = 1;
  platform::WString operatorName{};
  platform::WString number{};
  platform::WString callerName{};
  platform::WString callerNumber{};
  platform::WString contactName{};
  std::vector<platform::WString> contactNumbers{};  // labelled ("M:" + number, ...)
  int chosen = 0;
  int position = 1;
  platform::WString speedDialName{};
  platform::WString lastUsedText{};
  platform::WString talkTime{};
  bool connecting = false;  // a call or the headset's release waits for the link to come up
  bool answering = false;   // a call taken waits for the phone's answer
  bool hangingUp = false;   // a call ended waits for the phone's hang-up
  bool showIcons = true;
  int signalLevel = -1;
  int batteryLevel = -1;
};

class CInfoPanel : public ui::Window {
 public:
  static constexpr uint32_t kId = 2001;
  static constexpr uint32_t kSignalTimer = 4000, kTalkTimer = 4001, kBatteryTimer = 4002;
  // A level asked beside the window: wParam 1 signal, 0 battery; lParam the level.
  static constexpr uint32_t kMsgLevel = 0x8110;
  static constexpr int kLineWidth = 110;
  static constexpr gdi::Color kHighlight = gdi::Rgb(0, 255, 0);

  CInfoPanel();
  ~CInfoPanel() override;

  // Set by the dialer window before creation.
  void SetLine(CDialerLine* line) { m_pLine = line; }
  void SetDialerWindow(ui::Window* window) { m_pDialerWindow = window; }
  ui::Window* GetDialerWindow() const { return m_pDialerWindow; }
  void SetSkin(const CDialerSkin* skin) { m_pSkin = skin; }
  // Whether the dialer is the page on screen (the phone is polled only
  // then); true when not set.
  void SetCurrentPageQuery(std::function<bool()> query) { m_isCurrentPage = std::move(query); }

  // A child of parent over rect (window text "InfoPanel", id 2001).
  bool Create(const ui::Rect& rect, ui::Window* parent);

  void StartTalkTimer();
  void StopTalkTimer();
  // The talk time text; the panel's copy is emptied.
  platform::WString TakeTalkTime();
  const platform::WString& GetTalkTimeText() const { return m_talkTimeText; }
  int GetSignalLevel() const { return m_nSignalLevel; }
  int GetBatteryLevel() const { return m_nBatteryLevel; }

  // "m:ss", or "h:mm:ss" from the first hour on (hours counted within a day).
  static platform::WString FormatTalkTime(int32_t seconds);
  // The number indexes of the three contact rows (-1: an empty row) and the
  // highlighted row (0-2) for n numbers, chosen index i and highlight
  // position p; every index lies in 0..n-1.
  static void ContactRows(int n, int i, int p, int rows[3], int* highlight);
  static uint32_t SignalIcon(int level);
  static uint32_t BatteryIcon(int level);

  // What the line shows now.
  InfoPanelContent Gather() const;
  // Draws content over the skin's panel background. numberFit (may be null)
  // is how many characters of the number fit in three lines.
  void Draw(gdi::DC& dc, const InfoPanelContent& content, size_t* numberFit = nullptr) const;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnPaint() override;
  bool OnEraseBkgnd(gdi::DC& dc) override;
  void OnTimer(uint32_t id) override;

 private:
  void SetRects(const ui::Rect& client);
  void TakeLevel(bool signal, int level);
  // Splits text over the given lines, each kLineWidth wide; the last part
  // is cut to what fits. Returns the characters shown.
  size_t DrawWrapped(gdi::DC& dc, platform::WStringView text, const ui::Rect* const* lines, int count) const;
  void DrawCentred(gdi::DC& dc, platform::WStringView text, const ui::Rect& rect) const;
  void DrawContactRows(gdi::DC& dc, const InfoPanelContent& content) const;
  void DrawIcons(gdi::DC& dc, const InfoPanelContent& content) const;
  bool IsPageShown() const { return !m_isCurrentPage || m_isCurrentPage(); }

  CDialerLine* m_pLine = nullptr;
  ui::Window* m_pDialerWindow = nullptr;
  const CDialerSkin* m_pSkin = nullptr;
  ui::Rect m_iconStrip;
  ui::Rect m_line1;
  ui::Rect m_row1;
  ui::Rect m_row2;
  ui::Rect m_row3;
  ui::Rect m_line2;
  ui::Rect m_line3;
  uint32_t m_nSignalTimer = 0;
  uint32_t m_nBatteryTimer = 0;
  uint32_t m_nTalkTimer = 0;
  int32_t m_nTalkSeconds = 0;
  int32_t m_nTalkStep = 1;
  platform::WString m_talkTimeText;
  int32_t m_nSignalLevel = -1;
  int32_t m_nBatteryLevel = -1;
  std::function<bool()> m_isCurrentPage;
};
