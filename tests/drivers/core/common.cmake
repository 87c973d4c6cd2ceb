kalumo_test(driver_common_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dRegKeyTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dSerialTest.cpp ${CMAKE_CURRENT_LIST_DIR}/dTraceTest.cpp
  LIBS kalumo_driver_common kalumo_driver_serial util)
