kalumo_test(kalumo_shell_commandbar_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CCeCommandBar2Test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LocalisedDialogTest.cpp
  LIBS kalumo_shell_commandbar kalumo_platform_text kalumo_ui)
