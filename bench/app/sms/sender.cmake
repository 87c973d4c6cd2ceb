kalumo_bench(sms_sender_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SenderBench.cpp
             LIBS kalumo_sms_page kalumo_phonesim kalumo_bench_support kalumo_bench_frame)
