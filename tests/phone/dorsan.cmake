# Small driver libraries for the loading tests, in a folder of their own so
# that they never mix with the real driver libraries (nor get installed).
set(KALUMO_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/testmodules)
set(_dorsan_test_modules)
foreach(number 11 12 13 15)
  set(name Dorsan${number})
  add_library(${name} MODULE ${CMAKE_CURRENT_LIST_DIR}/TestDriverModule.cpp)
  target_link_libraries(${name} PRIVATE kalumo_options ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PRIVATE KALUMO_TEST_DRIVER_NUMBER=${number})
  if(number EQUAL 13)
    target_compile_definitions(${name} PRIVATE KALUMO_TEST_NO_FACTORY)
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${KALUMO_TEST_MODULE_DIR})
  target_link_options(${name} PRIVATE ${KALUMO_NO_UNDEFINED})
  list(APPEND _dorsan_test_modules ${name})
endforeach()

kalumo_test(phone_access_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhoneInterfaceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/PhoneReadsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ModelProfileTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectionManagerTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/TestDriverHub.cpp
  LIBS kalumo_phone_access ${CMAKE_DL_LIBS})
# The test driver libraries find DorsanTestDriverHub in the program.
set_target_properties(phone_access_test PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(phone_access_test ${_dorsan_test_modules} kalumo_model_file)
if(TARGET Dorsan02)
  add_dependencies(phone_access_test Dorsan02)
endif()

if(TARGET kalumo_phonesim)
  kalumo_test(dorsan_e2e_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DorsanE2ETest.cpp
    LIBS kalumo_phonesim kalumo_phone_profile kalumo_driver_types)
  add_dependencies(dorsan_e2e_test Dorsan Dorsan02 kalumo_model_file)
endif()
