#pragma once
// Starting other programs: posix_spawn with an argument vector, never a shell.
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts program (looked up on PATH when it has no "/") with args; does not
// wait. False when it could not be started.
bool StartProcess(const std::string& program, const std::vector<std::string>& args);
// The same; onExit, when given, runs on a thread of its own once the child
// ended, with its exit status (-1 when a signal ended it).
bool StartProcess(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(int status)> onExit);
// Ends the threads that wait for started programs and joins them: call it
// before what their onExit reaches (the window framework) goes. A program
// still running is left to run; its onExit is never called.
void StopProcessWatches();

// Whether a crash may write this process's memory to a core file (and
// another process of the user may read it): off while secrets are held.
void AllowCoreDumps(bool allow);
// Opens a document or URL with the desktop's handler (xdg-open). False when
// the handler could not be started; one that gives up later (no program for
// the target, or the target missing) calls onFailed on its own thread.
bool OpenWithDesktop(const std::string& target, std::function<void()> onFailed = {});

}  // namespace platform
