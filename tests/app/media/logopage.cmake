# The Icon Conversion dialog, and the Icon Download dialog on a made-up phone.
kalumo_test(icon_convert_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IconConvertDlgTest.cpp
  LIBS kalumo_logo_convert kalumo_phone_transfers)
kalumo_test(icon_download_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IconDownloadDlgTest.cpp
  LIBS kalumo_logo_page)

# The logo page in the main frame, end to end on the simulated phone
# through Dorsan and the binary-transfer driver.
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(logo_page_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogoPageTest.cpp
    LIBS kalumo_logo_page kalumo_shell_app kalumo_phone_access kalumo_phonesim)
  foreach(t Dorsan Dorsan02 Dorsan05 kalumo_model_file)
    if(TARGET ${t})
      add_dependencies(logo_page_e2e_test ${t})
    endif()
  endforeach()
endif()

# Kalumo itself on the logo page (one application per process).
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(logo_kalumo_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LogoKalumoTest.cpp
    LIBS kalumo_logo_page kalumo_shell_app kalumo_sms kalumo_phone_access kalumo_phonesim)
  foreach(t Dorsan Dorsan02 Dorsan05 kalumo_model_file kalumo_gsm_country)
    if(TARGET ${t})
      add_dependencies(logo_kalumo_e2e_test ${t})
    endif()
  endforeach()
endif()
