if(TARGET Dorsan07 AND TARGET dGORAN)
  kalumo_test(dorsan07_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan07RecordTest.cpp
    LIBS kalumo_driver_fbus)

  # A failing FBUS library for the driver's error paths, kept out of the
  # module folder.
  add_library(FailingGoran MODULE ${CMAKE_CURRENT_LIST_DIR}/FailingGoran.cpp)
  target_link_libraries(FailingGoran PRIVATE kalumo_options)
  set_target_properties(FailingGoran PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testmodules)

  if(TARGET kalumo_phonesim)
    kalumo_test(dorsan07_e2e_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/Dorsan07E2ETest.cpp
      LIBS kalumo_phonesim kalumo_phone_profile kalumo_driver_types kalumo_platform_core)
    add_dependencies(dorsan07_e2e_test Dorsan Dorsan02 Dorsan07 dGORAN FailingGoran kalumo_model_file)
  endif()
endif()
