if(TARGET kalumo_phonesim)
  kalumo_test(driver_codec_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan02CodecE2ETest.cpp
    LIBS kalumo_phonesim kalumo_driver_core)
  add_dependencies(driver_codec_e2e_test Dorsan02)
endif()
