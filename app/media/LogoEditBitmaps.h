#pragma once
// Registers the logo editor's bitmaps (tool palette, line widths, colour
// spectrum, marker and arrow) once.
void RegisterLogoEditBitmaps();
