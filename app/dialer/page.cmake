# The dialer page and its window, on the line controller, the skin, the
# information panel and the ring.
kalumo_static_library(kalumo_dialer_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CDialerPanel.cpp ${CMAKE_CURRENT_LIST_DIR}/CDialerView.cpp
  LIBS kalumo_dialer_bells kalumo_contact_picker kalumo_dialer_infopanel kalumo_dialer_skins kalumo_dialer kalumo_shell_frame
       kalumo_shell_ui kalumo_platform_text kalumo_ui kalumo_platform_core)
