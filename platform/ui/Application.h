#pragma once
// The application object: the user-interface thread's message loop, the
// program's start and exit hooks, its command line and main window. The
// thread that constructs it is the user-interface thread.
#include <vector>

#include "platform/core/Text.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Messages.h"

namespace ui {

class Window;

class Application : public CommandTarget {
 public:
  Application();
  ~Application() override;

  static Application* Current();

  // Start-up hook: false ends the program before the loop.
  virtual bool InitInstance() { return true; }
  // Exit hook; its result is the program's exit code.
  virtual int ExitInstance() { return quitCode_; }
  // Called when the queue runs empty; true asks for another call.
  virtual bool OnIdle(long count);
  // Last chance for input messages no window took.
  virtual bool PreTranslateMessage(MSG& msg);

  // InitInstance, the loop until WM_QUIT (PostQuitMessage, or destroying
  // the main window), ExitInstance.
  int Run();

  // The program's command line (without the program name).
  void SetCommandLine(int argc, char** argv);
  void SetCommandLine(std::vector<platform::WString> arguments) { arguments_ = std::move(arguments); }
  const std::vector<platform::WString>& Arguments() const { return arguments_; }
  // The first parameter that is not a switch ("-x" or "/x"), or empty.
  platform::WString FileNameParameter() const;

  // Set once the window exists (its handle is published for other threads).
  void SetMainWindow(Window* w);
  Window* GetMainWindow() const { return mainWindow_; }
  // The main window's handle as last set, or 0; safe from any thread, so
  // that a worker posts to the window that is main when it posts.
  static Handle MainWindowHandle();
  int ShowCommand() const { return showCommand_; }
  void SetShowCommand(int cmd) { showCommand_ = cmd; }

  void SetQuitCode(int code) { quitCode_ = code; }

 private:
  std::vector<platform::WString> arguments_;
  Window* mainWindow_ = nullptr;
  int showCommand_ = 1;
  int quitCode_ = 0;
};

// Ends the message loop with code (after the messages already queued),
// and with it every modal loop that runs; safe from any thread.
void PostQuitMessage(int code);
// True once the loop was told to end: no modal loop runs any more.
bool QuitRequested();
// Handles every message and event waiting now, then returns.
void PumpMessages();

}  // namespace ui
