# Message import and export: the text format, the encoding dialog and the
# page's commands with python's codecs as the peer, the exchange file.
kalumo_test(kalumo_sms_transfer_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmsTextFormatTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SmsTransferPageTest.cpp
  LIBS kalumo_sms_page)
