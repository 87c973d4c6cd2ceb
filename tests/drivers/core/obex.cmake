kalumo_test(driver_obex_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dObexTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VCardSplitterTest.cpp
  LIBS kalumo_driver_obex)

if(TARGET kalumo_phonesim)
  kalumo_test(driver_obex_phone_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ObexPhoneTest.cpp
    LIBS kalumo_driver_obex kalumo_phonesim kalumo_platform_core)
endif()
