# Unicode text files, the built-in string tables and the localised text
# store; linked into the program and the phone-access library alike.
kalumo_static_library(kalumo_shell_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CUnicodeTextFile.cpp
          ${CMAKE_CURRENT_LIST_DIR}/BuiltinStrings.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CTextStore.cpp
  LIBS kalumo_platform_core)
