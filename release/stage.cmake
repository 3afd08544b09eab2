# Copies each Windows build's executables into STAGE/<arch>/, signing them
# with osslsigncode (Authenticode, SHA-256) when a certificate and key are
# given, and writes RECORD: "unsigned", or "signed" and the certificate.
#   cmake -DBUILD_ROOT=... -DSTAGE=... -DRECORD=... -DEXECUTABLES=... -DBUILDS=...
#         [-DINSTALLSEQ_SIGN_CERT=... -DINSTALLSEQ_SIGN_KEY=...
#          -DINSTALLSEQ_SIGN_PASS_FILE=... -DINSTALLSEQ_SIGN_TIMESTAMP_URL=...]
#         -P stage.cmake
# A signing setting not given here comes from the environment variable of the
# same name.
cmake_minimum_required(VERSION 3.21)

foreach(setting CERT KEY PASS_FILE TIMESTAMP_URL)
  set(name INSTALLSEQ_SIGN_${setting})
  if("${${name}}" STREQUAL "")
    set(${name} "$ENV{${name}}")
  endif()
endforeach()

set(sign OFF)
if(NOT INSTALLSEQ_SIGN_CERT STREQUAL "" OR NOT INSTALLSEQ_SIGN_KEY STREQUAL "")
  if(INSTALLSEQ_SIGN_CERT STREQUAL "" OR INSTALLSEQ_SIGN_KEY STREQUAL "")
    message(FATAL_ERROR "Signing needs both INSTALLSEQ_SIGN_CERT and INSTALLSEQ_SIGN_KEY")
  endif()
  foreach(file INSTALLSEQ_SIGN_CERT INSTALLSEQ_SIGN_KEY INSTALLSEQ_SIGN_PASS_FILE)
    if(NOT "${${file}}" STREQUAL "" AND NOT EXISTS "${${file}}")
      message(FATAL_ERROR "${file}: no such file: ${${file}}")
    endif()
  endforeach()
  find_program(OSSLSIGNCODE osslsigncode)
  if(NOT OSSLSIGNCODE)
    message(FATAL_ERROR "Signing needs osslsigncode (scripts/setup.sh installs it)")
  endif()
  set(sign ON)
  set(sign_options -certs ${INSTALLSEQ_SIGN_CERT} -key ${INSTALLSEQ_SIGN_KEY} -h sha256 -n installseq)
  if(NOT INSTALLSEQ_SIGN_PASS_FILE STREQUAL "")
    list(APPEND sign_options -readpass ${INSTALLSEQ_SIGN_PASS_FILE})
  endif()
  if(NOT INSTALLSEQ_SIGN_TIMESTAMP_URL STREQUAL "")
    list(APPEND sign_options -ts ${INSTALLSEQ_SIGN_TIMESTAMP_URL})
  endif()
endif()

foreach(arch IN LISTS BUILDS)
  file(MAKE_DIRECTORY ${STAGE}/${arch})
  foreach(exe IN LISTS EXECUTABLES)
    set(in ${BUILD_ROOT}/windows-${arch}/${exe}.exe)
    set(out ${STAGE}/${arch}/${exe}.exe)
    if(NOT EXISTS ${in})
      message(FATAL_ERROR "${in} was not built")
    endif()
    if(NOT sign)
      file(COPY_FILE ${in} ${out} ONLY_IF_DIFFERENT)
      continue()
    endif()
    # Into a new file, then renamed: a failed signing leaves no half-signed
    # executable behind to be packed.
    file(REMOVE ${out} ${out}.signing)
    execute_process(COMMAND ${OSSLSIGNCODE} sign ${sign_options} -in ${in} -out ${out}.signing
                    RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(failed)
      file(REMOVE ${out}.signing)
      message(FATAL_ERROR "Signing ${in} failed:\n${output}")
    endif()
    file(RENAME ${out}.signing ${out})
  endforeach()
endforeach()

if(sign)
  file(WRITE ${RECORD} "signed\n${INSTALLSEQ_SIGN_CERT}\n")
  message(STATUS "Signed with ${INSTALLSEQ_SIGN_CERT}")
else()
  file(WRITE ${RECORD} "unsigned\n")
endif()
