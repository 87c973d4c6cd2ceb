# The phonebook page, its entry list and media pane, in the main frame.
kalumo_test(kalumo_phonebook_page_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhonebookListTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PhonebookViewTest.cpp
  LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phone_profile)

# "Kalumo Load0" on the simulated phone through the real Dorsan and Dorsan02.
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_phonebook_load0_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KalumoLoad0E2ETest.cpp
    LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phonesim kalumo_phone_profile)
  # A new user's first start, with the phone-settings tool.
  kalumo_test(kalumo_first_start_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KalumoFirstStartE2ETest.cpp
    LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phonesim kalumo_phone_profile)
  foreach(dep Dorsan Dorsan02 kalumo_model_file)
    if(TARGET ${dep})
      add_dependencies(kalumo_phonebook_load0_tests ${dep})
      add_dependencies(kalumo_first_start_tests ${dep})
    endif()
  endforeach()
  add_dependencies(kalumo_first_start_tests kalumo-phone-settings Kalumo)
endif()
