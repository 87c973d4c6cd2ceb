# The menu bar of the frame and of the dialogs with menus, with the texts of
# the language file, and the hooks that let the framework show them.
kalumo_static_library(kalumo_shell_commandbar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CCeCommandBar2.cpp
          ${CMAKE_CURRENT_LIST_DIR}/UiTextHooks.cpp
          ${CMAKE_CURRENT_LIST_DIR}/EditMenuCommands.cpp
  LIBS kalumo_platform_text kalumo_ui)
