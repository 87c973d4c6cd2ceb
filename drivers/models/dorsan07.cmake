# The driver library of FBUS phones; it loads dGORAN at run time.
kalumo_static_library(kalumo_driver_fbus
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan_Nokia.cpp
  LIBS kalumo_driver_core)

kalumo_module(Dorsan07
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan07.cpp
  LIBS kalumo_driver_fbus)
if(TARGET dGORAN)
  add_dependencies(Dorsan07 dGORAN)
endif()
