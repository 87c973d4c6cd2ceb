#pragma once
// The built-in English texts of the frame, its pages' base and the file
// choosers (added once, at first use).
void AddShellStrings();
