# The phonebook page, its entry list and media pane, in the main frame.
kalumo_test(kalumo_phonebook_page_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhonebookListTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PhonebookViewTest.cpp
  LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phone_profile)

# The exchange with the contact store, through the page; the test holds the
# store as another process would.
find_package(PkgConfig REQUIRED)
pkg_check_modules(OUTLOOK_TEST_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
kalumo_test(kalumo_outlook_exchange_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/OutlookExchangePageTest.cpp
  LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phone_profile PkgConfig::OUTLOOK_TEST_SQLITE3)

# "Kalumo Load0" on the simulated phone through the real Dorsan and Dorsan02.
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  # With the other four pages: the phone's ranges after another page linked up.
  kalumo_test(kalumo_phonebook_load0_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KalumoLoad0E2ETest.cpp ${CMAKE_CURRENT_LIST_DIR}/PhoneRangesE2ETest.cpp
    LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phonesim kalumo_phone_profile kalumo_ringtones kalumo_sms_page
         kalumo_recipients kalumo_dialer_page kalumo_logo_page kalumo_phone_access)
  # A new user's first start, with the phone-settings tool.
  kalumo_test(kalumo_first_start_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KalumoFirstStartE2ETest.cpp
    LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phonesim kalumo_phone_profile)
  # Start-up when files beside the data file fail, or its password does.
  kalumo_test(kalumo_start_files_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/KalumoStartFilesTest.cpp
    LIBS kalumo_phonebook_page kalumo_shell_app kalumo_phone_profile)
  foreach(dep Dorsan Dorsan02 Dorsan03 kalumo_model_file kalumo_gsm_country)
    if(TARGET ${dep})
      add_dependencies(kalumo_phonebook_load0_tests ${dep})
      add_dependencies(kalumo_first_start_tests ${dep})
      add_dependencies(kalumo_start_files_tests ${dep})
    endif()
  endforeach()
  add_dependencies(kalumo_first_start_tests kalumo-phone-settings Kalumo)
endif()
