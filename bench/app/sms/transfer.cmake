kalumo_bench(sms_transfer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmsTransferBench.cpp LIBS kalumo_sms_page)
