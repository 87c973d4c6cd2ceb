# The logo editor's dialogs: Edit Logo alone; Edit Logo's upload and Send
# logo end to end on the simulated phone through Dorsan and the drivers.
kalumo_test(logo_dialogs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/EditLogoDlgTest.cpp
  LIBS kalumo_logo_dialogs kalumo_shell_app Qt6::Gui)
