#pragma once
// The framework's test driver. While one exists (one at a time) modal
// dialogs, message boxes and popup menus are answered from its script
// instead of by a user; everything shown is logged, and whatever the script
// did not expect is recorded as a failure and closed (dialogs with
// IDCANCEL), so no test waits for a hand. It also injects taps, long
// presses, keys and text through the toolkit (so they pass the same
// filters and handlers as real input) and saves any window as a PNG.
//
//   ui::TestDriver driver;
//   driver.Expect(ui::Step::ForDialog(171).Snapshot("sync").Then([&](ui::Dialog& d) {
//     d.CheckDlgButton(1054, 0);
//     d.PressButton(IDOK);
//   }));
//   driver.Expect(ui::Step::ForMessage(65075).Answer(IDOK));
//   driver.Expect(ui::Step::ForDialog(171).Press(IDCANCEL));
//   page.RunTheCommand();
//   EXPECT_TRUE(driver.Failures().empty());
//
// A dialog step runs once the dialog's modal loop is running; when the
// dialog is still open afterwards the next matching step runs, and with no
// such step the dialog is a failure unless the step let it run (LetRun:
// the dialog ends by itself within the time-out).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Notify.h"
#include "platform/ui/detail/DriverHooks.h"

namespace ui {

class Dialog;
class Window;
class ComboBox;
class ListControl;
class TreeControl;
class ToolBar;
class FileDialog;

struct Step {
  enum class Kind { Dialog, Message, Menu };
  Kind kind = Kind::Dialog;
  uint32_t id = 0;          // dialog id or text id; 0 matches any
  platform::WString text;   // part of the message text or of the dialog caption; empty matches any
  std::function<void(Dialog&)> act;
  int answer = 0;           // message box button / button a dialog step presses
  uint32_t command = 0;     // popup menu choice (0: none)
  bool letRun = false;
  uint32_t timeoutMs = 20000;
  std::string snapshot;     // artifact name of a PNG taken when the step runs

  static Step ForDialog(uint32_t dialogId);
  static Step ForCaption(platform::WStringView captionPart);
  static Step ForMessage(uint32_t textId);
  static Step ForMessageText(platform::WStringView textPart);
  static Step ForMenu();
  Step& Then(std::function<void(Dialog&)> fn);
  Step& Press(uint32_t buttonId);
  Step& Answer(int button);
  Step& Choose(uint32_t commandId);
  Step& LetRun(uint32_t timeoutMs = 20000);
  Step& Snapshot(std::string artifactName);
  // A file dialog chooses this device path (and presses OK).
  Step& ChooseFile(platform::WStringView devicePath);
};

class TestDriver : public detail::DriverHooks {
 public:
  TestDriver();
  ~TestDriver();
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  TestDriver& Expect(Step step);
  // Steps not used yet.
  size_t PendingSteps() const { return steps_.size(); }

  struct Event {
    enum class Kind { Dialog, Message, Menu, Beep } kind;
    uint32_t id = 0;  // dialog id, text id, chosen command, beep type
    platform::WString text;  // message text or dialog caption
    platform::WString caption;
    uint32_t type = 0;       // message box type
    intptr_t result = 0;
    std::vector<Menu::ItemView> menu;
    Rect place;  // a popup menu's place on the screen
  };
  const std::vector<Event>& Log() const { return log_; }
  std::vector<Event> LogOf(Event::Kind kind) const;
  const std::vector<std::string>& Failures() const { return failures_; }
  // After a test that provoked failures on purpose.
  void ClearFailures() { failures_.clear(); }
  void ClearLog() { log_.clear(); }

  // Input, in client coordinates of the window.
  void Tap(Window& window, Point point);
  // A tap on the whole screen of the window's top-level window (navigation
  // bar with its "ok", the windows, the menu strip), in screen coordinates:
  // it reaches whatever a user's tap there reaches.
  void TapScreen(Window& window, Point screenPoint);
  // The stylus down on the screen and up again later (a tap-and-hold), and
  // the mouse coming onto a point of the screen without a button and going.
  void PressScreen(Window& window, Point screenPoint);
  void ReleaseScreen(Window& window, Point screenPoint);
  void HoverScreen(Window& window, Point screenPoint);
  void LeaveScreen(Window& window, Point screenPoint);
  // The title bar's "ok" of the window's screen (empty when not shown).
  Rect OkButtonOf(Window& window) const;
  // The stylus down, and up again later (a hold, a drag by hand).
  void Press(Window& window, Point point);
  void Release(Window& window, Point point);
  void DoubleTap(Window& window, Point point);
  void LongPress(Window& window, Point point);
  void RightClick(Window& window, Point point);
  void Drag(Window& window, Point from, Point to, int steps = 4);
  void Key(Window& window, uint32_t virtualKey, bool control = false, bool shift = false);
  void Type(Window& window, platform::WStringView text);
  // Types into whatever has the focus (a list's label editor).
  void TypeToFocus(platform::WStringView text);
  // Replaces an edit's (or an editable combo's) text as typing does.
  void SetText(Window& control, platform::WStringView text);
  void Click(Window& button);
  void SelectComboItem(ComboBox& combo, int index);
  void TapListItem(ListControl& list, int row, int column = 0);
  void DoubleTapListItem(ListControl& list, int row);
  void TapHeader(ListControl& list, int column);
  void TapTreeItem(TreeControl& tree, TreeItem item);
  void PressBarButton(ToolBar& bar, int index);

  // Handles everything queued; RunUntil keeps handling until done() holds
  // (false after timeoutMs of real time).
  void Pump();
  bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs = 10000);
  // The user-interface thread busy elsewhere: nothing is handled until a
  // worker waits for it (CallOnUiThread); false after timeoutMs of real time.
  bool HoldUntilAWorkerCalls(uint32_t timeoutMs = 10000);

  // ${KALUMO_BINARY_DIR}/artifacts/<name>.png (the folder is created).
  static std::string ArtifactPath(const std::string& name);
  // The window's screen (navigation bar, window, input panel, menu strip)
  // for a top-level window, else the window alone.
  bool SavePng(Window& window, const std::string& hostPath);
  // Paints the window (as SavePng does) without keeping the picture.
  bool Paint(Window& window);

  // Called by the framework. A message box is shown and pictured (-1) for
  // a Snapshot step.
  void OnModalStarted(Dialog& dialog) override;
  void OnModalEnded(Dialog& dialog) override;
  int AnswerMessageBox(platform::WStringView text, platform::WStringView caption, uint32_t type,
                       uint32_t textId) override;
  uint32_t AnswerPopupMenu(Menu& menu, Point point, Window* owner, Rect place) override;
  void RecordBeep(uint32_t type) override;

 private:
  void RunDialogSteps(Handle dialog);
  void QueueDialogSteps(Handle dialog);
  int FindStep(Step::Kind kind, uint32_t id, platform::WStringView text) const;
  void Fail(std::string what);

  // The modal dialogs running now.
  std::map<Handle, Dialog*> open_;
  // Dialogs whose steps have not had their turn yet, with their captions.
  std::map<const Dialog*, platform::WString> unrun_;
  std::vector<Step> steps_;
  std::vector<Event> log_;
  std::vector<std::string> failures_;
  uint64_t stamp_ = 1;
  uint64_t serial_ = 0;
};

}  // namespace ui
