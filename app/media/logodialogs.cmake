# The logo editor's dialogs: Edit Logo with its save question, and Send
# logo. The recipient rules are shared with the ring-tone send dialog.
kalumo_static_library(kalumo_send_recipients
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SendRecipients.cpp
  LIBS kalumo_last_used_numbers kalumo_recipient_list kalumo_ui kalumo_platform_core)

kalumo_static_library(kalumo_logo_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogoDialogStrings.cpp ${CMAKE_CURRENT_LIST_DIR}/CSendLogoDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CEditLogoDlg.cpp
  LIBS kalumo_logo_edit kalumo_logo_convert kalumo_ringtones kalumo_send_recipients kalumo_phone_transfers kalumo_shell_frame
       kalumo_shell_ui kalumo_last_used_numbers kalumo_recipient_list kalumo_shell_commandbar kalumo_ui kalumo_gdi
       kalumo_platform_core)
