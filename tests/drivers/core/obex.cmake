kalumo_test(driver_obex_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dObexTest.cpp ${CMAKE_CURRENT_LIST_DIR}/VCardSplitterTest.cpp
  LIBS kalumo_driver_obex)
