# nlohmann's JSON for Modern C++, header-only (Debian's nlohmann-json3-dev), for
# both checkers and the tests. The cross builds see its own folder only, never
# the rest of the machine's /usr/include.
set(MENUPATCH_JSON_INCLUDE "/usr/include" CACHE PATH "the folder that holds nlohmann/json.hpp")
if(NOT EXISTS "${MENUPATCH_JSON_INCLUDE}/nlohmann/json.hpp")
  message(FATAL_ERROR "nlohmann/json.hpp is not in ${MENUPATCH_JSON_INCLUDE}: scripts/install-deps.sh installs "
                      "nlohmann-json3-dev (make does it first)")
endif()
set(json_include "${PROJECT_BINARY_DIR}/json-include")
file(MAKE_DIRECTORY "${json_include}")
file(CREATE_LINK "${MENUPATCH_JSON_INCLUDE}/nlohmann" "${json_include}/nlohmann" SYMBOLIC)
add_library(json_library INTERFACE)
target_include_directories(json_library SYSTEM INTERFACE "${json_include}")
