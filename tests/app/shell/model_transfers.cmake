# The phone link's picture and ring-tone transfers through the model drivers
# on the simulated phone.
if(TARGET Dorsan AND TARGET kalumo_phonesim AND TARGET Dorsan03 AND TARGET Dorsan05)
  kalumo_test(kalumo_phone_model_transfers_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhoneLinkModelTransfersTest.cpp
    LIBS kalumo_phone_transfers kalumo_phonesim)
  add_dependencies(kalumo_phone_model_transfers_tests Dorsan Dorsan02 Dorsan03 Dorsan05)
  if(TARGET kalumo_model_file)
    add_dependencies(kalumo_phone_model_transfers_tests kalumo_model_file)
  endif()
endif()
