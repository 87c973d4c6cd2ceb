kalumo_test(kalumo_shell_frame_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CMainFrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/CPageViewTest.cpp
  LIBS kalumo_shell_frame)
