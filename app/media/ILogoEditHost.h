#pragma once
// What the drawing window, the tool palette and the colour buttons ask of
// the dialog that holds them (the logo editor, the icon conversion).
#include "platform/gdi/Types.h"

class ILogoEditHost {
 public:
  virtual void SelectTool(int tool) = 0;
  // Picture pixel of a colour-picker tap.
  virtual void PickColourAt(int x, int y) = 0;
  virtual void SetPenWidth(int width) = 0;
  virtual void SetColours(gdi::Color foreground, gdi::Color background) = 0;

 protected:
  ~ILogoEditHost() = default;
};
