# The Icon Conversion dialog: the drawing kit turning a picture into one
# logo kind. The logo editor and the logo page both open it.
kalumo_static_library(kalumo_logo_convert
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CIconConvertDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/LogoPageStrings.cpp
  LIBS kalumo_logo_edit kalumo_shell_frame kalumo_shell_ui kalumo_shell_text kalumo_ui kalumo_gdi kalumo_platform_core)
