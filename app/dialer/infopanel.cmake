# The dialer's information panel over the skin.
kalumo_static_library(kalumo_dialer_infopanel
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CInfoPanel.cpp
  LIBS kalumo_dialer_skins kalumo_dialer kalumo_shell_ui kalumo_ui kalumo_gdi kalumo_platform_core)
