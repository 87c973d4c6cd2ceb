#pragma once
// The nine-key alphabet bar with its query edit: tapping a key jumps the
// owner's list to the key's first letter, tapping it again to the next.
#include <cstdint>

#include "platform/core/Text.h"
#include "platform/ui/Window.h"

namespace ui {
class Edit;
}

class CLetterBar : public ui::Window {
 public:
  static constexpr int kKeys = 9;
  // Pixels between a key's label and its separators.
  static constexpr int kKeyPadding = 2;
  static constexpr uint32_t kQueryEditId = 1123;

  // What the bar needs of its page (the phonebook page, the dialer's
  // search header).
  class Owner {
   public:
    virtual void JumpToLetter(platform::WStringView letters) = 0;
    virtual void TakeQueryText() = 0;
    virtual void RefreshView() = 0;

   protected:
    ~Owner() = default;
  };

  static const char16_t* KeyText(int key);
  // The key under x of a bar width pixels wide: every x inside the width
  // maps to one of the nine keys; -1 outside it or for an empty bar.
  static int KeyAt(int x, int width);
  // The left edge of key (key 9: the right edge of the bar).
  static int KeyLeft(int key, int width);
  // The largest font up to base in which every label keeps its padding
  // inside a key keyWidth pixels wide.
  static gdi::Font KeyFont(const gdi::Font& base, int keyWidth);

  CLetterBar() = default;
  void SetOwner(Owner* owner) { m_pOwner = owner; }
  void SetQueryEdit(ui::Edit* edit) { m_pQueryEdit = edit; }

  // One tap on key: the letters the owner jumps to.
  platform::WString Tap(int key);
  // The query edit changed.
  void OnQueryChanged();

  int ChosenKey() const { return m_nChosenKey; }
  int TapCount() const { return m_nTapCount; }

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;

 private:
  int m_nChosenKey = -1;
  int m_nTapCount = -1;
  ui::Edit* m_pQueryEdit = nullptr;
  Owner* m_pOwner = nullptr;
};
