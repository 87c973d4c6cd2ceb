# The Icon Conversion dialog.
kalumo_test(icon_convert_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IconConvertDlgTest.cpp
  LIBS kalumo_logo_convert kalumo_phone_transfers)
