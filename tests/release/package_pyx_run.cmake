# Runs the unpacked package's pyx as a QA engineer would, on a copy of the examples' data
# directory: without --library it must load the package's own component, and with or without
# it the development reporter of the package must receive every record.
#
# cmake -DPACKAGE_DIR=... -DWORK_DIR=... -DPYX=bin/pyx -DLIBRARY=lib/liblumenpyx.so
#       [-DWINE_RUN=... -DWINE_OPTIONS=... -DWINE_PREFIX=...] -P package_pyx_run.cmake
# (PYX and LIBRARY relative to the unpacked package PACKAGE_DIR)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/elsewhere")
# The library's file, not the link to it, as a host copies it.
get_filename_component(library_name "${LIBRARY}" NAME)
file(REAL_PATH "${PACKAGE_DIR}/${LIBRARY}" library_file)
file(COPY_FILE "${library_file}" "${WORK_DIR}/elsewhere/${library_name}")

# The cases: the options given, and the library the run must name.
set(cases "default" "library")
set(default_options "")
set(default_library "${PACKAGE_DIR}/${LIBRARY}")
set(library_options --library "${WORK_DIR}/elsewhere/${library_name}")
set(library_library "${WORK_DIR}/elsewhere/${library_name}")

foreach(case IN LISTS cases)
  set(machine "${WORK_DIR}/${case}")
  file(COPY "${PACKAGE_DIR}/share/doc/lumenpyx/examples/data" DESTINATION "${machine}")
  set(options ${${case}_options})
  if(WINE_RUN)
    list(TRANSFORM options REPLACE "^/" "Z:/")
    set(command "${WINE_RUN}" ${WINE_OPTIONS} "${WINE_PREFIX}" "${PACKAGE_DIR}/${PYX}" run
                --data-dir "Z:${machine}")
  else()
    set(command "${PACKAGE_DIR}/${PYX}" run --data-dir "${machine}")
  endif()
  execute_process(COMMAND ${command} ${options} checkout-button-color
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE error)
  string(REPLACE "\r" "" output "${output}")
  # Wine shows the Linux path as Z: with backslashes.
  string(REPLACE "\\" "/" shown "${output}")
  string(REGEX REPLACE "(^|\n)library +Z:" "\\1library " shown "${shown}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pyx run (${case}) failed (${status}):\n${output}${error}")
  endif()
  if(NOT shown MATCHES "(^|\n)library +${${case}_library}\n")
    message(FATAL_ERROR "pyx run (${case}) did not load ${${case}_library}:\n${output}")
  endif()
  if(NOT output MATCHES "\nReports received by the development reporter: 10\n")
    message(FATAL_ERROR "pyx run (${case}): the package's reporter did not receive the 10 "
                        "records:\n${output}${error}")
  endif()
  message(STATUS "pyx run (${case}): ${${case}_library}, 10 records to the package's reporter")
endforeach()
