# The message settings: the settings object with the service centre and the
# validity choices, the settings sheet and its pages; the page's command.
kalumo_static_library(kalumo_sms_settings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CSmsSettings.cpp ${CMAKE_CURRENT_LIST_DIR}/SettingStrings.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CSMSSettingSheet.cpp
  LIBS kalumo_sms kalumo_shell_frame kalumo_shell_ui kalumo_ui kalumo_platform_core)
target_sources(kalumo_sms_page PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CSmsViewSettings.cpp)
target_link_libraries(kalumo_sms_page PUBLIC kalumo_sms_settings)
