# The recipients dialogs: the phonebook's Recipients dialog and the contacts
# picker. The frame's picker links this without the phonebook page.
kalumo_static_library(kalumo_recipients
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CPhonebookDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/CRecipientPickerDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CRecipientsDlg.cpp
  LIBS kalumo_contact_picker kalumo_phonebook kalumo_recipient_list kalumo_shell_frame kalumo_shell_ui kalumo_shell_services
       kalumo_platform_text kalumo_gsm_alphabet kalumo_ui kalumo_gdi kalumo_platform_core)
