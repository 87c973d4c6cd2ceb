# The OBEX client of the serial link and the vCard splitter: linked by the
# OBEX driver library and by the phone-access library.
kalumo_static_library(kalumo_driver_obex
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dObex.cpp ${CMAKE_CURRENT_LIST_DIR}/VCardSplitter.cpp
  LIBS kalumo_driver_common kalumo_platform_core)
