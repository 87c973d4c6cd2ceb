#include "platform/ui/Application.h"

#include <QApplication>

#include "platform/ui/Window.h"
#include "platform/ui/detail/Core.h"

namespace ui {

Application::Application() {
  detail::Core& core = detail::Core::Get();
  core.app = this;
  // The loop is the process's: an application made after another one
  // ended (tests start the program many times) starts a loop of its own.
  core.quitting = false;
  core.quitCode = 0;
}

Application::~Application() {
  if (detail::Core* core = detail::Core::Existing(); core && core->app == this) {
    core->app = nullptr;
    core->mainWindow = 0;
  }
}

void Application::SetMainWindow(Window* w) {
  mainWindow_ = w;
  detail::Core::Get().mainWindow = w ? w->GetSafeHwnd() : 0;
}

Handle Application::MainWindowHandle() {
  detail::Core* core = detail::Core::Existing();
  return core ? core->mainWindow.load() : 0;
}

Application* Application::Current() {
  detail::Core* core = detail::Core::Existing();
  return core ? core->app : nullptr;
}

bool Application::OnIdle(long) { return false; }

bool Application::PreTranslateMessage(MSG&) { return false; }

void Application::SetCommandLine(int argc, char** argv) {
  arguments_.clear();
  for (int i = 1; i < argc; ++i) arguments_.push_back(platform::Utf8ToUtf16(argv[i]));
}

platform::WString Application::FileNameParameter() const {
  for (const auto& a : arguments_)
    if (!a.empty() && a[0] != u'-' && a[0] != u'/') return a;
  return {};
}

int Application::Run() {
  detail::Core& core = detail::Core::Get();
  if (!InitInstance()) {
    ExitInstance();
    return quitCode_;
  }
  if (!core.quitting) {
    core.inApplicationLoop = true;
    QApplication::exec();
    core.inApplicationLoop = false;
  }
  quitCode_ = core.quitCode;
  core.quitting = false;
  return ExitInstance();
}

void PostQuitMessage(int code) { detail::Core::Get().PostQuit(code); }

bool QuitRequested() {
  detail::Core* core = detail::Core::Existing();
  return core && core->quitting;
}

void PumpMessages() {
  detail::Core::Get();
  // Posted events may post further ones.
  for (int round = 0; round < 20; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  detail::Core::Get().RunIdle();
}

}  // namespace ui
