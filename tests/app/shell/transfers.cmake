# The phone link's transfers: downloads and uploads on a recording phone,
# sending by SMS end to end on the simulated phone.
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_phone_transfers_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhoneLinkTransfersTest.cpp
    LIBS kalumo_phone_transfers kalumo_sms kalumo_phonesim)
  add_dependencies(kalumo_phone_transfers_tests Dorsan)
  if(TARGET Dorsan02)
    add_dependencies(kalumo_phone_transfers_tests Dorsan02)
  endif()
  if(TARGET kalumo_model_file)
    add_dependencies(kalumo_phone_transfers_tests kalumo_model_file)
  endif()
endif()
