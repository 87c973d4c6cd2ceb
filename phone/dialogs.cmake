# The library's dialogs: Communication Settings with its Advanced dialog and
# port discovery, and the Send AT Command dialog. Apart from the classes
# above, so that their tests need no window framework.
kalumo_static_library(kalumo_phone_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortDiscovery.cpp ${CMAKE_CURRENT_LIST_DIR}/CAdvancedCommDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CCommSettingsDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CAtCommandDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DorsanDialogs.cpp
  LIBS kalumo_phone_access kalumo_shell_text kalumo_ui kalumo_platform_core)
