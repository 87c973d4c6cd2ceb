#pragma once
// Plugs the library's dialogs into the connection manager and its message
// boxes into the window framework. The library does so when the program
// first asks for a connection manager; tests that link the dialogs call it
// themselves.
void InstallDorsanDialogs();
