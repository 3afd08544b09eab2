# Version information and an application manifest for each Windows executable,
# compiled by the toolchain's windres from files generated out of the one
# project version (resources/).
#
# The manifest (resources/application.manifest.in) declares an execution
# level, which also keeps the program out of installer detection and out of
# the Program Compatibility Assistant: without it, Windows treats a 32-bit
# program whose name contains "install" as a setup, asks for elevation and may
# say afterwards that it "might not have installed correctly". Its supportedOS
# entries are, in order, Windows Vista, 7, 8, 8.1 and 10/11. It carries no
# comments: every byte of it is in each executable.

set(INSTALLSEQ_COPYRIGHT_YEAR 2026)

# Adds the resources to target: level is the manifest's execution level
# (asInvoker, requireAdministrator), description the FileDescription.
function(installseq_windows_resources target level description)
  set(version_quad "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(version_commas "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(execution_level ${level})
  set(manifest ${CMAKE_BINARY_DIR}/resources/${level}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/resources/application.manifest.in ${manifest} @ONLY)
  set(rc ${CMAKE_BINARY_DIR}/resources/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/resources/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres reads the manifest itself; the build must know to compile again.
  set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()
