# The changelog tells which release this is: its first entry is the version project(VERSION)
# names, no entry is left "Unreleased" (what is built carries a version), and the versions
# descend, so the newest is the one read first.
#
# cmake -DCHANGELOG=... -DVERSION=... -P changelog_version.cmake

file(STRINGS "${CHANGELOG}" headings ENCODING UTF-8 REGEX "^## ")
if(NOT headings)
  message(FATAL_ERROR "${CHANGELOG} has no entries")
endif()
set(previous "")
foreach(heading IN LISTS headings)
  if(NOT heading MATCHES "^## ([0-9]+\\.[0-9]+\\.[0-9]+)( — [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])?$")
    message(FATAL_ERROR "${CHANGELOG}: \"${heading}\" is not an entry of a version "
                        "(## X.Y.Z — YYYY-MM-DD)")
  endif()
  set(version "${CMAKE_MATCH_1}")
  if(NOT previous)
    if(NOT version VERSION_EQUAL VERSION)
      message(FATAL_ERROR "${CHANGELOG}'s first entry is ${version}, the build's version ${VERSION}")
    endif()
  elseif(NOT version VERSION_LESS previous)
    message(FATAL_ERROR "${CHANGELOG}: the entry of ${version} follows that of ${previous}")
  endif()
  set(previous "${version}")
endforeach()
