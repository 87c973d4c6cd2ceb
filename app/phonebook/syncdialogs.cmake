# The synchronisation, data-file and options dialogs of the phonebook page.
kalumo_static_library(kalumo_phonebook_sync_dialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhonebookModes.cpp ${CMAKE_CURRENT_LIST_DIR}/SyncDialogStrings.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CPhoneSyncDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/COutlookSyncDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/COutlookImportDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CPasswordDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CPhonebookOptionsDlg.cpp
  LIBS kalumo_recipients kalumo_phonebook kalumo_shell_ui kalumo_shell_services kalumo_platform_text kalumo_ui
       kalumo_platform_core)
