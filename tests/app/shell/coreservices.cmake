# libgammu's network names are the shipped table's reference.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SHELL_TEST_GAMMU REQUIRED IMPORTED_TARGET gammu)
kalumo_test(kalumo_shell_services_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CGsmOperatorTableTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhoneEventsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CPhoneLinkTest.cpp
  LIBS kalumo_shell_services PkgConfig::SHELL_TEST_GAMMU)

kalumo_test(kalumo_shell_ui_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CUiHelperTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CoreDialogsTest.cpp
  LIBS kalumo_shell_ui)

# End to end: the real Dorsan and Dorsan02 on the simulated phone.
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_shell_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhoneLinkE2ETest.cpp
    LIBS kalumo_shell_services kalumo_phonesim)
  add_dependencies(kalumo_shell_e2e_tests Dorsan)
  if(TARGET Dorsan02)
    add_dependencies(kalumo_shell_e2e_tests Dorsan02)
  endif()
  if(TARGET kalumo_model_file)
    add_dependencies(kalumo_shell_e2e_tests kalumo_model_file)
  endif()
endif()
