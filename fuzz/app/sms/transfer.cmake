kalumo_fuzz(fuzz_sms_text_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmsTextImportFuzz.cpp LIBS kalumo_sms_page)
