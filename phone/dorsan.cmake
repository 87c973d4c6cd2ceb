# The phone-access library: phone interface, driver loading, model list and
# connection manager. The classes are a static library too, so that the
# tests link them directly.
kalumo_static_library(kalumo_phone_access
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CPhoneInterfaceImpl.cpp ${CMAKE_CURRENT_LIST_DIR}/CPhoneInterfaceImplReads.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModelProfile.cpp ${CMAKE_CURRENT_LIST_DIR}/CConnectionManagerImpl.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DorsanTexts.cpp ${CMAKE_CURRENT_LIST_DIR}/DorsanDialogLoader.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SmartMessageLogo.cpp ${CMAKE_CURRENT_LIST_DIR}/SmartMessageRingtone.cpp
  LIBS kalumo_irmc kalumo_melody_notes kalumo_gsm_alphabet kalumo_phone_profile kalumo_platform_text kalumo_driver_types kalumo_driver_common kalumo_platform_core)

kalumo_module(Dorsan
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan.cpp
  LIBS kalumo_phone_access)
# Whatever loads Dorsan may show its dialogs.
add_dependencies(Dorsan DorsanDialogs)

# The shipped model list, seeded into "\Windows" at first start.
set(KALUMO_MODEL_FILE ${CMAKE_BINARY_DIR}/shipped/kalumo.klp)
add_custom_command(
  OUTPUT ${KALUMO_MODEL_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/shipped
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/shipped/kalumo.klp ${KALUMO_MODEL_FILE}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/shipped/kalumo.klp
  COMMENT "Copying kalumo.klp"
  VERBATIM)
add_custom_target(kalumo_model_file ALL DEPENDS ${KALUMO_MODEL_FILE})
add_dependencies(Dorsan kalumo_model_file)
install(FILES ${KALUMO_MODEL_FILE} DESTINATION share/kalumo)
