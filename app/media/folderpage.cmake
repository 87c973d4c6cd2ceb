# The common part of the logo and ring-tone pages: a page listing the files
# of one folder, with its folder tree and the file clipboard's commands.
kalumo_static_library(kalumo_folder_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CFolderPageView.cpp
  LIBS kalumo_shell_frame kalumo_shell_ui kalumo_ui kalumo_gdi kalumo_platform_core)
