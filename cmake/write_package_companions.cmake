# CPack's post-build script: beside each package it made, the symbols archive and SHA256SUMS.
#
# The symbols archive, PACKAGE-symbols.zip or .tar.gz, holds the package's binaries unstripped,
# at the same paths below a folder of its own name, for reading a crash from the field: a
# debugger takes the unstripped file in place of the shipped one. SHA256SUMS lists the package
# and its symbols archive as sha256sum writes it, for `sha256sum -c SHA256SUMS`.
#
# CPACK_PACKAGE_FILES is CPack's list of the packages made, still in its working folder, from
# which they are copied to CPACK_PACKAGE_DIRECTORY after this script; CPACK_LUMENPYX_BUILD_DIR
# is the build tree and CPACK_LUMENPYX_INSTALLED_BINARIES its list of the installed binaries.
file(STRINGS "${CPACK_LUMENPYX_INSTALLED_BINARIES}" binaries)
set(folder "${CPACK_PACKAGE_DIRECTORY}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(package_name "${package}" NAME)
  if(package_name MATCHES "^(.*)\\.zip$")
    set(tar_flags cf)
    set(tar_format --format=zip)
    set(extension zip)
  elseif(package_name MATCHES "^(.*)\\.tar\\.gz$")
    set(tar_flags cfz)
    set(tar_format "")
    set(extension tar.gz)
  else()
    message(FATAL_ERROR "no symbols archive for ${package_name}: an unknown kind of package")
  endif()
  set(symbols_name "${CMAKE_MATCH_1}-symbols")

  get_filename_component(stage "${package}" DIRECTORY)
  set(stage "${stage}/symbols")
  file(REMOVE_RECURSE "${stage}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${CPACK_LUMENPYX_BUILD_DIR}"
                          --prefix "${stage}/install"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the unstripped installation failed (${status}):\n${output}")
  endif()
  foreach(binary IN LISTS binaries)
    get_filename_component(destination "${stage}/${symbols_name}/${binary}" DIRECTORY)
    file(COPY "${stage}/install/${binary}" DESTINATION "${destination}")
  endforeach()
  file(REMOVE "${folder}/${symbols_name}.${extension}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar ${tar_flags}
                          "${folder}/${symbols_name}.${extension}" ${tar_format} "${symbols_name}"
                  WORKING_DIRECTORY "${stage}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot write ${folder}/${symbols_name}.${extension}")
  endif()
  file(REMOVE_RECURSE "${stage}")

  set(sums "")
  file(SHA256 "${package}" hash)
  string(APPEND sums "${hash}  ${package_name}\n")
  file(SHA256 "${folder}/${symbols_name}.${extension}" hash)
  string(APPEND sums "${hash}  ${symbols_name}.${extension}\n")
  file(WRITE "${folder}/SHA256SUMS" "${sums}")
  message(STATUS "${symbols_name}.${extension} and SHA256SUMS written beside ${package_name}")
endforeach()
