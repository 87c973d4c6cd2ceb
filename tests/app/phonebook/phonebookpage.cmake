# The phonebook page, its entry list and media pane, in the main frame.
kalumo_test(kalumo_phonebook_page_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhonebookListTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PhonebookViewTest.cpp
  LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phone_profile)
