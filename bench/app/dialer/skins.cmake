if(TARGET kalumo_dialer_skins)
  kalumo_bench(bench_dialer_skin_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/SkinLoadBench.cpp
    LIBS kalumo_dialer_skins kalumo_picture_files kalumo_bench_support)
  add_dependencies(bench_dialer_skin_load kalumo_builtin_skin)
endif()
