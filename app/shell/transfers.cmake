# The phone link's transfers of pictures and ring tones; they build on the
# picture buffer, the melody model and the message object, which the core
# services do not.
kalumo_static_library(kalumo_phone_transfers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CPhoneLinkTransfers.cpp
  LIBS kalumo_shell_services kalumo_logo_picture kalumo_melody kalumo_sms_message kalumo_driver_types kalumo_platform_core)
