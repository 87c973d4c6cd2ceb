#pragma once
// The message text control. A stretch of text between two U+0001 markers
// is a blink field: the control hides the markers and shows the field
// blinking. In viewer mode (the message page) a double tap asks the owner
// to forward the message and tap-and-hold opens the edit menu; as the
// editor of the Write SMS dialog it toggles fields on the selection and
// keeps them on their text while the user edits.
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
  static constexpr const char16_t* kFixedPitchFace = u"Courier New";
  using Field = std::pair<int, int>;
  using FieldList = std::vector<Field>;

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

  // The "*" rule on the selection [a, b): removes, cuts or joins the fields
  // it meets, else adds it. False (nothing done) for an empty selection.
  bool ToggleField();
  static void ToggleField(FieldList& fields, int a, int b);
  // Moves, stretches, clips or drops the fields after an edit that turned
  // before into after with the caret at caret (the end of what was typed).
  static void AdjustFields(FieldList& fields, platform::WStringView before, platform::WStringView after, int caret);

  // Before creation: a Courier New font of the system font's size is made.
  void AllowFixedPitch(bool allowed) { m_bFixedPitchAllowed = allowed ? 1 : 0; }
  // The fixed-pitch font (when allowed) or the system font.
  void UseFixedPitch(bool on);
  bool IsFixedPitch() const { return m_bFixedPitch != 0; }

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
  void OnSetFocus(ui::Window* old) override;
  bool OnChildNotify(uint32_t msg, ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* result) override;

 private:
  void Paint(gdi::DC& dc);
  void OnTextEdited();
  void BlinkWhenFields();

  ui::Window* m_pOwner = nullptr;
  ui::Window* m_pMenuOwner = nullptr;
  int32_t m_bFixedPitchAllowed = 0;
  int32_t m_bFixedPitch = 0;
  gdi::Font m_fixedFont;
  gdi::Font m_systemFont;
  uint32_t m_nTimer = 0;
  int32_t m_nPhase = 1;
  platform::WString m_plain;
  std::vector<std::pair<int, int>> m_fields;
  int32_t m_bViewer = 0;
  int32_t m_nLastLength = 0;
};
