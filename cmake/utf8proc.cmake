# utf8proc, by which menupatch-check counts a text's columns as a terminal does,
# as a static library of each build (the Windows checker, the Linux checker, the
# tests), from the sources scripts/utf8proc.sh takes from Debian into the cache.
set(MENUPATCH_UTF8PROC "${PROJECT_SOURCE_DIR}/.cache/utf8proc" CACHE PATH "utf8proc's sources")
if(NOT EXISTS "${MENUPATCH_UTF8PROC}/src/utf8proc.h")
  message(FATAL_ERROR "utf8proc's sources are not in ${MENUPATCH_UTF8PROC}: scripts/utf8proc.sh fetch takes "
                      "them (make does it first)")
endif()
# utf8proc.c holds its tables by including utf8proc_data.c.
add_library(utf8proc_library STATIC "${MENUPATCH_UTF8PROC}/src/utf8proc.c")
target_include_directories(utf8proc_library SYSTEM PUBLIC "${MENUPATCH_UTF8PROC}/src")
target_compile_definitions(utf8proc_library PUBLIC UTF8PROC_STATIC)
# Not our code: its warnings are its maintainers'. Built without build paths, as the checker is.
target_compile_options(utf8proc_library PRIVATE -w -ffunction-sections -fdata-sections
  -ffile-prefix-map=${MENUPATCH_UTF8PROC}=utf8proc)
