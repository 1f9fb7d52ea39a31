# The release package, `cmake --build --preset windows --target package` (a ZIP) or
# `... --preset native --target package` (a .tar.gz): the installation above with every binary
# stripped, in a folder named after the version and the platform. The build tree keeps its
# debug information, and the symbols archive beside the package carries it.
set(CPACK_PACKAGE_NAME lumenpyx)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # The 64-bit build, preset windows-x64, ships beside the 32-bit one under its own name.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(lumenpyx_package_platform windows-x64)
  else()
    set(lumenpyx_package_platform windows-x86)
  endif()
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
# The installation, and the files only the package holds at its top.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};lumenpyx;ALL;/"
                                 "${PROJECT_BINARY_DIR};lumenpyx;package_top;/")
# Beside the package: its symbols archive (the binaries unstripped) and SHA256SUMS.
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/write_package_companions.cmake")
set(CPACK_LUMENPYX_BUILD_DIR "${PROJECT_BINARY_DIR}")
set(CPACK_LUMENPYX_INSTALLED_BINARIES "${LUMENPYX_INSTALLED_BINARIES}")
include(CPack)

# The MinGW toolchain file a Windows package's hosts are built with, shipped in it, one line per
# package: cmake -DCMAKE_TOOLCHAIN_FILE=DIR/share/lumenpyx/FILE -Dlumenpyx_DIR=...
set(lumenpyx_toolchain_windows-x86 mingw-i686-posix.cmake)
set(lumenpyx_toolchain_windows-x64 mingw-x86_64-posix.cmake)
if(DEFINED lumenpyx_toolchain_${lumenpyx_package_platform})
  install(FILES "${PROJECT_SOURCE_DIR}/cmake/${lumenpyx_toolchain_${lumenpyx_package_platform}}"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/lumenpyx")
endif()
