kalumo_test(phone_profile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/PhoneProfileTest.cpp
  LIBS kalumo_phone_profile)
