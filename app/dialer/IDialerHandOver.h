#pragma once
// What another page needs of the dialer page to hand it a number: the line
// controller that takes the number, the name and state 4, and the dialer
// window that is posted the call button's command.
class CDialerLine;
namespace ui {
class Window;
}

class IDialerHandOver {
 public:
  virtual CDialerLine* GetDialerLine() = 0;
  virtual ui::Window* GetDialerWindow() = 0;

 protected:
  ~IDialerHandOver() = default;
};
