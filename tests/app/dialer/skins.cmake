kalumo_test(kalumo_dialer_skin_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinLayoutTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CDialerSkinTest.cpp
  LIBS kalumo_dialer_skins kalumo_picture_files)
# The built-in skin's text file is seeded from the build's shipped folder.
add_dependencies(kalumo_dialer_skin_tests kalumo_builtin_skin)
