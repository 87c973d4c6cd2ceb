# The driver library of phones that move pictures and ring tones as numbered
# binary objects.
kalumo_static_library(kalumo_driver_binary_objects
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dATCmdSiemens.cpp ${CMAKE_CURRENT_LIST_DIR}/dPhoneSiemens.cpp
  LIBS kalumo_driver_core kalumo_melody_notes)

kalumo_module(Dorsan05
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan05.cpp
  LIBS kalumo_driver_binary_objects)
