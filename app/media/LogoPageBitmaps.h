#pragma once
// Registers the logo page's bitmaps (row images, tool bar) once.
void RegisterLogoPageBitmaps();
