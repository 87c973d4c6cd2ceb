# The contacts picker list and the recipients dialogs.
kalumo_test(kalumo_recipients_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecipientsTest.cpp
  LIBS kalumo_recipients)

# The synchronisation, data-file and options dialogs.
kalumo_test(kalumo_phonebook_dialog_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SyncDialogsTest.cpp
  LIBS kalumo_phonebook_dialogs)
