# The contacts picker list and the recipients dialogs.
kalumo_test(kalumo_recipients_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecipientsTest.cpp
  LIBS kalumo_recipients)
