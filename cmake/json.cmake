# nlohmann/json (Debian's nlohmann-json3-dev, header-only): the one JSON library
# of the companions and the tests. Its headers are copied into the build tree,
# so that the Windows cross builds can include them without seeing the rest of
# the host's headers.
find_path(INSTALLSEQ_JSON_INCLUDE nlohmann/json.hpp
          PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT INSTALLSEQ_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/setup.sh)")
endif()
set(json_copy ${CMAKE_BINARY_DIR}/third_party/include)
file(COPY ${INSTALLSEQ_JSON_INCLUDE}/nlohmann DESTINATION ${json_copy})
add_library(installseq_json INTERFACE)
target_include_directories(installseq_json SYSTEM INTERFACE ${json_copy})
