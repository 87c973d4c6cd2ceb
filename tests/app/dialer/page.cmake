# Kalumo itself on the dialer page (one application per process).
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_dialer_kalumo_e2e_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DialerKalumoTest.cpp
    LIBS kalumo_dialer_page kalumo_shell_app kalumo_phone_access kalumo_phonesim)
  foreach(t Dorsan Dorsan02 kalumo_model_file kalumo_gsm_country)
    if(TARGET ${t})
      add_dependencies(kalumo_dialer_kalumo_e2e_tests ${t})
    endif()
  endforeach()
endif()
