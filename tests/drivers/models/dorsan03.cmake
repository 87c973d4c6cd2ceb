kalumo_test(irmc_cards_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IrmcCardsTest.cpp
  LIBS kalumo_driver_irmc)

if(TARGET kalumo_phonesim AND TARGET Dorsan03)
  kalumo_test(dorsan03_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan03E2ETest.cpp
    LIBS kalumo_phonesim kalumo_phone_access kalumo_melody kalumo_driver_types kalumo_driver_core ${CMAKE_DL_LIBS})
  add_dependencies(dorsan03_e2e_test Dorsan02 Dorsan03 kalumo_model_file)
endif()
