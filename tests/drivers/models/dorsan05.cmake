if(TARGET kalumo_phonesim AND TARGET Dorsan05)
  kalumo_test(dorsan05_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan05E2ETest.cpp
    LIBS kalumo_phonesim kalumo_phone_access kalumo_melody kalumo_driver_types ${CMAKE_DL_LIBS})
  add_dependencies(dorsan05_e2e_test Dorsan02 Dorsan05 kalumo_model_file)
endif()
