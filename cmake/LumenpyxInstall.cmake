# What `cmake --install` puts in place, in the usual layout: the DLL and the programs in bin/ on
# Windows (lib/ for the libraries on Linux), the public headers in include/lumenpyx/, the
# documents in share/doc/lumenpyx/ and a package configuration in lib/cmake/lumenpyx/.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Hosts load the component and rquill.dll at run time; nothing links to them, so the DLL's
# import library is left out of the installation.
install(TARGETS lumenpyx rquill
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT import_libraries EXCLUDE_FROM_ALL)
install(TARGETS pyx RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${PROJECT_SOURCE_DIR}/include/lumenpyx/tester.h"
              "${PROJECT_SOURCE_DIR}/include/lumenpyx/quill_client.h"
              "${PROJECT_SOURCE_DIR}/include/lumenpyx/layout_check.h"
              "${LUMENPYX_GENERATED_INCLUDE}/lumenpyx/version.h"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/lumenpyx")

# The documents keep the repository's layout (docs/ beside README.md and schema/), so that their
# relative links resolve where they are installed too.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
              "${PROJECT_SOURCE_DIR}/LICENSE"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")
install(FILES "${PROJECT_SOURCE_DIR}/docs/configuration.md"
              "${PROJECT_SOURCE_DIR}/docs/integration.md" "${PROJECT_SOURCE_DIR}/docs/performance.md"
              "${PROJECT_SOURCE_DIR}/docs/performance-history.md"
              "${PROJECT_SOURCE_DIR}/docs/architecture.md"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs")
# The licence at the package's top, where whoever unpacks it looks first; only in the package, as
# an installation's top may be a shared prefix such as /usr/local.
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . COMPONENT package_top EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/tools/rquill/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        RENAME rquill.md)
# The standalone hosts, the C reporter and their data directory, to copy and build.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/examples/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples")
# The configuration's JSON Schema, for authors' editors.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/schema/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/schema")

# find_package(lumenpyx CONFIG): the headers as an imported target, the two libraries as imported
# modules whose file a host copies beside its executable and whose name it loads.
if(WIN32)
  set(lumenpyx_library_destination "${CMAKE_INSTALL_BINDIR}")
else()
  set(lumenpyx_library_destination "${CMAKE_INSTALL_LIBDIR}")
endif()
# The name hosts load; on Linux the link to the versioned file.
set(lumenpyx_library_file_name "${LUMENPYX_LIBRARY_FILE_NAME}")
# pyx run finds the libraries of its installation from its own folder through this path.
file(RELATIVE_PATH lumenpyx_library_folder_from_pyx "/${CMAKE_INSTALL_BINDIR}"
     "/${lumenpyx_library_destination}")
target_compile_definitions(pyx PRIVATE
  "LUMENPYX_INSTALLED_LIBRARY_FOLDER=\"${lumenpyx_library_folder_from_pyx}\"")
set(package_config_destination "${CMAKE_INSTALL_LIBDIR}/cmake/lumenpyx")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/lumenpyxConfig.cmake.in"
                              "${PROJECT_BINARY_DIR}/package-config/lumenpyxConfig.cmake.in"
                              INSTALL_DESTINATION "${package_config_destination}"
                              PATH_VARS CMAKE_INSTALL_INCLUDEDIR lumenpyx_library_destination)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/package-config/lumenpyxConfig.cmake"
              INPUT "${PROJECT_BINARY_DIR}/package-config/lumenpyxConfig.cmake.in")
# CMake's version check, without its check of the architecture, whose refusal says only
# "(32bit)": the version file includes it and adds a check that names the package to take.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/package-config/lumenpyxVersionCheck.cmake"
                                 COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
math(EXPR lumenpyx_package_bits "8 * ${CMAKE_SIZEOF_VOID_P}")
if(WIN32)
  set(lumenpyx_package_system Windows)
else()
  set(lumenpyx_package_system ${CMAKE_SYSTEM_NAME})
endif()
configure_file("${PROJECT_SOURCE_DIR}/cmake/lumenpyxConfigVersion.cmake.in"
               "${PROJECT_BINARY_DIR}/package-config/lumenpyxConfigVersion.cmake" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/package-config/lumenpyxConfig.cmake"
              "${PROJECT_BINARY_DIR}/package-config/lumenpyxConfigVersion.cmake"
              "${PROJECT_BINARY_DIR}/package-config/lumenpyxVersionCheck.cmake"
        DESTINATION "${package_config_destination}")

# The installed programs and libraries, relative to the prefix, for the binaries document below
# and the package's symbols archive.
set(lumenpyx_installed_binaries
    "${lumenpyx_library_destination}/$<TARGET_FILE_NAME:lumenpyx>"
    "${lumenpyx_library_destination}/$<TARGET_FILE_NAME:rquill>"
    "${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:pyx>")
list(JOIN lumenpyx_installed_binaries "\n" lumenpyx_installed_binaries_text)
set(LUMENPYX_INSTALLED_BINARIES "${PROJECT_BINARY_DIR}/package-config/installed_binaries.txt")
file(GENERATE OUTPUT "${LUMENPYX_INSTALLED_BINARIES}" CONTENT "${lumenpyx_installed_binaries_text}\n")
# binaries.md: their sizes and the system libraries they need, taken from the files as installed
# (stripped in the package), so no figure is kept by hand.
install(CODE "
  set(PREFIX \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(DOCUMENT \"\${PREFIX}/${CMAKE_INSTALL_DOCDIR}/binaries.md\")
  set(BINARIES \"${LUMENPYX_INSTALLED_BINARIES}\")
  set(OBJDUMP \"${CMAKE_OBJDUMP}\")
  set(TITLE \"The binaries of lumenpyx ${PROJECT_VERSION}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/write_binaries_document.cmake\")")
