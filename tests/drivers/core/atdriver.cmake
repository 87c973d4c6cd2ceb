kalumo_test(driver_codec_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GsmAlphabetTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SmsPduTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhonebookLineTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FinalResultTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/AtAnswersTest.cpp
  LIBS kalumo_driver_core)

kalumo_test(driver_engine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/AtEngineTest.cpp
  LIBS kalumo_driver_core)

if(TARGET kalumo_phonesim)
  kalumo_test(driver_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan02E2ETest.cpp
    LIBS kalumo_phonesim kalumo_driver_core)
  add_dependencies(driver_e2e_test Dorsan02)
endif()
