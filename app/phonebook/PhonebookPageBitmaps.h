#pragma once
// The phonebook page's pictures: row states (131, 12 x 10 each), check
// boxes (205, 16 x 10), header arrows (159, 14 x 10), the tool bar (174)
// and the media pane's icons. Registered once; a resource the program
// already has stays.

constexpr unsigned kRowImagesBitmap = 131;
constexpr unsigned kCheckImagesBitmap = 205;
constexpr unsigned kHeaderArrowsBitmap = 159;
constexpr unsigned kPhonebookToolBarBitmap = 174;

void RegisterPhonebookPageBitmaps();
