# Options every target of the project shares, and the helpers that declare subsystems and tests.

if(WIN32)
  # The DLL and every test program carry their C and C++ runtime inside them, so that only
  # Windows system DLLs are imported.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # The 64-bit build runs its programs with Wine's 64-bit loader in a 64-bit prefix of its own.
  set(LUMENPYX_WINE_RUN "${PROJECT_SOURCE_DIR}/cmake/wine-run.sh")
  set(LUMENPYX_WINE_OPTIONS "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(LUMENPYX_WINE_OPTIONS --win64)
  endif()
  set(LUMENPYX_WINE_PREFIX "${PROJECT_BINARY_DIR}/wineprefix")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${LUMENPYX_WINE_RUN}" ${LUMENPYX_WINE_OPTIONS}
                                    "${LUMENPYX_WINE_PREFIX}")
  # Debian's Boost headers, without putting /usr/include on the MinGW include path.
  set(LUMENPYX_BOOST_INCLUDE "${PROJECT_BINARY_DIR}/boost-include")
  file(MAKE_DIRECTORY "${LUMENPYX_BOOST_INCLUDE}")
  file(CREATE_LINK /usr/include/boost "${LUMENPYX_BOOST_INCLUDE}/boost" SYMBOLIC)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
endif()

if(LUMENPYX_SANITIZE)
  add_compile_options(-fsanitize=${LUMENPYX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${LUMENPYX_SANITIZE})
endif()

# The generated public header lumenpyx/version.h, single-sourced from project(VERSION).
set(LUMENPYX_GENERATED_INCLUDE "${PROJECT_BINARY_DIR}/include")
configure_file("${PROJECT_SOURCE_DIR}/cmake/version.h.in"
               "${LUMENPYX_GENERATED_INCLUDE}/lumenpyx/version.h" @ONLY)

function(lumenpyx_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src"
                                               "${PROJECT_SOURCE_DIR}/include"
                                               "${LUMENPYX_GENERATED_INCLUDE}")
  if(WIN32)
    target_include_directories(${target} SYSTEM PRIVATE "${LUMENPYX_BOOST_INCLUDE}")
  endif()
endfunction()

# lumenpyx_subsystem(NAME [DEPENDS lib...]): a static library of src/NAME/*.cpp.
function(lumenpyx_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT sources AND NOT ARG_SOURCES)
    return()
  endif()
  add_library(lumenpyx_${name} STATIC ${sources} ${ARG_SOURCES})
  lumenpyx_compile_options(lumenpyx_${name})
  target_include_directories(lumenpyx_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src"
                                                     "${PROJECT_SOURCE_DIR}/include")
  if(ARG_DEPENDS)
    target_link_libraries(lumenpyx_${name} PUBLIC ${ARG_DEPENDS})
  endif()
endfunction()

# lumenpyx_tests(NAME LIBRARIES lib...): one test program of tests/NAME/*_test.cpp, run by ctest
# (under Wine in the Windows build).
function(lumenpyx_tests name)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  lumenpyx_compile_options(${name}_tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBRARIES} lumenpyx_test_support GTest::gmock
                                              GTest::gtest_main)
  target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND ${name}_tests --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(WIN32)
    # One Wine prefix, one registry: tests that share it take turns.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine-registry)
  else()
    # The registry file and the application-data folder of the tests, never the user's own.
    set(test_home "${PROJECT_BINARY_DIR}/test-home/${name}")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "LUMENPYX_REGISTRY=${test_home}/registry.reg;XDG_CONFIG_HOME=${test_home}/config")
  endif()
endfunction()
