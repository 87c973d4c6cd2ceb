# GSM alphabet, hex text, logo packing and the final results' table: also
# built into the program and the phone-access library.
kalumo_static_library(kalumo_gsm_alphabet
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/GsmAlphabet.cpp ${CMAKE_CURRENT_LIST_DIR}/GsmNationalTables.cpp
          ${CMAKE_CURRENT_LIST_DIR}/HexText.cpp ${CMAKE_CURRENT_LIST_DIR}/FinalResult.cpp
          ${CMAKE_CURRENT_LIST_DIR}/OtaBitmap.cpp ${CMAKE_CURRENT_LIST_DIR}/PhonebookText.cpp
  LIBS kalumo_platform_core)

# The AT driver core the model drivers build on.
kalumo_static_library(kalumo_driver_core
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SmsPdu.cpp ${CMAKE_CURRENT_LIST_DIR}/dFieldScanner.cpp
          ${CMAKE_CURRENT_LIST_DIR}/PhonebookLine.cpp ${CMAKE_CURRENT_LIST_DIR}/AtAnswers.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dATCmd.cpp ${CMAKE_CURRENT_LIST_DIR}/dATCmdCommands.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dATCmdPhonebook.cpp ${CMAKE_CURRENT_LIST_DIR}/dATCmdMessages.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dDriverLog.cpp ${CMAKE_CURRENT_LIST_DIR}/dPhoneBase.cpp
          ${CMAKE_CURRENT_LIST_DIR}/dPhoneAT.cpp
  LIBS kalumo_gsm_alphabet kalumo_driver_types kalumo_driver_serial kalumo_driver_common
       kalumo_phone_profile kalumo_platform_core)

# The driver library of generic GSM AT phones.
kalumo_module(Dorsan02
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan02.cpp
  LIBS kalumo_driver_core)
