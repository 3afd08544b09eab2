# Runs last at install (and so in cpack): writes SHA256SUMS at the top of the
# installed tree, one line per file installed before it, as sha256sum writes
# them, so that `sha256sum -c SHA256SUMS` checks the unpacked package.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(files ${CMAKE_INSTALL_MANIFEST_FILES})
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(RELATIVE_PATH name "${CMAKE_INSTALL_PREFIX}" "${file}")
  if(name STREQUAL "SHA256SUMS")
    continue()
  endif()
  file(SHA256 "$ENV{DESTDIR}${file}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
message(STATUS "Installing: ${root}/SHA256SUMS")
file(WRITE "${root}/SHA256SUMS" "${sums}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/SHA256SUMS")
