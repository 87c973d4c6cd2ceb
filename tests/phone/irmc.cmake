kalumo_test(phone_irmc_records_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IrmcRecordsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/IrmcObexClientTest.cpp
  LIBS kalumo_irmc)

if(TARGET kalumo_phonesim)
  kalumo_test(phone_irmc_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/IrmcSyncTest.cpp ${CMAKE_CURRENT_LIST_DIR}/TestDriverHub.cpp
    LIBS kalumo_phone_access kalumo_phonesim kalumo_driver_obex ${CMAKE_DL_LIBS})
  set_target_properties(phone_irmc_test PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(phone_irmc_test ${_dorsan_test_modules})
endif()
