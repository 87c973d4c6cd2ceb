# The logo editor's dialogs: Edit Logo alone; Edit Logo's upload and Send
# logo end to end on the simulated phone through Dorsan and the drivers.
kalumo_test(logo_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditLogoDlgTest.cpp
  LIBS kalumo_logo_dialogs kalumo_shell_app Qt6::Gui)

if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(logo_dialogs_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SendLogoDlgTest.cpp
    LIBS kalumo_logo_dialogs kalumo_shell_app kalumo_sms kalumo_phone_access kalumo_phonesim Qt6::Gui)
  foreach(t Dorsan Dorsan02 Dorsan05 kalumo_model_file kalumo_gsm_country)
    if(TARGET ${t})
      add_dependencies(logo_dialogs_e2e_test ${t})
    endif()
  endforeach()
endif()
