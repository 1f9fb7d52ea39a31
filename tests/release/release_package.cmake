# Builds the release package as `--target package` does and checks it: exactly the files of the
# expected list, below one folder named after the package, every binary stripped.
#
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DPACKAGE_FILE_NAME=... -DEXPECTED_FILES=... -DOBJDUMP=...
#       -P release_package.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" --config "${BUILD_DIR}/CPackConfig.cmake"
                        -B "${WORK_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB archive "${WORK_DIR}/${PACKAGE_FILE_NAME}.*")
if(NOT status EQUAL 0 OR NOT archive)
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E tar tf "${archive}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
string(REPLACE "\n" ";" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
  if(entry AND NOT entry MATCHES "/$")
    string(REPLACE "${PACKAGE_FILE_NAME}/" "" file "${entry}")
    list(APPEND files "${file}")
  endif()
endforeach()
list(SORT files)
file(STRINGS "${EXPECTED_FILES}" expected REGEX "^[^#]")
list(SORT expected)
if(NOT files STREQUAL expected)
  list(JOIN files "\n  " got)
  list(JOIN expected "\n  " wanted)
  message(FATAL_ERROR "${archive} holds\n  ${got}\ninstead of\n  ${wanted}")
endif()
foreach(entry IN LISTS entries)
  if(entry AND NOT entry MATCHES "/$" AND NOT entry MATCHES "^${PACKAGE_FILE_NAME}/")
    message(FATAL_ERROR "${entry} lies outside the package's folder ${PACKAGE_FILE_NAME}/")
  endif()
endforeach()

# Stripped: no debug sections left in the libraries and programs.
file(MAKE_DIRECTORY "${WORK_DIR}/unpacked")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${archive}"
                WORKING_DIRECTORY "${WORK_DIR}/unpacked")
file(GLOB binaries "${WORK_DIR}/unpacked/${PACKAGE_FILE_NAME}/bin/*"
                   "${WORK_DIR}/unpacked/${PACKAGE_FILE_NAME}/lib/*.so"
                   "${WORK_DIR}/unpacked/${PACKAGE_FILE_NAME}/lib/*.dll")
foreach(binary IN LISTS binaries)
  execute_process(COMMAND "${OBJDUMP}" -h "${binary}" OUTPUT_VARIABLE sections
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR sections MATCHES "\\.debug_")
    message(FATAL_ERROR "${binary} is not a stripped binary")
  endif()
  file(SIZE "${binary}" size)
  get_filename_component(name "${binary}" NAME)
  message(STATUS "${name}: ${size} bytes")
endforeach()
file(SIZE "${archive}" size)
message(STATUS "${archive}: ${size} bytes")
