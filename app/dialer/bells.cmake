# The dialer's ring: wave and melody ring players, the RingTone dialog with
# its play button, the key sounds and the default bell.
set(KALUMO_DEFAULT_BELL ${CMAKE_BINARY_DIR}/shipped/kalumobell.wav)
add_custom_command(
  OUTPUT ${KALUMO_DEFAULT_BELL}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/shipped
  COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/resources/dialer/make_bell.py ${KALUMO_DEFAULT_BELL}
  DEPENDS ${PROJECT_SOURCE_DIR}/resources/dialer/make_bell.py
  COMMENT "Generating kalumobell.wav"
  VERBATIM)
add_custom_target(kalumo_default_bell ALL DEPENDS ${KALUMO_DEFAULT_BELL})
install(FILES ${KALUMO_DEFAULT_BELL} DESTINATION share/kalumo)

# The ring's wave-file reader on its own, for its fuzz target.
kalumo_static_library(kalumo_dialer_wave
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BellWaveFile.cpp
  LIBS kalumo_ui kalumo_platform_core)

kalumo_static_library(kalumo_dialer_bells
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CBellHolder.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CBellMidi.cpp ${CMAKE_CURRENT_LIST_DIR}/CDialerBell.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CBellPlayButton.cpp ${CMAKE_CURRENT_LIST_DIR}/CRingToneDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DialerKeySounds.cpp
  LIBS kalumo_dialer_wave kalumo_dialer_skins kalumo_ringtones kalumo_dialer kalumo_shell_ui kalumo_platform_text kalumo_driver_common
       kalumo_ui kalumo_platform_media kalumo_platform_core)
add_dependencies(kalumo_dialer_bells kalumo_default_bell)
