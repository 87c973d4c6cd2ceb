kalumo_test(smart_message_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmartMessageTest.cpp
  LIBS kalumo_phone_access kalumo_driver_core)
