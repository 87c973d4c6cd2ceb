#pragma once
// The handheld's system metrics that the program's own drawing needs.
namespace ui {

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;

// The metric in pixels; 0 for one the framework does not know.
int GetSystemMetrics(int index);

}  // namespace ui
