#include "platform/gdi/Types.h"

namespace gdi {

// The handheld's colour scheme: grey bars, white windows and dialogs.
Color GetSysColor(int index) {
  static constexpr Color kTable[] = {
      Rgb(192, 192, 192),  // scroll bar (bars and panes)
      Rgb(0, 128, 128),    // desktop
      Rgb(0, 0, 128),      // active caption
      Rgb(128, 128, 128),  // inactive caption
      Rgb(255, 255, 255),  // menu
      Rgb(255, 255, 255),  // window
      Rgb(0, 0, 0),        // window frame
      Rgb(0, 0, 0),        // menu text
      Rgb(0, 0, 0),        // window text
      Rgb(255, 255, 255),  // caption text
      Rgb(192, 192, 192),  // active border
      Rgb(192, 192, 192),  // inactive border
      Rgb(128, 128, 128),  // application workspace
      Rgb(0, 0, 128),      // highlight
      Rgb(255, 255, 255),  // highlight text
      Rgb(192, 192, 192),  // button face
      Rgb(128, 128, 128),  // button shadow
      Rgb(128, 128, 128),  // grey text
      Rgb(0, 0, 0),        // button text
      Rgb(192, 192, 192),  // inactive caption text
      Rgb(255, 255, 255),  // button highlight
      Rgb(0, 0, 0),        // 3-D dark shadow
      Rgb(224, 224, 224),  // 3-D light
      Rgb(0, 0, 0),        // tool-tip text
      Rgb(255, 255, 225),  // tool-tip background
      Rgb(255, 255, 255),  // static controls and dialogs
      Rgb(0, 0, 0),        // static text
  };
  if (index < 0 || index >= static_cast<int>(sizeof kTable / sizeof kTable[0])) return Rgb(0, 0, 0);
  return kTable[index];
}

}  // namespace gdi
