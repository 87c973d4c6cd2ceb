#pragma once
// The title bar's, function list's and file browser's pictures: page icons
// (157), find button (243, 244), drop-down arrow (130), folder and file
// (248). Registered once; a resource the program already has stays.
void RegisterShellBitmaps();
