#pragma once
// The program's resources: bitmaps (PNG files embedded at build time,
// registered at start), menu and dialog templates by id, accelerator
// tables, and texts. Texts come from the lookup the program installs (its
// string table behind its language file); the framework's own texts keep
// their standard numbers and have English defaults here.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/Text.h"
#include "platform/gdi/Bitmap.h"

namespace ui {

struct MenuTemplate;
struct DialogTemplate;

constexpr uint8_t FVIRTKEY = 0x1;
constexpr uint8_t FSHIFT = 0x4;
constexpr uint8_t FCONTROL = 0x8;
constexpr uint8_t FALT = 0x10;
struct Accelerator {
  uint8_t flags = FVIRTKEY;
  uint16_t key = 0;  // virtual key
  uint16_t command = 0;
};

// The framework's own texts.
constexpr uint32_t AFX_IDP_PARSE_INT = 0xF110;
constexpr uint32_t AFX_IDP_PARSE_REAL = 0xF111;
constexpr uint32_t AFX_IDP_PARSE_INT_RANGE = 0xF112;
constexpr uint32_t AFX_IDP_PARSE_REAL_RANGE = 0xF113;
constexpr uint32_t AFX_IDP_PARSE_STRING_SIZE = 0xF114;
constexpr uint32_t AFX_IDP_PARSE_RADIO_BUTTON = 0xF115;
constexpr uint32_t AFX_IDP_PARSE_BYTE = 0xF116;
constexpr uint32_t AFX_IDP_PARSE_UINT = 0xF117;
// Message-box buttons and the file dialog.
constexpr uint32_t IDS_UI_OK = 0xF200;
constexpr uint32_t IDS_UI_CANCEL = 0xF200 + 1;
constexpr uint32_t IDS_UI_YES = 0xF200 + 2;
constexpr uint32_t IDS_UI_NO = 0xF200 + 3;
constexpr uint32_t IDS_UI_ABORT = 0xF200 + 4;
constexpr uint32_t IDS_UI_RETRY = 0xF200 + 5;
constexpr uint32_t IDS_UI_IGNORE = 0xF200 + 6;
constexpr uint32_t IDS_UI_ERROR = 0xF200 + 7;
constexpr uint32_t IDS_UI_OPEN = 0xF200 + 8;
constexpr uint32_t IDS_UI_SAVE_AS = 0xF200 + 9;
constexpr uint32_t IDS_UI_NAME = 0xF200 + 10;
constexpr uint32_t IDS_UI_FOLDER = 0xF200 + 11;
constexpr uint32_t IDS_UI_TYPE = 0xF200 + 12;
constexpr uint32_t IDS_UI_REPLACE = 0xF200 + 13;
constexpr uint32_t IDS_UI_NOT_FOUND = 0xF200 + 14;
constexpr uint32_t IDS_UI_DEVICE = 0xF200 + 15;

class Resources {
 public:
  // Image file data (PNG); decoded on first use.
  static void AddBitmap(uint32_t id, std::span<const uint8_t> imageData);
  static void AddBitmap(uint32_t id, const gdi::Bitmap& bitmap);
  static std::optional<gdi::Bitmap> LoadBitmap(uint32_t id);

  // Templates are kept by pointer: they are the program's static tables.
  static void AddMenu(const MenuTemplate* tmpl);
  static const MenuTemplate* FindMenu(uint32_t id);
  static void AddDialog(const DialogTemplate* tmpl);
  static const DialogTemplate* FindDialog(uint32_t id);
  // Every template kept, in id order.
  static std::vector<const DialogTemplate*> Dialogs();

  static void AddAccelerators(uint32_t id, std::vector<Accelerator> table);
  static std::vector<Accelerator> LoadAccelerators(uint32_t id);

  // The program's texts (its language file first, its string table
  // second); false when it has none for id.
  static void SetTextLookup(std::function<bool(uint32_t id, platform::WString& text)> lookup);
  // The program's text, else the framework's own, else false.
  static bool LoadString(uint32_t id, platform::WString& text);
  static platform::WString String(uint32_t id);
};

}  // namespace ui
