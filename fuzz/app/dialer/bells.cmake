# Ring-tone wave files chosen by the user.
kalumo_fuzz(fuzz_bell_wave SOURCES ${CMAKE_CURRENT_LIST_DIR}/BellWaveFuzz.cpp LIBS kalumo_dialer_wave)
