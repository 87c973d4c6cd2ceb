#pragma once
// Localised texts: the language file ("\Windows\kal2Res.txt" for the
// program) replaces dialog, string and menu texts; every text the file does
// not hold comes from the module's built-in string table. The file is read
// once at Open into immutable tables, so lookups are safe from any thread.
// Windows are reached only through IDialogTextSink and the message-box hook,
// which the window framework provides.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Text.h"
#include "platform/text/BuiltinStrings.h"

// What LoadDialogTexts needs of a window: its caption and its children by
// control id.
class IDialogTextSink {
 public:
  virtual void SetCaption(platform::WStringView text) = 0;
  virtual bool HasChild(int controlId) const = 0;
  virtual void SetChildText(int controlId, platform::WStringView text) = 0;

 protected:
  ~IDialogTextSink() = default;
};

// The texts of one dialog block: caption, then (control id, text) in file order.
struct DialogTexts {
  platform::WString caption;
  std::vector<std::pair<int, platform::WString>> controls;
};

// The texts of one popup of a menu block. items has one entry per item of
// the popup; an empty entry keeps the resource text.
struct MenuPopupTexts {
  platform::WString caption;
  std::vector<std::optional<platform::WString>> items;
};

class CTextStore {
 public:
  enum Section { kDialog = 0, kString = 1, kMenu = 2, kCommon = 3 };

  // Message-box types and answers, as the handheld numbers them.
  static constexpr unsigned kMbOk = 0, kMbOkCancel = 1, kMbAbortRetryIgnore = 2,
                            kMbYesNoCancel = 3, kMbYesNo = 4, kMbRetryCancel = 5,
                            kMbTypeMask = 0x0F;
  static constexpr int kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdYes = 6, kIdNo = 7;

  // Shows a message box and returns the button pressed; the text id lets a
  // test script answer the box by id.
  using MessageBoxHook =
      std::function<int(int textId, platform::WStringView text, unsigned type, unsigned helpId)>;

  static constexpr int kMaxPath = 260;     // the path, terminator included
  static constexpr int kFieldUnits = 256;  // a field of at most 254 characters

  // Falls back on the program's built-in table.
  constexpr CTextStore() noexcept = default;
  explicit CTextStore(const BuiltinStringTable& builtins) noexcept : builtins_(&builtins) {}
  CTextStore(const CTextStore&) = delete;
  CTextStore& operator=(const CTextStore&) = delete;

  // Reads the language file (a device path of at most 259 characters) and
  // replaces what an earlier Open read. The result is the open flag.
  bool Open(platform::WStringView devicePath);
  void Close();
  bool IsOpen() const;
  bool GetFileName(char16_t* buffer, int size) const;

  // Byte position just after the section's header line, or -1.
  int64_t SeekSection(int section) const;

  // Apply the dialog block's texts to a window; false when the file, the
  // Dialog section, the block or its caption line is missing (the window
  // then keeps its resource texts). LoadWindowTexts also sounds the
  // question beep for a missing block.
  bool LoadDialogTexts(int dialogId, IDialogTextSink& dialog) const;
  bool LoadWindowTexts(int dialogId, IDialogTextSink& window) const;
  std::optional<DialogTexts> FindDialogTexts(int dialogId) const;

  // The texts of a menu block for a menu of the given shape (for each popup,
  // its item ids in order; 0 and -1 are separators and submenus, which have
  // no line). Empty when there is no localised menu: the resource texts
  // stand. A result shorter than the menu has popups means the popups
  // after it get no button.
  std::optional<std::vector<MenuPopupTexts>> FindMenuTexts(
      int menuId, std::span<const std::vector<int>> popupItemIds) const;

  // The String section's text, else the built-in one (the result of that load).
  bool LoadString(int id, platform::WString& text) const;
  // The String section's text cut to size - 1 characters, else module's table.
  bool LoadStringBuffer(const BuiltinStringTable& module, int id, char16_t* buffer, int size) const;
  // Shows the text of id through the hook. Without a hook nothing is shown
  // and the answer that changes nothing comes back (see DefaultAnswer).
  int MessageBox(int id, unsigned type = kMbOk, unsigned helpId = 0) const;

  // Installed by the window framework at start; an empty hook removes it.
  static void SetMessageBoxHook(MessageBoxHook hook);
  // OK for a box that only informs, Cancel where there is one, else No, Abort.
  static int DefaultAnswer(unsigned type);

 private:
  struct Content;
  std::shared_ptr<const Content> Snapshot() const;
  std::optional<platform::WString> FileString(int id) const;
  const BuiltinStringTable& Builtins() const;

  mutable std::mutex mutex_;
  std::shared_ptr<const Content> content_;
  const BuiltinStringTable* builtins_ = nullptr;
};

// The program's text store, opened on "\Windows\kal2Res.txt" at start.
extern CTextStore theTextStore;
