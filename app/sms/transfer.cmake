# Import and export of messages as text files in a chosen code page, and
# Write SMS for the exchange file of other programs; part of the message page.
target_sources(kalumo_sms_page PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TransferStrings.cpp
               ${CMAKE_CURRENT_LIST_DIR}/CSmsStoreText.cpp ${CMAKE_CURRENT_LIST_DIR}/CSmsEncodingDlg.cpp
               ${CMAKE_CURRENT_LIST_DIR}/CSmsViewTransfer.cpp)
