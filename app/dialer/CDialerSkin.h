#pragma once
// A dialer skin: the keypad picture, its mask (the pressed look of every
// button; pixel (0, 0) is the key colour, which belongs to no button) and
// the layout of its text file. Both pictures are decoded once, when the
// skin is loaded, so a file replaced later cannot blank the dialer; every
// place is clamped to the window and the pictures.
#include <cstdint>

#include "app/dialer/SkinLayout.h"
#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

class CDialerSkin {
 public:
  static constexpr int32_t kNormalResource = 311;
  static constexpr int32_t kMaskResource = 312;
  // The dialer window a skin is laid out for.
  static constexpr int kWindowWidth = 240;
  static constexpr int kWindowHeight = 320;
  static constexpr const char16_t* kDefaultSkinFolder = u"\\windows\\Frostel";
  static constexpr const char16_t* kDefaultSkinName = u"Frostel";
  static constexpr const char16_t* kSkinNameKey = u"SOFTWARE\\KELTO\\Dialer\\SkinName";
  // A skin's text file is small; a larger one is not read.
  static constexpr size_t kMaxSkinFileBytes = 1 << 20;

  CDialerSkin();
  virtual ~CDialerSkin();
  CDialerSkin(const CDialerSkin&) = delete;
  CDialerSkin& operator=(const CDialerSkin&) = delete;

  // Device paths. False, with the skin held before kept, when the text
  // file cannot be read or a picture does not load.
  bool LoadFromFiles(platform::WStringView sknPath, platform::WStringView normalPath,
                     platform::WStringView maskPath);
  bool LoadFromResources(platform::WStringView sknPath, int32_t normalId, int32_t maskId);
  // The skin of the dialer window: the one named in the registry when its
  // three files are there and load, else the built-in one when its text
  // file is there. False when neither loads (the window has no skin).
  bool LoadChosen();

  // The button under (x, y): the last one in file order whose rectangle
  // holds the point where the mask is not the key colour. False and 0 when
  // none.
  bool HitTest(int x, int y, int* id) const;
  void SetPressed(bool flag, int id);
  int GetPressed() const { return m_nPressedId; }
  // The first button with that id.
  bool GetButtonRect(int id, gdi::Rect* rect) const;
  // The keypad at (0, 0); a pressed button shows its mask over it, the key
  // colour transparent.
  void Paint(gdi::DC& dc) const;

  bool IsLoaded() const { return m_bLoaded != 0; }
  bool IsFromFiles() const { return m_bFromFiles != 0; }
  const SkinLayout& Layout() const { return m_layout; }
  const char16_t* GetNotice() const { return m_layout.notice; }
  const char16_t* GetVersion() const { return m_layout.version; }
  const char16_t* GetDesigner() const { return m_layout.designer; }
  const gdi::Rect& GetInfoPanelRect() const { return m_layout.infoPanel; }
  const gdi::Rect& GetSearchBoxRect() const { return m_layout.searchBox; }
  int GetContactsTop() const { return m_layout.contactsTop; }
  int GetButtonCount() const { return m_layout.buttonCount; }
  const SkinButton& GetButton(int i) const { return m_layout.buttons[i]; }
  // The keypad picture (the information panel's background) and the mask.
  const gdi::Bitmap& GetNormalPicture() const { return m_normal; }
  const gdi::Bitmap& GetMaskPicture() const { return m_mask; }
  gdi::Color GetKeyColor() const { return m_keyColor; }
  const platform::WString& GetNormalPath() const { return m_normalPath; }
  const platform::WString& GetMaskPath() const { return m_maskPath; }

  // The registry's skin path without extension (empty when missing).
  static platform::WString ReadSkinName();
  static bool WriteSkinName(platform::WStringView name);

 private:
  bool Adopt(platform::WStringView sknPath, gdi::Bitmap normal, gdi::Bitmap mask);

  int32_t m_nNormalResource = 0;
  int32_t m_nMaskResource = 0;
  platform::WString m_normalPath;
  platform::WString m_maskPath;
  SkinLayout m_layout;
  int32_t m_bFromFiles = 0;
  gdi::Color m_keyColor = 0;
  int32_t m_bPressed = 0;
  int32_t m_nPressedId = 0;
  int32_t m_bLoaded = 0;
  gdi::Bitmap m_normal;
  gdi::Bitmap m_mask;
};
