kalumo_test(driver_log_mask_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DriverLogMaskTest.cpp
  LIBS kalumo_driver_core)
