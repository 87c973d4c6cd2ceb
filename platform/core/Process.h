#pragma once
// Starting other programs: posix_spawn with an argument vector, never a shell.
#include <string>
#include <vector>

namespace platform {

// Starts program (looked up on PATH when it has no "/") with args; does not
// wait. False when it could not be started.
bool StartProcess(const std::string& program, const std::vector<std::string>& args);
// Opens a document or URL with the desktop's handler (xdg-open).
bool OpenWithDesktop(const std::string& target);

}  // namespace platform
