# The driver library of phones whose phone memory, pictures and ring tones
# travel as OBEX objects on the AT link.
kalumo_static_library(kalumo_driver_irmc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IrmcCards.cpp ${CMAKE_CURRENT_LIST_DIR}/dATCmdT39.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dPhoneT39.cpp
  LIBS kalumo_driver_core kalumo_driver_obex kalumo_vcard_core kalumo_melody_notes)

kalumo_module(Dorsan03
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan03.cpp
  LIBS kalumo_driver_irmc)
# The vCard classes carry default visibility for the shared vCard library:
# this copy must not interpose on the program's.
target_link_options(Dorsan03 PRIVATE -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/Dorsan03.map)
set_target_properties(Dorsan03 PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Dorsan03.map)
