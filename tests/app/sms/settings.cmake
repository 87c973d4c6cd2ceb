# The message settings: the settings object alone; the sheet on the page in
# the main frame against the simulated phone through the real Dorsan and
# Dorsan02 (gammu and python-gammu as peers). The restart with its settings
# is among the program's "Load1" tests.
kalumo_test(kalumo_sms_settings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CSmsSettingsTest.cpp
  LIBS kalumo_sms_settings)
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_sms_settings_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CSMSSettingSheetE2ETest.cpp
    LIBS kalumo_sms_page kalumo_phonesim kalumo_phone_profile)
  foreach(dep Dorsan Dorsan02 kalumo_model_file)
    if(TARGET ${dep})
      add_dependencies(kalumo_sms_settings_e2e_tests ${dep})
    endif()
  endforeach()
endif()
