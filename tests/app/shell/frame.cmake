kalumo_test(kalumo_shell_frame_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CMainFrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CPageViewTest.cpp
  LIBS kalumo_shell_frame)

# Start-up with the program's own application object, end to end on the
# simulated phone through the real Dorsan and Dorsan02.
if(TARGET Dorsan AND TARGET kalumo_phonesim)
  kalumo_test(kalumo_shell_app_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/CKalumoAppTest.cpp
    LIBS kalumo_shell_app kalumo_phonesim kalumo_phone_profile)
  foreach(dep Dorsan Dorsan02 kalumo_model_file)
    if(TARGET ${dep})
      add_dependencies(kalumo_shell_app_tests ${dep})
    endif()
  endforeach()
endif()
