# Write SMS: the dialog with its counter, recipients and signature, the
# editor's blink fields and the phrases; part of the message page.
target_sources(kalumo_sms_page PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SenderStrings.cpp
               ${CMAKE_CURRENT_LIST_DIR}/CPhraseDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/CSenderDlg.cpp)
target_link_libraries(kalumo_sms_page PUBLIC kalumo_last_used_numbers kalumo_shell_commandbar)
