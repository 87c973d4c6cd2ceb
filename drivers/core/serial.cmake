kalumo_static_library(kalumo_driver_serial
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dSerial.cpp
  LIBS kalumo_driver_common kalumo_phone_profile kalumo_platform_core)
