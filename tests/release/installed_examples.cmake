# Installs the build, stripped as the release package is, into a fresh prefix (or takes the
# unpacked release package PACKAGE_DIR), builds the installed copy of the standalone examples
# against it through find_package as docs/integration.md says, and runs them as a product would:
# the C++ and the C host must answer what the in-tree example host answers on the same data
# directory, and the C reporter, which the component finds at operation/cas/rquill.dll, must
# receive every record. Cross-compiling, the package's own copy of the toolchain file is used.
#
# cmake -DBUILD_DIR=...|-DPACKAGE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DIN_TREE_HOST=...
#       -DLIBRARY=... -DLIBRARY_FILE_NAME=...
#       [-DTOOLCHAIN_FILE=... -DOTHER_TOOLCHAIN_FILE=... -DOTHER_PACKAGE=... -DWINE_RUN=...
#        -DWINE_OPTIONS=... -DWINE_PREFIX=...] -P installed_examples.cmake

file(REMOVE_RECURSE "${WORK_DIR}")
if(PACKAGE_DIR)
  set(prefix "${PACKAGE_DIR}")
else()
  set(prefix "${WORK_DIR}/prefix")
endif()
set(examples "${prefix}/share/doc/lumenpyx/examples")

# run_checked(OUTPUT COMMAND...): runs COMMAND, which must succeed; OUTPUT gets what it printed.
function(run_checked output_variable)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${output}")
  endif()
  set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

if(NOT PACKAGE_DIR)
  run_checked(ignored "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --strip)
endif()

if(TOOLCHAIN_FILE)
  get_filename_component(toolchain_name "${TOOLCHAIN_FILE}" NAME)
  set(toolchain "${prefix}/share/lumenpyx/${toolchain_name}")
  if(NOT EXISTS "${toolchain}")
    message(FATAL_ERROR "${prefix} does not ship the toolchain file ${toolchain_name}")
  endif()
  # The toolchain confines find_package to the MinGW root, so the package is named directly.
  set(find_options "-DCMAKE_TOOLCHAIN_FILE=${toolchain}"
                   "-Dlumenpyx_DIR=${prefix}/lib/cmake/lumenpyx")
else()
  set(find_options "-DCMAKE_PREFIX_PATH=${prefix}")
endif()
run_checked(configured "${CMAKE_COMMAND}" -S "${examples}/host" -B "${WORK_DIR}/build"
            -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release ${find_options})
# The package names the component's file, which the hosts load, and its installed folder.
set(library_name "${LIBRARY_FILE_NAME}")
if(WINE_RUN)
  set(library_folder bin)
else()
  set(library_folder lib)
endif()
if(NOT configured MATCHES "lumenpyx [0-9.]+: ${library_name} in ${prefix}/${library_folder}\n")
  message(FATAL_ERROR "the package did not name ${library_name} in ${prefix}:\n${configured}")
endif()
run_checked(ignored "${CMAKE_COMMAND}" --build "${WORK_DIR}/build")

# A host of the other architecture cannot load the component: find_package refuses the package
# and the refusal names the one to take.
if(OTHER_TOOLCHAIN_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${examples}/host" -B "${WORK_DIR}/other-build"
                          -G "${GENERATOR}" "-DCMAKE_TOOLCHAIN_FILE=${OTHER_TOOLCHAIN_FILE}"
                          "-Dlumenpyx_DIR=${prefix}/lib/cmake/lumenpyx"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(status EQUAL 0 OR NOT output MATCHES "-bit host takes ${OTHER_PACKAGE}\\)")
    message(FATAL_ERROR "a host of the other architecture was not sent to ${OTHER_PACKAGE}:\n"
                        "${output}")
  endif()
  message(STATUS "a host of the other architecture is sent to ${OTHER_PACKAGE}")
endif()

# The in-tree host beside the built library, as the end-to-end tests install it.
file(COPY "${IN_TREE_HOST}" DESTINATION "${WORK_DIR}/in-tree")
file(COPY_FILE "${LIBRARY}" "${WORK_DIR}/in-tree/${LIBRARY_FILE_NAME}")
get_filename_component(in_tree_host_name "${IN_TREE_HOST}" NAME)
file(COPY "${examples}/data" DESTINATION "${WORK_DIR}/app")

# run_host(PROGRAM OUTPUT ERROR): PROGRAM on the data directory, asking for the layers below.
set(layers checkout-button-color onboarding-tour pricing-page-layout upgrade-banner-rollout
           no-such-layer)
function(run_host program output_variable error_variable)
  if(WINE_RUN)
    set(command "${WINE_RUN}" ${WINE_OPTIONS} "${WINE_PREFIX}" "${program}" "Z:${WORK_DIR}/app")
  else()
    set(command "${program}" "${WORK_DIR}/app")
  endif()
  execute_process(COMMAND ${command} ${layers} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} failed (${status}):\n${output}${error}")
  endif()
  string(REPLACE "\r" "" output "${output}")
  string(REPLACE "\r" "" error "${error}")
  set(${output_variable} "${output}" PARENT_SCOPE)
  set(${error_variable} "${error}" PARENT_SCOPE)
endfunction()

# The in-tree host draws and writes the record; the examples then keep those consistent layers.
run_host("${WORK_DIR}/in-tree/${in_tree_host_name}" expected in_tree_error)
string(REGEX MATCHALL "[^\n]+\n" expected_lines "${expected}")
list(LENGTH expected_lines expected_count)
list(LENGTH layers layer_count)
if(NOT expected_count EQUAL layer_count OR NOT expected MATCHES "\nno-such-layer 0\n$")
  message(FATAL_ERROR "unexpected answers of the in-tree host:\n${expected}${in_tree_error}")
endif()

# One line per reported strategy, in the order of the configuration's layers and strategies.
string(CONCAT expected_reports
  "c_reporter: layerid=checkout-button-color curver=1 consistent=1 strategyid=11 ver=1\n"
  "c_reporter: layerid=checkout-button-color curver=1 consistent=1 strategyid=12 ver=1\n"
  "c_reporter: layerid=onboarding-tour curver=2 consistent=1 strategyid=21 ver=1\n"
  "c_reporter: layerid=onboarding-tour curver=2 consistent=1 strategyid=22 ver=1\n"
  "c_reporter: layerid=pricing-page-layout curver=1 consistent=1 strategyid=31 ver=1\n"
  "c_reporter: layerid=pricing-page-layout curver=1 consistent=1 strategyid=32 ver=1\n"
  "c_reporter: layerid=pricing-page-layout curver=1 consistent=1 strategyid=33 ver=1\n"
  "c_reporter: layerid=search-suggestions-ranking curver=3 consistent=0 strategyid=41 ver=1\n"
  "c_reporter: layerid=search-suggestions-ranking curver=3 consistent=0 strategyid=42 ver=1\n"
  "c_reporter: layerid=upgrade-banner-rollout curver=1 consistent=1 strategyid=51 ver=1\n")

foreach(host cpp_host c_host)
  set(program "${WORK_DIR}/build/${host}")
  if(WINE_RUN)
    set(program "${program}.exe")
  endif()
  run_host("${program}" answers reports)
  if(NOT answers STREQUAL expected)
    message(FATAL_ERROR "${host} answered\n${answers}where the in-tree host answered\n${expected}")
  endif()
  if(NOT reports STREQUAL expected_reports)
    message(FATAL_ERROR "the C reporter under ${host} wrote\n${reports}instead of\n${expected_reports}")
  endif()
  message(STATUS "${host}: the in-tree host's answers, and every record to the C reporter")
endforeach()
