kalumo_test(kalumo_dialer_infopanel_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CInfoPanelTest.cpp
  LIBS kalumo_dialer_infopanel)
add_dependencies(kalumo_dialer_infopanel_tests kalumo_builtin_skin)
