#pragma once
// The texts of the dialer's skins and information panel.
enum DisplayText : int {
  kTextAccept = 65244,
  kTextNoSkinFiles = 65259,
};

// Adds the table once.
void AddDisplayStrings();
