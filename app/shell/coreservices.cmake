# The program's core services: GSM network table, phone link and phone
# clients, progress record, UI utilities, letter bar, About box and
# progress dialog.

# The network table ships as "\Windows\GSM_country.txt"; it is generated
# from libgammu's network and country tables (python3-gammu), Debian's
# provider database, the ISO country names and the calling codes of
# phonenumbers.
set(KALUMO_PYTHON3 /usr/bin/python3)
set(KALUMO_PROVIDERS_XML /usr/share/mobile-broadband-provider-info/serviceproviders.xml)
set(KALUMO_ISO_COUNTRIES_JSON /usr/share/iso-codes/json/iso_3166-1.json)
set(KALUMO_PYTHON_GAMMU /usr/lib/python3/dist-packages/gammu/__init__.py)
set(KALUMO_GSM_COUNTRY ${CMAKE_BINARY_DIR}/shipped/GSM_country.txt)
add_custom_command(
  OUTPUT ${KALUMO_GSM_COUNTRY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/shipped
  COMMAND ${KALUMO_PYTHON3} ${PROJECT_SOURCE_DIR}/resources/make_gsm_country.py
          --providers ${KALUMO_PROVIDERS_XML} --iso-codes ${KALUMO_ISO_COUNTRIES_JSON}
          --out ${KALUMO_GSM_COUNTRY}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/make_gsm_country.py ${KALUMO_PROVIDERS_XML}
          ${KALUMO_ISO_COUNTRIES_JSON} ${KALUMO_PYTHON_GAMMU}
  COMMENT "Generating GSM_country.txt"
  VERBATIM)
add_custom_target(kalumo_gsm_country ALL DEPENDS ${KALUMO_GSM_COUNTRY})
install(FILES ${KALUMO_GSM_COUNTRY} DESTINATION share/kalumo)

# The help page that Help and every dialog's help request open, seeded into
# "\Windows" at first start.
set(KALUMO_HELP_PAGE ${CMAKE_BINARY_DIR}/shipped/Kalumo20.htm)
add_custom_command(
  OUTPUT ${KALUMO_HELP_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/shipped
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/resources/shipped/Kalumo20.htm ${KALUMO_HELP_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/shipped/Kalumo20.htm
  COMMENT "Copying Kalumo20.htm"
  VERBATIM)
add_custom_target(kalumo_help_page ALL DEPENDS ${KALUMO_HELP_PAGE})
install(FILES ${KALUMO_HELP_PAGE} DESTINATION share/kalumo)

# What the phonebook builds on: network table, number rules, capabilities,
# progress record, driver events, phone clients and the phone link. The
# phone-access library itself is loaded at run time, never linked: the
# program reaches it through virtual calls only.
kalumo_static_library(kalumo_shell_services
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CGsmOperatorTable.cpp
          ${CMAKE_CURRENT_LIST_DIR}/NumberCleanup.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhoneCapability.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ProgressStatus.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhoneGlobals.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhoneEventCallback.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CPhoneClient.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CPhoneLink.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhoneAnswerNote.cpp
  LIBS kalumo_ui kalumo_driver_types kalumo_phone_profile kalumo_platform_core)
add_dependencies(kalumo_shell_services kalumo_gsm_country)

# The transfer pictures of the progress dialog and the About box's program
# icon, embedded from their PNGs.
kalumo_embed_bitmaps(KALUMO_CORE_BITMAPS_CPP OUT CoreServiceBitmapData.cpp FUNCTION RegisterCoreServiceBitmapData
  COMMENT "Embedding the progress dialog's pictures"
  PNGS
  128=${PROJECT_SOURCE_DIR}/resources/coreservices/128_program.png
  168=${PROJECT_SOURCE_DIR}/resources/coreservices/168_marker_left.png
  169=${PROJECT_SOURCE_DIR}/resources/coreservices/169_marker_right.png
  219=${PROJECT_SOURCE_DIR}/resources/coreservices/219_handheld.png
  220=${PROJECT_SOURCE_DIR}/resources/coreservices/220_phone.png)

# UI utilities, letter bar, About box and progress dialog.
kalumo_static_library(kalumo_shell_ui
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CUiHelper.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CLetterBar.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CAboutDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CSyncProgressDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HelpViewer.cpp
          ${CMAKE_CURRENT_LIST_DIR}/LinkFailure.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CoreServiceBitmaps.cpp
          ${KALUMO_CORE_BITMAPS_CPP}
  LIBS kalumo_contacts kalumo_shell_services kalumo_shell_commandbar kalumo_platform_text kalumo_ui kalumo_gdi
       kalumo_platform_core)
# The About box shows the program's version.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/CAboutDlg.cpp PROPERTIES
  COMPILE_DEFINITIONS KALUMO_VERSION="${PROJECT_VERSION}")
