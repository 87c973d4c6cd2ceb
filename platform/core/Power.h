#pragma once
// Power status from /sys/class/power_supply ($KALUMO_POWER_SUPPLY_DIR
// overrides the folder for tests).
namespace platform {

// Main battery charge in percent, or -1 when no battery is known.
int MainBatteryPercent();
// True when running on mains power (or unknown).
bool OnMainsPower();

}  // namespace platform
