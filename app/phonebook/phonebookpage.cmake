# The phonebook page with its entry list and media pane.
kalumo_static_library(kalumo_phonebook_page
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhonebookPageStrings.cpp ${CMAKE_CURRENT_LIST_DIR}/PhonebookPageBitmaps.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CPhonebookListCtrl.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CMediaListCtrl.cpp ${CMAKE_CURRENT_LIST_DIR}/CPhonebookView.cpp ${CMAKE_CURRENT_LIST_DIR}/CPhonebookViewSync.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhonebookPageWords.cpp
  LIBS kalumo_phonebook_dialogs kalumo_phonebook_sync_dialogs kalumo_recipients kalumo_phonebook_conflicts kalumo_phonebook kalumo_shell_frame kalumo_shell_ui
       kalumo_recipient_list kalumo_sms_message kalumo_ui kalumo_gdi kalumo_platform_core)
