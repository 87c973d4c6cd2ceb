#pragma once
// The frame window: a top-level window with control bars, an accelerator
// table and a current view to which it routes commands first. Destroying
// the application's main frame ends the message loop.
#include <vector>

#include "platform/ui/ControlBar.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

namespace ui {

class FrameWindow : public Window {
 public:
  FrameWindow();

  // Creates the frame (a top-level window over the work area) with the
  // title text and accelerator table of resourceId.
  bool LoadFrame(uint32_t resourceId, uint32_t style, Window* parent = nullptr);

  void SetActiveView(Window* view) { activeView_ = view; }
  Window* GetActiveView() const { return activeView_; }

  void LoadAccelTable(std::vector<Accelerator> table) { accelerators_ = std::move(table); }
  const std::vector<Accelerator>& Accelerators() const { return accelerators_; }

  void AddControlBar(ControlBar* bar);
  void RemoveControlBar(ControlBar* bar);
  const std::vector<ControlBar*>& ControlBars() const { return bars_; }
  // Places the control bars; the rest is the client area left to the frame.
  virtual void RecalcLayout();
  Rect GetFreeClientRect() const;

  // Active view, then the frame's own map, then the application.
  bool OnCmdMsg(uint32_t id, int code, void* extra, bool probe) override;
  // Accelerators become commands of the frame.
  bool PreTranslateMessage(MSG& msg) override;

 protected:
  void OnSize(uint32_t type, int cx, int cy) override;
  void OnDestroy() override;

 private:
  Window* activeView_ = nullptr;
  std::vector<Accelerator> accelerators_;
  std::vector<ControlBar*> bars_;
};

}  // namespace ui
