#pragma once
// The information strip of a ring-tone list: the melody's title, tempo and
// note count, with a play button at its left edge that plays the list's
// selected melody.
#include <cstdint>

#include "app/media/CMelodyPlayButton.h"
#include "platform/core/Text.h"
#include "platform/ui/Window.h"

class CRingtoneListBase;

class CRingtoneInfoWnd : public ui::Window {
 public:
  static constexpr uint32_t kButtonId = 1009;
  static constexpr int kTextLeft = CMelodyPlayButton::kFaceWidth + 6;

  CRingtoneInfoWnd();
  ~CRingtoneInfoWnd() override;

  bool CreateStrip(const ui::Rect& rect, ui::Window* parent, uint32_t id);
  // Without a name the three texts are emptied.
  void SetInfo(const char16_t* name, int tempo, int count);
  void BindList(CRingtoneListBase* list);

  const platform::WString& TitleText() const { return m_title; }
  const platform::WString& TempoText() const { return m_tempo; }
  const platform::WString& NotesText() const { return m_notes; }

  CMelodyPlayButton m_button;

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnPaint() override;

 private:
  platform::WString m_title;
  platform::WString m_tempo;
  platform::WString m_notes;
};
