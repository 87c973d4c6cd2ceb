#pragma once
// The one application object of a ui test process and small helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <functional>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/gdi/Bitmap.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace uitest {

// The application with its message map open to tests.
class TestApplication : public ui::Application {
 public:
  using ui::CommandTarget::MapCommand;
  using ui::CommandTarget::MapUpdateUI;
};

inline TestApplication& App() {
  static TestApplication* app = [] {
    // Pictures of the tests go to ${build}/artifacts also when the test runner
    // did not say where the build is.
    setenv("KALUMO_BINARY_DIR", testsupport::BinaryDir().c_str(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new TestApplication();
  }();
  return *app;
}

// A window that records the messages of its map and lets tests add their own.
class Probe : public ui::Window {
 public:
  using ui::Window::MapMessage;
  using ui::Window::MapNotify;
  using ui::Window::MapControl;
  using ui::Window::MapCommand;
  using ui::Window::MapUpdateUI;
  using ui::Window::MapReflectNotify;

  struct Notice {
    uint32_t id;
    int code;
  };
  std::vector<Notice> commands;  // control notifications and commands seen by OnCommand
  std::vector<ui::NMHDR> notices;
  std::function<void(ui::NMHDR*)> onNotify;

 protected:
  bool OnCommand(ui::WPARAM w, ui::LPARAM l) override {
    commands.push_back({ui::LoWord(w), static_cast<int>(ui::HiWord(w))});
    return ui::Window::OnCommand(w, l);
  }
  bool OnNotify(ui::WPARAM w, ui::LPARAM l, ui::LRESULT* result) override {
    auto* h = reinterpret_cast<ui::NMHDR*>(l);
    if (h->code != ui::LVN_GETDISPINFO) notices.push_back(*h);
    if (onNotify) onNotify(h);
    return ui::Window::OnNotify(w, l, result);
  }
};

// The window as the driver pictures it, kept as artifacts/<name>.png for a
// look and read back; empty when it could not be taken.
inline gdi::Bitmap PictureOf(ui::TestDriver& driver, ui::Window& window, const std::string& name) {
  std::string path = ui::TestDriver::ArtifactPath(name);
  if (!driver.SavePng(window, path)) return {};
  auto bitmap = gdi::Bitmap::FromImageData(testsupport::ReadFileBytes(path));
  return bitmap ? *bitmap : gdi::Bitmap();
}

// The window pictured with the input panel raised (<name>_panel_raised)
// and then lowered (<name>), which it is left in.
inline void PicturesWithPanel(ui::TestDriver& driver, ui::Window& window, const std::string& name) {
  for (bool raised : {true, false}) {
    if (raised) ui::InputPanel::Show();
    else ui::InputPanel::Hide();
    driver.Pump();
    PictureOf(driver, window, name + (raised ? "_panel_raised" : ""));
  }
}

// Pixels inside r (clipped to the picture) whose colour differs from c by
// more than tolerance in a channel.
inline int PixelsUnlike(const gdi::Bitmap& picture, ui::Rect r, gdi::Color c, int tolerance = 48) {
  int count = 0;
  for (int y = std::max(0, r.top); y < std::min(picture.Height(), r.bottom); ++y)
    for (int x = std::max(0, r.left); x < std::min(picture.Width(), r.right); ++x) {
      gdi::Color p = picture.GetPixel(x, y);
      if (std::abs(gdi::RedOf(p) - gdi::RedOf(c)) > tolerance || std::abs(gdi::GreenOf(p) - gdi::GreenOf(c)) > tolerance ||
          std::abs(gdi::BlueOf(p) - gdi::BlueOf(c)) > tolerance)
        ++count;
    }
  return count;
}

// Every test runs with a driver, so that nothing waits for a hand.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    platform::Clock::SetScale(0.01);
  }
  void TearDown() override {
    driver.Pump();
    EXPECT_TRUE(driver.Failures().empty()) << (driver.Failures().empty() ? "" : driver.Failures().front());
    platform::Clock::SetScale(1.0);
  }
  std::vector<ui::NMHDR> NoticesOf(const Probe& p, int code) {
    std::vector<ui::NMHDR> out;
    for (auto& n : p.notices)
      if (n.code == code) out.push_back(n);
    return out;
  }
  ui::TestDriver driver;
};

}  // namespace uitest
