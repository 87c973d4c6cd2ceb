# Port discovery: the Bluetooth serial ports the registry names and the
# serial ports the platform publishes; no window framework, so that the
# fuzz build links it alone.
kalumo_static_library(kalumo_phone_ports
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortDiscovery.cpp
  LIBS kalumo_platform_text kalumo_platform_core)

# The library's dialogs: Communication Settings with its Advanced dialog,
# and the Send AT Command dialog. Apart from the classes of the phone-access
# library, so that those need no window framework in their tests.
kalumo_static_library(kalumo_phone_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CAdvancedCommDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CCommSettingsDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CAtCommandDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/DorsanDialogs.cpp
  LIBS kalumo_phone_ports kalumo_phone_access kalumo_platform_text kalumo_ui kalumo_platform_core)
