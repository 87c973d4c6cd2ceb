# The entry dialogs of the phonebook page: entry edit, numbers, group editor
# and Copy/Move, with the media pictures of the phonebook lists.
kalumo_static_library(kalumo_phonebook_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EntryDialogStrings.cpp ${CMAKE_CURRENT_LIST_DIR}/PhoneNameCheck.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhonebookMediaIcons.cpp ${CMAKE_CURRENT_LIST_DIR}/CEntryDialogBase.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CEntryNumbersDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CGroupEditDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CCopyMoveDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CEntryEditDlg.cpp
  LIBS kalumo_phonebook kalumo_shell_ui kalumo_shell_services kalumo_shell_commandbar kalumo_platform_text
       kalumo_gsm_alphabet kalumo_ui kalumo_gdi kalumo_platform_core)
