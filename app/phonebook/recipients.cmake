# The contacts picker list and the recipients dialogs (the phonebook's
# Recipients dialog and the contacts picker), with the check-mark images
# embedded. The message, dialer and logo pages link this without the
# phonebook page.
kalumo_embed_bitmaps(KALUMO_RECIPIENT_BITMAPS_CPP OUT RecipientBitmapData.cpp FUNCTION RegisterRecipientBitmapData
  COMMENT "Embedding the check-mark images"
  PNGS
  205=${PROJECT_SOURCE_DIR}/resources/phonebook/205_check_marks.png)
kalumo_static_library(kalumo_recipients
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecipientResources.cpp ${KALUMO_RECIPIENT_BITMAPS_CPP}
          ${CMAKE_CURRENT_LIST_DIR}/CPhonebookDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/CContactPickerList.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CRecipientPickerDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CRecipientsDlg.cpp
  LIBS kalumo_phonebook kalumo_sms_recipients kalumo_shell_frame kalumo_shell_ui kalumo_shell_services
       kalumo_shell_text kalumo_gsm_alphabet kalumo_ui kalumo_gdi kalumo_platform_core)
