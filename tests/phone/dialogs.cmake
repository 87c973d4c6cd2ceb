# The library's dialogs under the framework's test driver, on the simulated
# phone through the real driver library.
if(TARGET kalumo_phonesim)
  kalumo_test(phone_dialogs_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/PortDiscoveryTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CommSettingsDlgTest.cpp
            ${CMAKE_CURRENT_LIST_DIR}/AtCommandDlgTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DorsanDialogsE2ETest.cpp
    LIBS kalumo_phone_dialogs kalumo_phone_access kalumo_phonesim ${CMAKE_DL_LIBS})
  add_dependencies(phone_dialogs_test Dorsan kalumo_model_file)
  target_compile_definitions(phone_dialogs_test PRIVATE KALUMO_UI_LIBRARY_PATH="$<TARGET_FILE:kalumo_ui>")
  if(TARGET Dorsan02)
    add_dependencies(phone_dialogs_test Dorsan02)
  endif()
endif()
