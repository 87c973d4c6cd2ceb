#pragma once
// The dialer's pictures as bitmap resources: the built-in skin's keypad
// (311) and mask (312), the signal (282-285, 291) and battery (313-317)
// icons. Registered once, at first use.
void RegisterDialerBitmaps();
