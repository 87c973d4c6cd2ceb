# The message settings: the settings object alone; the sheet on the page in
# the main frame against the simulated phone through the real Dorsan and
# Dorsan02 (gammu and python-gammu as peers); the program started on the
# message page, restarted with its settings.
kalumo_test(kalumo_sms_settings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CSmsSettingsTest.cpp
  LIBS kalumo_sms_settings)
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_sms_settings_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CSMSSettingSheetE2ETest.cpp
    LIBS kalumo_sms_page kalumo_phonesim kalumo_phone_profile)
  kalumo_test(kalumo_sms_settings_load1_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmsSettingsLoad1E2ETest.cpp
    LIBS kalumo_sms_page kalumo_shell_app kalumo_phonesim kalumo_phone_profile)
  foreach(t kalumo_sms_settings_e2e_tests kalumo_sms_settings_load1_tests)
    foreach(dep Dorsan Dorsan02 kalumo_model_file)
      if(TARGET ${dep})
        add_dependencies(${t} ${dep})
      endif()
    endforeach()
  endforeach()
endif()
