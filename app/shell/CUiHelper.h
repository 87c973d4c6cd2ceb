#pragma once
// Utility operations every part of the user interface shares: filter
// combos, the input panel, number clean-up, file names and dates, list
// sizing and the hand-over check of every dialog.
#include <cstdint>

#include "platform/core/Clock.h"
#include "platform/core/Text.h"

namespace ui {
class ComboBox;
class ListControl;
class Window;
}  // namespace ui

// The request a dialog gives way to.
constexpr const char16_t* kExchangeFile = u"\\PAVRXchg.dat";
constexpr const char16_t* kDialerOidKey = u"SOFTWARE\\KELTO\\Dialer\\Oid";

class CUiHelper {
 public:
  enum FilterKind { FILTER_MEDIA = 0, FILTER_CATEGORIES = 1, FILTER_GROUPS = 2 };
  enum UniqueName { NAME_CHANGED = 1, NAME_FREE = 2 };

  CUiHelper();  // theUiHelper := this
  ~CUiHelper();
  CUiHelper(const CUiHelper&) = delete;
  CUiHelper& operator=(const CUiHelper&) = delete;

  void FillFilterCombo(ui::ComboBox& combo, int kind, bool allGroups, bool withPhone, bool withContacts);
  void AccessSmsCenter(bool read, platform::WString& text);
  // The text after the first "." of the name; empty without one.
  static void GetFileExtension(platform::WString& out, platform::WStringView fileName);
  // Keeps the text after the last "\" (all of it without one).
  static void StripFolder(platform::WString& path);
  bool SelectAfterDelete(ui::ListControl& list, int row);
  // "%02d:%02d, <short date>" of the file's last write in local time.
  bool GetFileTimeText(platform::WString& text, platform::WStringView devicePath, platform::LocalTime* time);
  int MeasureListColumns(ui::ListControl& list, int* width, int* height);
  static bool IsDialString(platform::WStringView number);
  void HideSip(ui::Window* window);
  void ShowSip(ui::Window* window);
  void ApplyRemove0(platform::WString& out, platform::WStringView number);
  void ApplyRemoveX(platform::WStringView number, platform::WString& out);
  // The path, or the first free "stem(n).ext" beside it (n from 2).
  int MakeUniqueFileName(platform::WStringView devicePath, platform::WString& out);
  // Posts IDCANCEL to the dialog while another program has left a request
  // for the message page or the dialer.
  void CheckExternalRequest(ui::Window* dialog);
  static bool HasExternalRequest();
};

extern CUiHelper* theUiHelper;

// text := the string, or empty for a null pointer.
void SetStringOrEmpty(const char16_t* string, platform::WString& text);

// The code pages offered for message export and import, into a combo
// (description as text, number as item data); the count. (A free function:
// MLang is the platform's converter, below the window framework.)
int FillCodePageCombo(ui::ComboBox& combo);

// The program's texts of these services (added once, at first use).
void AddCoreServiceStrings();
// The text of id from the localised texts, else the built-in one.
platform::WString LoadText(int id);
