#pragma once
// The message text control. A stretch of text between two U+0001 markers
// is a blink field: the control hides the markers and shows the field
// blinking. In viewer mode (the message page) a double tap asks the owner
// to forward the message and tap-and-hold opens the edit menu.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/Edit.h"

class CSMSEdit : public ui::Edit {
 public:
  static constexpr uint32_t kViewerId = 1007;
  static constexpr uint32_t kBlinkTimer = 1;
  static constexpr uint32_t kBlinkMs = 1000;
  static constexpr uint32_t kForwardCommand = 32844;
  static constexpr char16_t kMarker = 1;

  CSMSEdit();
  ~CSMSEdit() override;

  // owner hears the double tap; menuOwner gets the tap-and-hold menu's
  // command (the main frame, which routes it to the page).
  void SetViewerMode(ui::Window* owner, ui::Window* menuOwner);
  bool IsViewer() const { return m_bViewer != 0; }

  // Text with markers: the fields are taken out; a marker left unpaired
  // drops them all. Blinking runs while there are fields.
  void SetText(platform::WStringView text);
  // The shown text with a marker before and after every field.
  platform::WString GetText() const;
  const std::vector<std::pair<int, int>>& Fields() const { return m_fields; }
  const platform::WString& PlainText() const { return m_plain; }
  // Splits text with markers into the plain text and its fields.
  static bool ParseFields(platform::WStringView text, platform::WString& plain,
                          std::vector<std::pair<int, int>>& fields);

  void StartBlinking();
  void StopBlinking();
  bool IsBlinking() const { return m_nTimer != 0; }
  // 1: fields covered ("on"), 0: shown as text.
  int BlinkPhase() const { return m_nPhase; }
  void SetBlinkPhase(int phase);
  // The rectangles that cover the fields in the "on" phase, line by line.
  std::vector<ui::Rect> FieldRects() const;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnDestroy() override;
  void OnTimer(uint32_t id) override;
  void OnLButtonDblClk(uint32_t flags, ui::Point point) override;
  void OnTapAndHold(ui::Point point) override;

 private:
  void Paint(gdi::DC& dc);

  ui::Window* m_pOwner = nullptr;
  ui::Window* m_pMenuOwner = nullptr;
  uint32_t m_nTimer = 0;
  int32_t m_nPhase = 1;
  platform::WString m_plain;
  std::vector<std::pair<int, int>> m_fields;
  int32_t m_bViewer = 0;
  int32_t m_nLastLength = 0;
};
