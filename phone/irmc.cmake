# The IrMC objects and the library's OBEX client on OpenOBEX.
find_package(PkgConfig REQUIRED)
pkg_check_modules(DORSAN_OPENOBEX REQUIRED IMPORTED_TARGET openobex)
kalumo_static_library(kalumo_irmc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/IrmcRecords.cpp ${CMAKE_CURRENT_LIST_DIR}/CIrmcSyncBase.cpp ${CMAKE_CURRENT_LIST_DIR}/CDriverIrmcSync.cpp
          ${CMAKE_CURRENT_LIST_DIR}/CIrdaIrmcSync.cpp ${CMAKE_CURRENT_LIST_DIR}/IrmcObexClient.cpp
  LIBS kalumo_driver_obex kalumo_driver_types kalumo_driver_common kalumo_platform_core PkgConfig::DORSAN_OPENOBEX)
