#pragma once
// The ring-tone pictures as bitmap resources (registered once, at first use).
void RegisterRingtoneBitmaps();
