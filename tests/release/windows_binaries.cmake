# The shipped Windows binaries as the system's loader and a host see them: the file format of
# the build's architecture, exactly the one export of each library under its undecorated name,
# and imports of Windows system DLLs only, the C and C++ runtimes being linked in.
#
# cmake -DOBJDUMP=... -DBINARY_FORMAT=... -DLIBRARY=... -DREPORTER=... -DPROGRAM=...
#       -P windows_binaries.cmake

cmake_minimum_required(VERSION 3.25)

set(system_dlls advapi32.dll kernel32.dll msvcrt.dll shell32.dll shlwapi.dll)

# check_binary(FILE EXPORT...): FILE exports exactly the EXPORTs, none when none are given.
function(check_binary file)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE headers RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump cannot read ${file}")
  endif()
  if(NOT headers MATCHES "file format ${BINARY_FORMAT}\n")
    message(FATAL_ERROR "${file} is not in the file format ${BINARY_FORMAT}")
  endif()

  string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${headers}")
  if(NOT import_lines)
    message(FATAL_ERROR "${file} lists no imports")
  endif()
  foreach(line IN LISTS import_lines)
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll IN_LIST system_dlls)
      message(FATAL_ERROR "${file} imports ${dll}, which is not a Windows system DLL")
    endif()
  endforeach()

  # The export names follow the table's heading, one "[ N] name" line each.
  set(exports "")
  string(FIND "${headers}" "[Ordinal/Name Pointer] Table" table_start)
  if(NOT table_start EQUAL -1)
    string(SUBSTRING "${headers}" ${table_start} -1 table)
    string(REGEX MATCH "Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)+" table "${table}")
    string(REGEX MATCHALL "\\] [^\n]+" names "${table}")
    foreach(name IN LISTS names)
      string(REPLACE "] " "" name "${name}")
      list(APPEND exports "${name}")
    endforeach()
  endif()
  if(NOT exports STREQUAL "${ARGN}")
    message(FATAL_ERROR "${file} exports \"${exports}\" instead of \"${ARGN}\"")
  endif()
  get_filename_component(name "${file}" NAME)
  message(STATUS "${name}: ${BINARY_FORMAT}, exports \"${exports}\", system imports only")
endfunction()

check_binary("${LIBRARY}" DllGetClassObject)
check_binary("${REPORTER}" GetExportInterface)
check_binary("${PROGRAM}")
