#pragma once
// The logo editor's texts: ids and the built-in English table.
enum LogoEditText : int {
  kTextLogoOperationFailed = 65187,
  kTextSelectForeground = 65272,
  kTextSelectBackground = 65273,
};

// Adds the table once; the canvas and the colour windows call it before
// their first text.
void AddLogoEditStrings();
