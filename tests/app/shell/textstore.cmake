kalumo_test(kalumo_shell_text_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CUnicodeTextFileTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CTextStoreTest.cpp
  LIBS kalumo_shell_text)
