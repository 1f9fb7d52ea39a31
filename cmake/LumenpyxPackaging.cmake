# The release package, `cmake --build --preset windows --target package` (a ZIP) or
# `... --preset native --target package` (a .tar.gz): the installation above with every binary
# stripped, in a folder named after the version and the platform. The build tree keeps its
# debug information.
set(CPACK_PACKAGE_NAME lumenpyx)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(lumenpyx_package_platform windows-x86)
else()
  set(CPACK_GENERATOR TGZ)
  set(lumenpyx_package_platform linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
# CPack.cmake reuses CPACK_PACKAGE_FILE_NAME for the source package, so the name is kept apart.
set(LUMENPYX_PACKAGE_FILE_NAME "lumenpyx-${PROJECT_VERSION}-${lumenpyx_package_platform}")
set(CPACK_PACKAGE_FILE_NAME "${LUMENPYX_PACKAGE_FILE_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/release")
include(CPack)
