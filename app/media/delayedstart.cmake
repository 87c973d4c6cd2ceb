# A dialog's delayed start: the download dialogs show before the phone is
# asked.
kalumo_static_library(kalumo_delayed_start
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/CDelayedStart.cpp
  LIBS kalumo_ui kalumo_platform_core)
