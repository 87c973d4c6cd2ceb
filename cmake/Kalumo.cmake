# Shared build settings and helpers for every folder.

add_library(kalumo_options INTERFACE)
target_compile_options(kalumo_options INTERFACE -Wall -Wextra)
if(KALUMO_WERROR)
  target_compile_options(kalumo_options INTERFACE -Werror)
endif()
target_include_directories(kalumo_options INTERFACE ${PROJECT_SOURCE_DIR})

if(KALUMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Every test is a process of its own and the instrumented programs are
  # large: linked at a fixed address, the loader has none of their own
  # relocations to apply at each start.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

if(KALUMO_TSAN)
  if(KALUMO_SANITIZE)
    message(FATAL_ERROR "KALUMO_TSAN and KALUMO_SANITIZE exclude each other")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# LLVM's linker, where there is one, links the sanitizer builds' large
# programs in a fraction of the time of the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KALUMO_HAS_LLD)
if(KALUMO_HAS_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Shared objects must resolve every symbol, except where clang's sanitizer
# runtimes, which live in the executable, are in use.
set(KALUMO_NO_UNDEFINED -Wl,--no-undefined)
if((KALUMO_SANITIZE OR KALUMO_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(KALUMO_NO_UNDEFINED "")
endif()

# The fuzz build instruments every library for coverage.
if(KALUMO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# kalumo_static_library(name SOURCES ... LIBS ...): code built into several
# deliverables.
function(kalumo_static_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC kalumo_options ${A_LIBS})
endfunction()

# kalumo_platform_library(name SOURCES ... LIBS ...): a part of the platform
# layer. Like the handheld's system libraries it exists once per process, so
# that the program and every library it loads share one clock, one registry
# connection and one audio device table; it is a shared library whose whole
# interface is visible.
function(kalumo_platform_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_link_libraries(${name} PUBLIC kalumo_options ${A_LIBS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
  target_link_options(${name} PRIVATE ${KALUMO_NO_UNDEFINED})
  # The program's own libraries stay out of the prefix's lib folder, beside
  # its modules, and find one another there.
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${name} LIBRARY DESTINATION lib/kalumo)
endfunction()

# kalumo_module(name SOURCES ... LIBS ...): a library loaded with dlopen by
# absolute path from the module folder, without the lib prefix.
function(kalumo_module name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  target_link_libraries(${name} PRIVATE kalumo_options ${A_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${KALUMO_MODULE_DIR}")
  target_link_options(${name} PRIVATE ${KALUMO_NO_UNDEFINED})
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${name} LIBRARY DESTINATION lib/kalumo)
endfunction()

# kalumo_links(out goal libs...): whether the libraries link goal, directly
# or through the libraries they link.
function(kalumo_links out goal)
  set(todo ${ARGN})
  set(seen "")
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t STREQUAL goal)
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(imported ${t} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${t} LINK_LIBRARIES)
      list(APPEND libs ${own})
    endif()
    foreach(l IN LISTS libs)
      if(l AND NOT l MATCHES "-NOTFOUND$")
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Programs that open windows of the framework get its test driver, which the
# shipped libraries do not carry.
function(kalumo_link_test_driver name)
  if(TARGET kalumo_ui_test_driver)
    kalumo_links(windows kalumo_ui ${ARGN})
    if(windows)
      target_link_libraries(${name} PRIVATE kalumo_ui_test_driver)
    endif()
  endif()
endfunction()

# kalumo_unity_batches(target): compiles the target's own C++ sources eight to
# a file. Unlike CMake's unity build, a batch names its sources relative to
# the checkout, so that a compiler cache serves a fresh clone of the same
# tree. A source marked SKIP_UNITY_BUILD_INCLUSION is compiled on its own.
function(kalumo_unity_batches target)
  get_target_property(sources ${target} SOURCES)
  set(batch "")
  set(count 0)
  set(index 0)
  foreach(src IN LISTS sources)
    get_filename_component(path "${src}" ABSOLUTE)
    get_source_file_property(skip "${src}" SKIP_UNITY_BUILD_INCLUSION)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${path}")
    if(NOT path MATCHES "\\.cpp$" OR skip OR rel MATCHES "^\\.\\.")
      continue()
    endif()
    string(APPEND batch "#include \"${rel}\"\n")
    set_source_files_properties("${src}" PROPERTIES HEADER_FILE_ONLY ON)
    math(EXPR count "${count} + 1")
    if(count EQUAL 8)
      kalumo_write_batch(${target} ${index} "${batch}")
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    kalumo_write_batch(${target} ${index} "${batch}")
  endif()
endfunction()

function(kalumo_write_batch target index text)
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches/batch_${index}.cpp")
  # Written only when it changes, so that a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT "${file}" CONTENT "// Generated: sources compiled together.\n${text}" @ONLY)
  target_sources(${target} PRIVATE "${file}")
endfunction()

# kalumo_test(name SOURCES ... LIBS ...): a GoogleTest executable whose cases
# are discovered by CTest. The test main gives each test process a private
# KALUMO_HOME and the headless environment.
function(kalumo_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE kalumo_options kalumo_testsupport ${A_LIBS} GTest::gtest GTest::gmock)
  kalumo_link_test_driver(${name} ${A_LIBS})
  # Test sources share their heavy headers (GoogleTest, GoogleMock, Qt); one
  # compile for a few of them at a time is most of the build's saving. The
  # batches are made once the folder has set its sources' properties.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kalumo_unity_batches ${name})")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A batch includes its sources, so GCC takes their fixtures' anonymous
    # namespaces for a header's.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${A_TIMEOUT} ${A_PROPERTIES})
endfunction()

# kalumo_fuzz(name SOURCES ... LIBS ...): a libFuzzer target.
function(kalumo_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE kalumo_options ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
  add_dependencies(kalumo_fuzzers ${name})
endfunction()

# kalumo_bench(name SOURCES ... LIBS ...): a benchmark program that prints figures.
function(kalumo_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE kalumo_options ${A_LIBS})
  kalumo_link_test_driver(${name} ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# Embeds PNGs as bitmap resources:
#   kalumo_embed_bitmaps(<var> OUT <file.cpp> FUNCTION <name> COMMENT <text> PNGS <id>=<png>...)
# generates <file.cpp> in the current binary folder, whose <name>() registers
# them, and sets <var> to its path for a SOURCES list.
function(kalumo_embed_bitmaps var)
  cmake_parse_arguments(E "" "OUT;FUNCTION;COMMENT" "PNGS" ${ARGN})
  set(files "")
  foreach(e IN LISTS E_PNGS)
    string(REGEX REPLACE "^[0-9]+=" "" f "${e}")
    list(APPEND files "${f}")
  endforeach()
  set(script ${PROJECT_SOURCE_DIR}/resources/coreservices/embed_bitmaps.cmake)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${E_OUT})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DFUNCTION=${E_FUNCTION} "-DPNGS=${E_PNGS}" -P ${script}
    DEPENDS ${files} ${script}
    COMMENT "${E_COMMENT}"
    VERBATIM)
  set(${var} ${out} PARENT_SCOPE)
endfunction()
