# Port discovery: the Bluetooth serial ports the registry names and the
# serial ports the platform publishes; no window framework, so that the
# fuzz build links it alone.
kalumo_static_library(kalumo_phone_ports
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortDiscovery.cpp
  LIBS kalumo_platform_text kalumo_platform_core)

# The library's dialogs: Communication Settings with its Advanced dialog,
# and the Send AT Command dialog. They reach the phone-access library only
# through the table it lends them (DorsanDialogHost.h), so that they are a
# module of their own, which Dorsan opens when it first shows a dialog: a
# program that only talks to the phone never loads the window framework.
kalumo_static_library(kalumo_phone_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CAdvancedCommDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CCommSettingsDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CAtCommandDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/DorsanDialogs.cpp
  LIBS kalumo_phone_ports kalumo_phone_profile kalumo_driver_common kalumo_platform_text kalumo_ui kalumo_platform_core)
kalumo_module(DorsanDialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DorsanDialogsModule.cpp
  LIBS kalumo_phone_dialogs)
