# The Wine end-to-end tests of a Windows build. Their drivers are host
# programs (built by the host preset); each Windows build registers a driver's
# tests against its own executables, which the driver runs under Wine in a
# copy of one template prefix.

# Made once by the wine.prefix test (tests/wine), shared by both Windows builds.
set(INSTALLSEQ_WINE_TEMPLATE "${CMAKE_SOURCE_DIR}/build/wine-template/pfx")

# add_wine_tests(<driver> TIMEOUT <seconds> SOURCES <test sources...>
#                [ENVIRONMENT <VAR=value...>])
# Registers the tests found in the sources (relative to this folder), with the
# environment every driver reads: this build's executables, its helpers, the
# template prefix, the source tree. Tests named ...Slow... take a minute or
# more: labelled slow, they start first, so that the quick ones run beside them.
# Sets wine_tests to the tests' names in the caller's scope.
function(add_wine_tests driver)
  cmake_parse_arguments(arg "" "TIMEOUT" "SOURCES;ENVIRONMENT" ${ARGN})
  set(sources)
  foreach(source ${arg_SOURCES})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  endforeach()
  gtest_add_tests(TARGET ${driver} SOURCES ${sources} TEST_PREFIX "wine." TEST_LIST tests)
  set(environment
    "INSTALLSEQ_EXE=$<TARGET_FILE:installseq>"
    "INSTALLPLAN_EXE=$<TARGET_FILE:installplan>"
    "INSTALLTRACE_EXE=$<TARGET_FILE:installtrace>"
    "INSTALLWAIT_EXE=$<TARGET_FILE:installwait>"
    "INSTALLSEQ_HELPERS=${CMAKE_BINARY_DIR}/helpers"
    "INSTALLSEQ_WINE_TEMPLATE=${INSTALLSEQ_WINE_TEMPLATE}"
    "INSTALLSEQ_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    ${arg_ENVIRONMENT})
  set_tests_properties(${tests} PROPERTIES
    FIXTURES_REQUIRED wine_prefix
    TIMEOUT ${arg_TIMEOUT}
    LABELS wine
    ENVIRONMENT "${environment}")
  foreach(test ${tests})
    if(test MATCHES "Slow")
      set_tests_properties(${test} PROPERTIES LABELS "wine;slow" COST 100)
    endif()
  endforeach()
  set(wine_tests ${tests} PARENT_SCOPE)
endfunction()
