# The dialer's skins: the ".skn" reader, the skin with its pictures, the
# search for skin files and the Skins dialog; the built-in skin's pictures
# and the dialer's icons come from resources/dialer, drawn with the skin's
# text file by make_dialer_bitmaps.py; the page's tool bar by
# make_dialer_tool_bar.py.
set(KALUMO_DIALER_RES ${PROJECT_SOURCE_DIR}/resources/dialer)
kalumo_embed_bitmaps(KALUMO_DIALER_BITMAPS_CPP OUT DialerBitmapData.cpp FUNCTION RegisterDialerBitmapData
  COMMENT "Embedding the dialer's pictures"
  PNGS
  311=${KALUMO_DIALER_RES}/311_keypad.png
  312=${KALUMO_DIALER_RES}/312_mask.png
  282=${KALUMO_DIALER_RES}/282_signal.png
  283=${KALUMO_DIALER_RES}/283_signal.png
  284=${KALUMO_DIALER_RES}/284_signal.png
  285=${KALUMO_DIALER_RES}/285_signal.png
  291=${KALUMO_DIALER_RES}/291_signal.png
  313=${KALUMO_DIALER_RES}/313_battery.png
  314=${KALUMO_DIALER_RES}/314_battery.png
  315=${KALUMO_DIALER_RES}/315_battery.png
  316=${KALUMO_DIALER_RES}/316_battery.png
  317=${KALUMO_DIALER_RES}/317_battery.png
  276=${KALUMO_DIALER_RES}/276_tool_bar.png)

# The ".skn" reader alone, so its fuzz target needs nothing of the window.
kalumo_static_library(kalumo_dialer_skin_layout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinLayout.cpp
  LIBS kalumo_platform_core)

kalumo_static_library(kalumo_dialer_skins
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinFiles.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CDialerSkin.cpp ${CMAKE_CURRENT_LIST_DIR}/CSkinDlg.cpp
          ${CMAKE_CURRENT_LIST_DIR}/DisplayStrings.cpp ${CMAKE_CURRENT_LIST_DIR}/DialerBitmaps.cpp
          ${KALUMO_DIALER_BITMAPS_CPP}
  LIBS kalumo_dialer_skin_layout kalumo_dialer kalumo_logo_picture kalumo_shell_ui kalumo_platform_text kalumo_ui kalumo_gdi
       kalumo_platform_core)

# The built-in skin's text file, seeded into "\Windows" at first start.
set(KALUMO_BUILTIN_SKIN ${CMAKE_BINARY_DIR}/shipped/Frostel.skn)
add_custom_command(
  OUTPUT ${KALUMO_BUILTIN_SKIN}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/shipped
  COMMAND ${CMAKE_COMMAND} -E copy ${KALUMO_DIALER_RES}/Frostel.skn ${KALUMO_BUILTIN_SKIN}
  DEPENDS ${KALUMO_DIALER_RES}/Frostel.skn
  COMMENT "Copying Frostel.skn"
  VERBATIM)
add_custom_target(kalumo_builtin_skin ALL DEPENDS ${KALUMO_BUILTIN_SKIN})
add_dependencies(kalumo_dialer_skins kalumo_builtin_skin)
install(FILES ${KALUMO_BUILTIN_SKIN} DESTINATION share/kalumo)
