# Write SMS: its rules, the dialog on the page, the phrases; end to end on
# the simulated phone with python-gammu decoding what arrives.
kalumo_test(kalumo_sms_sender_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CSenderRulesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CSenderDlgTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CPhraseDlgTest.cpp
  LIBS kalumo_sms_page)
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_sms_sender_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CSenderDlgE2ETest.cpp
    LIBS kalumo_sms_page kalumo_recipients kalumo_phonesim kalumo_phone_profile)
  foreach(dep Dorsan Dorsan02 kalumo_model_file)
    if(TARGET ${dep})
      add_dependencies(kalumo_sms_sender_e2e_tests ${dep})
    endif()
  endforeach()
endif()
