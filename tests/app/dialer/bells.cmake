kalumo_test(kalumo_dialer_bells_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BellsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RingToneDlgTest.cpp
  LIBS kalumo_dialer_bells kalumo_shell_app)
