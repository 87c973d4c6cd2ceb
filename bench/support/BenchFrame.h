#pragma once
// The main frame as the benches of its pages start it.
#include "platform/core/Text.h"

class CMainFrame;
namespace ui {
class Application;
class TestDriver;
}  // namespace ui

namespace bench {

// Makes path (a device path) the last data file, which the frame opens at
// start.
void SetLastDataFile(platform::WStringView path);
// Writes the data file path (a device path) with count phone-memory
// entries, named by first names and numbers in a shuffled order.
bool WritePhonebookFile(const platform::WString& path, int count);
// Writes the message file path (a device path) with count messages from 500
// numbers, a quarter of them sent; long: each a text of two parts, as a
// long text imported from a file is kept.
bool WriteMessageFile(const char16_t* path, int count, bool longTexts = false);
// Loads and shows frame as the program does when started with loadWord
// ("Load1": that page first), as the application's main window, and waits
// until its last data file is read; false when either fails.
bool ShowFrame(ui::Application& app, ui::TestDriver& driver, CMainFrame& frame, const char16_t* loadWord);

}  // namespace bench
