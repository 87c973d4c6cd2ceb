# cmake -DOUT=<file.cpp> -DFUNCTION=<name> -DPNGS="<id>=<path>;..." -P embed_bitmaps.cmake
# Writes a C++ file whose function registers the PNG files as bitmap
# resources of the given ids.
set(body "")
set(calls "")
foreach(entry IN LISTS PNGS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 id)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const uint8_t kBitmap${id}[] = {${bytes}};\n")
  string(APPEND calls "  ui::Resources::AddBitmap(${id}, kBitmap${id});\n")
endforeach()
file(WRITE "${OUT}.tmp"
  "// Generated from the PNG files in resources/coreservices.\n"
  "#include <cstdint>\n\n#include \"platform/ui/Resources.h\"\n\nnamespace {\n${body}}  // namespace\n\n"
  "void ${FUNCTION}() {\n${calls}}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
