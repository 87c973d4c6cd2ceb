#pragma once
// What a skin's text file (".skn") says: its notice, version and designer,
// the places of the information panel, the search box and the contacts
// list, and its buttons. ParseSkinLayout is the reader, a pure function of
// the file's bytes; the values it gives are bounded only by their fields,
// CDialerSkin clamps the places to the window and the pictures.
#include <cstdint>
#include <string_view>

#include "platform/gdi/Types.h"

struct SkinButton {
  char name[16];      // at most 15 characters
  int32_t commandId;  // a DialerCommand
  int32_t left, top, right, bottom;
};

struct SkinLayout {
  static constexpr int kMaxButtons = 24;
  // A line of the file is read in pieces of at most this many characters.
  static constexpr size_t kMaxLine = 511;
  // A text value converts at most this many characters.
  static constexpr size_t kMaxTextChars = 127;

  char16_t notice[128];
  char16_t version[16];
  char16_t designer[64];
  gdi::Rect infoPanel;
  gdi::Rect searchBox;
  int32_t contactsTop;
  int32_t buttonCount;
  SkinButton buttons[kMaxButtons];
};

// The dialer's command ids a skin button may carry: digits, "*", "#", the
// call and search keys and the operator refresh.
bool IsSkinCommandId(int32_t id);

// Empties layout, then reads the text. Lines end at LF (a CR before it is
// part of the line end); a keyword must begin its line after blanks and
// tabs. Buttons beyond kMaxButtons and buttons whose id is not a skin
// command are left out.
void ParseSkinLayout(std::string_view text, SkinLayout& layout);
